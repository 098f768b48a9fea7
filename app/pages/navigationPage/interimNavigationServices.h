#pragma once

#include "pages/navigationPage/navigationServices.h"

// The navigation frame's services for as long as the profile, version and cloud-disk services
// are not connected to it: the profile and the avatar answer "not loaded" (the footer shows the
// person icon), the update check says it cannot run, and the start-up hooks do nothing. Sign-out
// is complete: it clears the session token and the user id.
class InterimNavigationServices : public NavigationServices {
public:
    QCoro::Task<std::optional<ProfileSummary>> loadProfile(qint64 userId) override;
    QCoro::Task<std::optional<QImage>> loadPicture(QString url) override;
    QCoro::Task<void> checkForUpdate(QWidget *context) override;
    QCoro::Task<void> logout() override;
    QCoro::Task<void> loadCloudSpaceInfo() override;
    QCoro::Task<void> initBaiduDisk() override;
    QCoro::Task<void> initTransferList() override;

    static QString updateUnavailableText();
};
