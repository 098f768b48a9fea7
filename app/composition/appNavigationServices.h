#pragma once

#include "provider/navigation/navigationServices.h"

class AppEvents;
class CloudDiskClients;
class TransfersProvider;

// The navigation frame's services in the running client: the profile through GetUserInfoServe,
// the avatar through the shared network-image cache, the update check through VersionServe and
// sign-out through Logout, the cloud disk's start-up through InitBaiduDisk, the cloud space
// through CreditManager and the stored transfer queue into the run's TransfersProvider.
class AppNavigationServices : public NavigationServices {
public:
    // `events`, `transfers` and `cloudDisk` must outlive the services.
    AppNavigationServices(AppEvents &events, TransfersProvider &transfers, CloudDiskClients &cloudDisk);

    QCoro::Task<std::optional<ProfileSummary>> loadProfile(qint64 userId) override;
    QCoro::Task<std::optional<QImage>> loadPicture(QString url) override;
    QCoro::Task<void> checkForUpdate(QWidget *context) override;
    QCoro::Task<void> logout() override;
    QCoro::Task<void> loadCloudSpaceInfo() override;
    QCoro::Task<void> initBaiduDisk() override;
    QCoro::Task<void> initTransferList() override;

private:
    AppEvents &m_events;
    TransfersProvider &m_transfers;
    CloudDiskClients &m_cloudDisk;
};
