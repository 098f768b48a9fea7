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
    return ImageUploader::uploadHighDefiAndCompressedImages(std::move(file), std::move(onProgress));
}

QCoro::Task<std::optional<BaiduImageFile>>
AppTransferBackend::uploadToCloudDisk(BaiduTransferTask task, QString file, FractionProgress onProgress) {
    BaiduDiskManager manager(m_clients, task.accessToken);
    // A retried or interrupted upload sends only the parts the disk has not acknowledged.
    manager.setUploadSessions(&ConstantUploadSessions::instance());
    const BaiduImageDirType stage =
        task.isRefinedPic.value_or(false) ? BaiduImageDirType::refined : BaiduImageDirType::original;
    auto upload = manager.uploadOrderImage(stage, file, task.orderDirName.value_or(QString()), std::nullopt,
                                           std::move(onProgress));
    co_return co_await upload;
}

QCoro::Task<bool> AppTransferBackend::downloadUrl(QUrl url, QString savePath, bool watermark, qint64 sellerId,
                                                  ByteProgress onProgress) {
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
    BaiduDiskManager manager(m_clients, task.accessToken);
    auto download = manager.downloadBaiduDiskFileToLocal(*task.mediaItem, needWatermark,
                                                         std::move(onProgress), savePath, sellerId);
    co_return co_await download;
}

QCoro::Task<std::optional<qint64>> AppTransferBackend::orderSeller(qint64 orderId) {
    auto reading = GetOrderInfoServe::simple(orderId);
    const std::optional<SimpleOrderInfoData> order = co_await reading;
    if (!order || order->sellerId < 1)
        co_return std::nullopt;
    co_return order->sellerId;
}

QCoro::Task<std::optional<CloudDiskFile>>
AppTransferBackend::findCloudDiskFile(QString accessToken, QString path, std::optional<qint64> fsId) {
    BaiduDiskManager manager(m_clients, accessToken);
    auto find = manager.findFile(path, fsId);
    co_return co_await find;
}
