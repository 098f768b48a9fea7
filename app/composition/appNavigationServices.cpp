#include "composition/appNavigationServices.h"

#include "controls/versionUpdateDialogs.h"
#include "imagecache/networkImageCache.h"
#include "provider/common/networkImages.h"
#include "provider/transfer/transfersProvider.h"
#include "services/backend/backendClient.h"
#include "services/baiduDisk/initBaiduDisk.h"
#include "services/cloudSpace/creditManager.h"
#include "services/getInfo/getUserInfoServe.h"
#include "services/pass/logout.h"
#include "services/versionControl/versionServe.h"

#include <memory>

AppNavigationServices::AppNavigationServices(AppEvents &events, TransfersProvider &transfers,
                                             CloudDiskClients &cloudDisk)
    : m_events(events)
    , m_transfers(transfers)
    , m_cloudDisk(cloudDisk) {}

QCoro::Task<std::optional<ProfileSummary>> AppNavigationServices::loadProfile(qint64 userId) {
    const std::optional<MyUserInfoData> profile = co_await GetUserInfoServe::call(userId);
    if (!profile)
        co_return std::nullopt;
    co_return ProfileSummary{profile->name, profile->avatarUrl};
}

QCoro::Task<std::optional<QImage>> AppNavigationServices::loadPicture(QString url) {
    ImageRequest request;
    request.url = QUrl(url);
    QImage image = co_await NetworkImages::shared().load(request);
    if (image.isNull())
        co_return std::nullopt;
    co_return image;
}

QCoro::Task<void> AppNavigationServices::checkForUpdate(QWidget *context) {
    VersionServe::startUpdate(std::make_shared<DialogVersionUpdateUi>(context));
    co_return;
}

QCoro::Task<void> AppNavigationServices::logout() {
    Logout logout(m_events);
    co_await logout.call();
}

QCoro::Task<void> AppNavigationServices::loadCloudSpaceInfo() {
    // The frame shows nothing of it; CreditManager keeps the answer for the run.
    co_await CreditManager::getUserCloudSpace();
}

QCoro::Task<void> AppNavigationServices::initBaiduDisk() {
    co_await InitBaiduDisk::call(BackendClient::shared(), m_cloudDisk);
}

QCoro::Task<void> AppNavigationServices::initTransferList() {
    // Read once per run however many frames are built: a second read would fail the records this
    // run is transferring.
    co_await m_transfers.loadStoredList();
}
