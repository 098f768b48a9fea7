#pragma once

#include "provider/workspace/workspaceChat.h"
#include "provider/workspace/workspaceCloudDisk.h"
#include "provider/workspace/workspaceOrders.h"

#include <QHash>

#include <memory>

class AppEvents;
class BaiduDiskManager;
class CloudDiskClients;
class TypeRegistry;
namespace im {
class ImManager;
}

// The order services behind the picture workspace: GetOrderInfoServe, UpdateOrderServe and
// OrderPicManage.
class AppWorkspaceOrders final : public WorkspaceOrders {
public:
    // `events` (the phase update's toasts) must outlive the object.
    explicit AppWorkspaceOrders(AppEvents &events);

    QCoro::Task<std::optional<QString>> sellerDiskToken(qint64 orderId) override;
    QCoro::Task<std::optional<SimpleOrderInfoData>> orderInfo(qint64 orderId) override;
    QCoro::Task<std::optional<int>> reworkLimit(qint64 orderId) override;
    QCoro::Task<std::optional<ServiceLimitData>> serviceLimit(qint64 orderId) override;
    QCoro::Task<std::optional<OnlyOrderPhaseData>> phases(qint64 orderId) override;
    QCoro::Task<std::optional<QList<RefinedPicListData>>> displayedRefinedPics(qint64 orderId) override;
    QCoro::Task<std::optional<RefinedPicListData>> lifePhoto(qint64 orderId) override;
    QCoro::Task<bool> updatePhases(qint64 orderId, int phase) override;
    QCoro::Task<qint64> createOneOriginalPicLog(qint64 orderId,
                                                OrderImageRecordServe::OriginalPic pic) override;

private:
    AppEvents &m_events;
};

// The seller's cloud disk through one BaiduDiskManager per access token.
class AppWorkspaceCloudDisk final : public WorkspaceCloudDisk {
public:
    static constexpr int listingPageSize = 2000;
    static constexpr int maxListingPages = 50;

    // `clients` makes the managers' clients and must outlive the object.
    explicit AppWorkspaceCloudDisk(CloudDiskClients &clients);
    ~AppWorkspaceCloudDisk() override;

    QCoro::Task<bool> checkOrderFolders(QString accessToken, QString orderDirName) override;
    QCoro::Task<std::optional<QList<netdisk::CloudDiskFile>>> listOrderFiles(QString accessToken,
                                                                             QString orderDirName) override;
    QCoro::Task<bool> moveFiles(QString accessToken, QList<netdisk::MoveItem> moves) override;
    QCoro::Task<void> forgetQueuedDownload(QString key, int kind, QString path) override;

private:
    std::shared_ptr<BaiduDiskManager> manager(const QString &accessToken);

    CloudDiskClients &m_clients;
    QHash<QString, std::shared_ptr<BaiduDiskManager>> m_managers;
};

// The order group messages through TximService.
class AppWorkspaceChat final : public WorkspaceChat {
public:
    // Both must outlive the object.
    AppWorkspaceChat(im::ImManager &sdk, AppEvents &events);

    QCoro::Task<bool> sendGroupMessage(QString groupId, QString text) override;

private:
    im::ImManager &m_sdk;
    AppEvents &m_events;
};

// The run's workspace services, made once and shared by every workspace and the transfer
// recorder.
struct AppWorkspaceServices {
    std::shared_ptr<WorkspaceOrders> orders;
    std::shared_ptr<WorkspaceCloudDisk> disk;
    std::shared_ptr<WorkspaceChat> chat;

    static AppWorkspaceServices &from(TypeRegistry &shared);
};
