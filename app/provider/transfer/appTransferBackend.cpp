/*
 * Passes the transfer queue's requests on to the client's services and adds token renewal to the
 * cloud-disk ones. Each cloud-disk operation wraps a single attempt in withRenewal, which runs it
 * with the newest known token, and after a failure lets renewedToken decide whether a fresh token
 * justifies a second run. The order to ask for that token is read from the folder name or disk
 * path by orderOf. Renewed tokens are shared by all later operations through m_renewed, while
 * bucket and URL transfers go straight to their services.
 */
#include "provider/transfer/appTransferBackend.h"

#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/cloudSpace/getMyCloudUsage.h"
#include "services/constantData/constantUploadSessions.h"
#include "services/download/downloadServe.h"
#include "services/download/downloadWithWatermarkServe.h"
#include "services/getInfo/getOrderInfoServe.h"
#include "services/getInfo/getUserInfoServe.h"
#include "services/upload/imageUploader.h"

#include "netdisk/netdiskClient.h"

using namespace Qt::StringLiterals;

namespace {

// The order of a path inside an order folder ("/apps/Tarnwick/<order id>_…"), or of the folder's
// own name ("<order id>_…").
std::optional<qint64> orderOf(const QString &pathOrFolderName) {
    // "/apps/Tarnwick/123_Wedding/a.jpg" gives four parts; dropping the first two leaves
    // "123_Wedding" in front, and so order 123. A bare "123_Wedding" arrives there without the
    // drop.
    QStringList parts = pathOrFolderName.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() >= 3 && parts[0] == u"apps"_s && parts[1] == u"Tarnwick"_s)
        parts = parts.mid(2);
    if (parts.isEmpty())
        return std::nullopt;
    bool isNumber = false;
    const qint64 orderId = parts.first().section(u'_', 0, 0).toLongLong(&isNumber);
    // The underscore is required, so a folder named just "123" is not taken for an order's; ids
    // below 1 are turned down too.
    if (!isNumber || orderId < 1 || !parts.first().contains(u'_'))
        return std::nullopt;
    return orderId;
}

} // namespace

QCoro::Task<std::optional<QString>> AppTransferBackend::renewedToken(QString token, QString orderPath) {
    // Checked before any request is made: without an order there is nobody to ask for a new token.
    const std::optional<qint64> orderId = orderOf(orderPath);
    if (!orderId)
        co_return std::nullopt;
    // Whether the failure was the token's: the cheapest call that needs it.
    const std::shared_ptr<netdisk::Client> probe = m_clients.make(token);
    auto asking = probe->vipType();
    const netdisk::Result<int> answer = co_await asking;
    // An answer shows that the disk still accepts the token, so the operation failed for another
    // reason and a new token would not help. A probe that fails with any other error ends the
    // renewal as well.
    if (answer || answer.failure().diskErrno != netdisk::Errno::tokenExpired)
        co_return std::nullopt;
    auto fetching = GetOrderInfoServe::getSellerBaiduDiskAccess(*orderId);
    const std::optional<QString> fresh = co_await fetching;
    // Getting the same token back would only repeat the refusal.
    if (!fresh || *fresh == token)
        co_return std::nullopt;
    // Keyed by the refused token, so the next operation that brings it starts with the fresh one.
    m_renewed.insert(token, *fresh);
    co_return fresh;
}

// Result must be testable as a condition, with false meaning failure: it is bool for downloads and
// an optional for uploads and searches. The attempt may run twice, so it must be repeatable from
// the start with only the token changed.
template <typename Result>
QCoro::Task<Result>
AppTransferBackend::withRenewal(QString token, QString orderPath,
                                std::function<QCoro::Task<Result>(QString token)> attempt) {
    const QString current = currentToken(token);
    auto first = attempt(current);
    Result result = co_await first;
    if (result)
        co_return result;
    // The attempt's failure does not say why it failed, so every failure passes through the probe,
    // provided an order can be read from the path.
    auto renewing = renewedToken(current, orderPath);
    const std::optional<QString> fresh = co_await renewing;
    if (!fresh)
        co_return result;
    auto again = attempt(*fresh);
    // The second result stands whether good or bad; there is no further renewal, so an operation
    // cannot loop on bad tokens.
    result = co_await again;
    co_return result;
}

bool AppTransferBackend::isOverdue() const {
    return GetUserInfoServe::isOverdue();
}

std::optional<qint64> AppTransferBackend::cloudSpaceQuota() const {
    const std::optional<MyUserInfoData> profile = GetUserInfoServe::myUserInfo();
    if (!profile)
        return std::nullopt;
    return profile->cloudSpaceQuota;
}

QCoro::Task<std::optional<CloudSpaceInfoData>> AppTransferBackend::cloudUsage() {
    return GetMyCloudUsage::call();
}

QCoro::Task<std::optional<UploadUrlsModel>> AppTransferBackend::uploadToBucket(QString file,
                                                                               ByteProgress onProgress) {
    return ImageUploader::uploadHighDefiAndCompressedImages(std::move(file), std::move(onProgress), m_events);
}

