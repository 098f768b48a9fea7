/*
 * Adapts the picture workspace's order, cloud disk and chat interfaces to the services that do the
 * work. Calls to static services hand the service's task straight back, while calls that need a
 * local object are coroutines, so that object lives in the frame until the awaited task ends. Disk
 * calls share one manager per access token, looked up at the start of each call.
 * AppWorkspaceServices::from ties the three adapters to objects taken from the shared registry.
 */
#include "provider/workspace/appWorkspaceServices.h"

#include "provider/common/appEvents.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/constantData/constantTransferList.h"
#include "services/getInfo/getOrderInfoServe.h"
#include "services/txim/tximCore.h"
#include "services/txim/tximService.h"
#include "services/updateInfo/updateOrderServe.h"
#include "utils/typeRegistry.h"

AppWorkspaceOrders::AppWorkspaceOrders(AppEvents &events)
    : m_events(events) {}

QCoro::Task<std::optional<QString>> AppWorkspaceOrders::sellerDiskToken(qint64 orderId) {
    return GetOrderInfoServe::getSellerBaiduDiskAccess(orderId);
}

QCoro::Task<std::optional<SimpleOrderInfoData>> AppWorkspaceOrders::orderInfo(qint64 orderId) {
    return GetOrderInfoServe::simple(orderId);
}

QCoro::Task<std::optional<int>> AppWorkspaceOrders::reworkLimit(qint64 orderId) {
    return GetOrderInfoServe::getReworkLimit(orderId);
}

QCoro::Task<std::optional<ServiceLimitData>> AppWorkspaceOrders::serviceLimit(qint64 orderId) {
    return GetOrderInfoServe::getServiceLimit(orderId);
}

QCoro::Task<std::optional<OnlyOrderPhaseData>> AppWorkspaceOrders::phases(qint64 orderId) {
    return GetOrderInfoServe::getOnlyOrderPhase(orderId);
}

QCoro::Task<std::optional<QList<RefinedPicListData>>>
AppWorkspaceOrders::displayedRefinedPics(qint64 orderId) {
    return GetOrderInfoServe::getDisplayedRefinedPics(orderId);
}

QCoro::Task<std::optional<RefinedPicListData>> AppWorkspaceOrders::lifePhoto(qint64 orderId) {
    return GetOrderInfoServe::getLifePhoto(orderId);
}

// Has to await rather than return the inner task: `serve` is a local, and returning early would
// destroy it while its update is still running.
QCoro::Task<bool> AppWorkspaceOrders::updatePhases(qint64 orderId, int phase) {
    UpdateOrderServe serve(m_events);
    auto task = serve.updateOrderInfo(phase, orderId, phase);
    co_return co_await task;
}

QCoro::Task<qint64> AppWorkspaceOrders::createOneOriginalPicLog(qint64 orderId,
                                                                OrderImageRecordServe::OriginalPic pic) {
    return OrderPicManage::createOneOriginalPicLog(orderId, std::move(pic));
}

AppWorkspaceCloudDisk::AppWorkspaceCloudDisk(CloudDiskClients &clients)
    : m_clients(clients) {}

AppWorkspaceCloudDisk::~AppWorkspaceCloudDisk() = default;

// operator[] inserts an empty pointer for a token not seen before, which is then filled through
// the reference. Later calls with the same token get the same manager, and entries stay until this
// object is destroyed.
std::shared_ptr<BaiduDiskManager> AppWorkspaceCloudDisk::manager(const QString &accessToken) {
    std::shared_ptr<BaiduDiskManager> &entry = m_managers[accessToken];
    if (!entry)
        entry = std::make_shared<BaiduDiskManager>(m_clients, accessToken);
    return entry;
}

QCoro::Task<bool> AppWorkspaceCloudDisk::checkOrderFolders(QString accessToken, QString orderDirName) {
    // The manager is held by the call, so a workspace that closes meanwhile takes nothing away.
    const std::shared_ptr<BaiduDiskManager> disk = manager(accessToken);
    auto task = disk->checkOrderFolderIntegrity(orderDirName);
    co_return co_await task;
}

QCoro::Task<std::optional<QList<netdisk::CloudDiskFile>>>
AppWorkspaceCloudDisk::listOrderFiles(QString accessToken, QString orderDirName) {
    const std::shared_ptr<BaiduDiskManager> disk = manager(accessToken);
    // Pages of 2,000 until a short one: an order holds two files per picture, and a large order
    // has more than one page of them. A page that fails fails the whole listing: half an order
    // would look like pictures gone.
    QList<netdisk::CloudDiskFile> files;
    // Pages count from 1. With 4,500 files the pages hold 2,000, 2,000 and 500, and the short
    // third one ends the loop; with exactly 4,000 an empty third page does. The bound of 50 pages
    // caps a listing at 100,000 entries.
    for (int page = 1; page <= maxListingPages; ++page) {
        auto task = disk->listImages(listingPageSize, orderDirName, true, page);
        const auto part = co_await task;
        // Nothing means the listing failed, while an empty list means the folder holds no files;
        // callers rely on the difference.
        if (!part)
            co_return std::nullopt;
        files.append(part.value());
        if (part.value().size() < listingPageSize)
            break;
    }
    co_return files;
}

QCoro::Task<bool> AppWorkspaceCloudDisk::moveFiles(QString accessToken, QList<netdisk::MoveItem> moves) {
    const std::shared_ptr<BaiduDiskManager> disk = manager(accessToken);
    auto task = disk->moveFile(std::move(moves));
    co_return co_await task;
}

QCoro::Task<void> AppWorkspaceCloudDisk::forgetQueuedDownload(QString key, int kind, QString path) {
    return ConstantDownloadingList::deleteDownloadingList(std::move(key), kind, std::move(path));
}

AppWorkspaceChat::AppWorkspaceChat(im::ImManager &sdk, AppEvents &events)
    : m_sdk(sdk)
    , m_events(events) {}

// The service is built for this one message and kept alive by the coroutine frame until the send
// has finished.
QCoro::Task<bool> AppWorkspaceChat::sendGroupMessage(QString groupId, QString text) {
    TximService service(m_sdk, m_events);
    auto task = service.sendMessage(std::move(groupId), std::move(text));
    co_return co_await task;
}

AppWorkspaceServices &AppWorkspaceServices::from(TypeRegistry &shared) {
    // The registry objects are fetched inside the factory, so they are looked up when the set is
    // built. The adapters keep references to them, not copies.
    return shared.getOr<AppWorkspaceServices>([&shared] {
        AppEvents &events = shared.get<AppEvents>();
        im::ImManager &sdk = TximCore::from(shared).sdk();
        auto services = std::make_unique<AppWorkspaceServices>();
        services->orders = std::make_shared<AppWorkspaceOrders>(events);
        services->disk = std::make_shared<AppWorkspaceCloudDisk>(CloudDiskClients::from(shared));
        services->chat = std::make_shared<AppWorkspaceChat>(sdk, events);
        return services;
    });
}
