#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

class QWidget;

// What the footer shows of the signed-in user.
struct ProfileSummary {
    QString name;
    QString avatarUrl;
    bool operator==(const ProfileSummary &) const = default;
};

// The services the navigation frame calls. The frame depends on this interface only, so it can
// be shown and tested without a backend; the running client hands it the real services.
class NavigationServices {
public:
    virtual ~NavigationServices() = default;

    // The user's profile; nothing when it could not be loaded.
    virtual QCoro::Task<std::optional<ProfileSummary>> loadProfile(qint64 userId) = 0;
    // The picture at `url`; nothing when it could not be loaded.
    virtual QCoro::Task<std::optional<QImage>> loadPicture(QString url) = 0;

    // The update check of the footer menu, run over `context`'s window (it shows its own
    // dialogs and notices).
    virtual QCoro::Task<void> checkForUpdate(QWidget *context) = 0;
    // Ends the session: the session token and the user id are gone when it finishes, and the
    // sign-in window has been asked for (AppEvents::showSignInWindow).
    virtual QCoro::Task<void> logout() = 0;

    // Start-up work each new frame starts without waiting for it. The frame shows none of their
    // results.
    virtual QCoro::Task<void> loadCloudSpaceInfo() = 0;
    virtual QCoro::Task<void> initBaiduDisk() = 0;
    // Hands the stored transfer queue to the shared queue; run once per frame.
    virtual QCoro::Task<void> initTransferList() = 0;
};