QCoro::Task<std::optional<BaiduImageFile>>
AppTransferBackend::uploadToCloudDisk(BaiduTransferTask task, QString file, FractionProgress onProgress) {
    // A task that does not say whether its picture is refined goes to the original stage.
    const BaiduImageDirType stage =
        task.isRefinedPic.value_or(false) ? BaiduImageDirType::refined : BaiduImageDirType::original;
    const QString orderDirName = task.orderDirName.value_or(QString());
    // The lambda only starts uploadWith, which takes its arguments by value, so the running upload
    // does not depend on the lambda's captures. They are copied and not moved from, since a second
    // attempt needs them again.
    auto uploading = withRenewal<std::optional<BaiduImageFile>>(
        task.accessToken, orderDirName, [this, stage, file, orderDirName, onProgress](QString token) {
            return uploadWith(std::move(token), stage, file, orderDirName, onProgress);
        });
    const std::optional<BaiduImageFile> uploaded = co_await uploading;
    co_return uploaded;
}

// Awaits the upload instead of handing its task back, because the manager is a local of this
// coroutine and has to live until the upload ends.
QCoro::Task<std::optional<BaiduImageFile>> AppTransferBackend::uploadWith(QString token,
                                                                          BaiduImageDirType stage,
                                                                          QString file, QString orderDirName,
                                                                          FractionProgress onProgress) {
    BaiduDiskManager manager(m_clients, token);
    // A retried or interrupted upload sends only the parts the disk has not acknowledged.
    manager.setUploadSessions(&ConstantUploadSessions::instance());
    auto upload = manager.uploadOrderImage(stage, file, orderDirName, std::nullopt, std::move(onProgress));
    const std::optional<BaiduImageFile> uploaded = co_await upload;
    co_return uploaded;
}

QCoro::Task<bool> AppTransferBackend::downloadUrl(QUrl url, QString savePath, bool watermark, qint64 sellerId,
                                                  ByteProgress onProgress) {
    // Either service's task is returned as it is: a URL needs no disk token, so there is nothing
    // to renew.
    if (watermark)
        return DownloadWithWatermarkServe::saveFileToGalleryWithWatermark(
            std::move(onProgress), std::move(url), std::move(savePath), sellerId);
    return DownloadServe::saveFileToLocal(std::move(url), std::move(savePath), std::move(onProgress));
}

QCoro::Task<bool> AppTransferBackend::downloadFromCloudDisk(BaiduTransferTask task, bool needWatermark,
                                                            QString savePath, qint64 sellerId,
                                                            FractionProgress onProgress) {
    if (!task.mediaItem)
        co_return false;
    const CloudDiskFile entry = *task.mediaItem;
    // The file's own disk path serves to find the order. For a file outside the order folders,
    // such as "/photos/a.jpg", no order is found and the first failure is final.
    auto downloading = withRenewal<bool>(
        task.accessToken, entry.path,
        [this, entry, needWatermark, savePath, sellerId, onProgress](QString token) {
            return downloadWith(std::move(token), entry, needWatermark, savePath, sellerId, onProgress);
        });
    const bool done = co_await downloading;
    co_return done;
}

QCoro::Task<bool> AppTransferBackend::downloadWith(QString token, CloudDiskFile entry, bool needWatermark,
                                                   QString savePath, qint64 sellerId,
                                                   FractionProgress onProgress) {
    BaiduDiskManager manager(m_clients, token);
    auto download = manager.downloadBaiduDiskFileToLocal(std::move(entry), needWatermark,
                                                         std::move(onProgress), savePath, sellerId);
    const bool done = co_await download;
    co_return done;
}

QCoro::Task<std::optional<qint64>> AppTransferBackend::orderSeller(qint64 orderId) {
    auto reading = GetOrderInfoServe::simple(orderId);
    const std::optional<SimpleOrderInfoData> order = co_await reading;
    // An order that was read but has a seller id below 1 counts as having no seller.
    if (!order || order->sellerId < 1)
        co_return std::nullopt;
    co_return order->sellerId;
}

QCoro::Task<std::optional<CloudDiskFile>>
AppTransferBackend::findCloudDiskFile(QString accessToken, QString path, std::optional<qint64> fsId) {
    // A file that is gone also comes back as nothing, so for a path in an order folder the token
    // is probed before that is accepted. If the token still works, the search is not repeated.
    auto finding =
        withRenewal<std::optional<CloudDiskFile>>(accessToken, path, [this, path, fsId](QString token) {
            return findWith(std::move(token), path, fsId);
        });
    const std::optional<CloudDiskFile> found = co_await finding;
    co_return found;
}

QCoro::Task<std::optional<CloudDiskFile>> AppTransferBackend::findWith(QString token, QString path,
                                                                       std::optional<qint64> fsId) {
    BaiduDiskManager manager(m_clients, token);
    auto find = manager.findFile(path, fsId);
    const std::optional<CloudDiskFile> found = co_await find;
    co_return found;
}
