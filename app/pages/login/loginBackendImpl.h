#pragma once

#include "pages/login/loginBackend.h"

#include <memory>

class QWidget;

// The sign-in page's backend on the real services: the backend's sign-in endpoints, the session
// stores, the device registration and the post-login set-up.
class LoginBackendImpl : public LoginBackend {
public:
    std::optional<QString> storedPhone() override;
    void storePhone(const QString &phone) override;

    QCoro::Task<PassReply> requestLoginCode(QString phone) override;
    QCoro::Task<PassReply> verifyCodeLogin(QString phone, QString code) override;
    QCoro::Task<PassReply> passwordLogin(QString phone, QString password) override;

    QCoro::Task<> storeToken(QString token) override;
    QCoro::Task<> storeUserId(qint64 userId) override;
    QCoro::Task<bool> uploadLoginDevice() override;
    QCoro::Task<> initAfterLogin(qint64 userId) override;

    // The page's view of a reply body; absent body: nothing was received.
    static PassReply toPassReply(const std::optional<QJsonObject> &body);
};

// The sign-in page (on the real services unless `backend` is given): after a sign-in it opens the
// first page in the main window through the installed SessionNavigation. What "/login" shows.
QWidget *createSignInPage(std::shared_ptr<LoginBackend> backend = {});
