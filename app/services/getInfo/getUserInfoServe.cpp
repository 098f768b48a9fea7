/*
 * Loads user profiles and prepares a seller's watermark picture, keeping the latest results in one
 * static record that the getters read. Preparing a watermark runs in sequence: load the profile,
 * download the picture, decode it on a worker thread, then store it. A step that fails ends the
 * sequence and leaves the held picture untouched.
 */
#include "services/getInfo/getUserInfoServe.h"

#include "services/backend/backendClient.h"
#include "services/getInfo/plainDownload.h"
#include "services/getInfo/sellerWatermark.h"
#include "services/logger/loggerManager.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

struct KeptValues {
    std::optional<MyUserInfoData> myUserInfo;
    bool isOverdue = false;
    std::optional<QImage> watermarkImage;
};

KeptValues &kept() {
    static KeptValues values;
    return values;
}

const QString profilePath = u"/mobileapp/user/user_info/get_my_user_info"_s;

// Logs the reason and yields `Failed`, so each failing step can end with a single `co_return`.
GetUserInfoServe::Watermark fail(const QString &error) {
    LoggerManager::instance().error(u"准备水印失败："_s + error);
    return GetUserInfoServe::Watermark::Failed;
}

} // namespace

QCoro::Task<std::optional<MyUserInfoData>> GetUserInfoServe::call(qint64 userId) {
    const QVariantMap query{{u"user_id"_s, userId}};
    const BackendOutcome outcome = co_await BackendClient::shared().get(profilePath, query);
    if (!outcome.succeeded())
        co_return std::nullopt;

    QString error;
    const std::optional<MyUserInfoModel> model = MyUserInfoModel::fromJson(*outcome.body, &error);
    if (!model) {
        LoggerManager::instance().error(u"获取用户信息失败："_s + error);
        co_return std::nullopt;
    }
    // Reached only after decoding, and for whichever user was asked for: `setSellerWatermark`
    // comes through here too, so the seller's profile then becomes the kept one.
    kept().myUserInfo = model->data;
    kept().isOverdue = model->data.isOverdue;
    co_return model->data;
}

QCoro::Task<GetUserInfoServe::Watermark> GetUserInfoServe::setSellerWatermark(qint64 sellerId) {
    if (sellerId == 0)
        co_return Watermark::None;
    const std::optional<MyUserInfoData> profile = co_await call(sellerId);
    if (!profile)
        co_return fail(u"无法获取卖家资料"_s);
    if (profile->watermarkUrl.isEmpty())
        co_return Watermark::None;

    const QUrl watermarkUrl(profile->watermarkUrl);
    const PlainDownload download = co_await PlainDownload::get(watermarkUrl);
    // A 404 is reported as its status code; status 0 (no answer) or a 200 that broke off midway is
    // reported with the download's own error text.
    if (!download.succeeded())
        co_return fail(download.status != 200 && download.status != 0
                           ? u"状态码 "_s + QString::number(download.status)
                           : download.error);
    // The future is named: GCC 12 destroys some temporaries of a co_await expression twice.
    QFuture<std::pair<std::optional<QImage>, QString>> preparing = QtConcurrent::run([bytes = download.body] {
        // The worker uses only its captured bytes and locals, and the kept values are written
        // after the await.
        QString reason;
        std::optional<QImage> image = SellerWatermark::prepareBytes(bytes, &reason);
        return std::pair(std::move(image), reason);
    });
    const std::pair<std::optional<QImage>, QString> prepared = co_await preparing;
    if (!prepared.first)
        co_return fail(prepared.second);
    kept().watermarkImage = *prepared.first;
    co_return Watermark::Prepared;
}

std::optional<MyUserInfoData> GetUserInfoServe::myUserInfo() {
    return kept().myUserInfo;
}

bool GetUserInfoServe::isOverdue() {
    return kept().isOverdue;
}

std::optional<QImage> GetUserInfoServe::watermarkImage() {
    return kept().watermarkImage;
}
