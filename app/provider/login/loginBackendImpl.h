#pragma once

#include "provider/login/loginBackend.h"

// The sign-in page's backend on the real services: the backend's sign-in endpoints, the session
// stores, the device registration and the post-login set-up.
class TximCore;

class LoginBackendImpl : public LoginBackend {
public:
    // `chat` (the run's chat core, signed in after each sign-in) must outlive the backend.
    explicit LoginBackendImpl(TximCore &chat);

    std::optional<QString> storedPhone() override;
    void storePhone(const QString &phone) override;

    QCoro::Task<PassReply> requestLoginCode(QString phone) override;
    QCoro::Task<PassReply> verifyCodeLogin(QString phone, QString code) override;
    QCoro::Task<PassReply> passwordLogin(QString phone, QString password) override;

    QCoro::Task<> storeToken(QString token) override;
    QCoro::Task<> storeUserId(qint64 userId) override;
    QCoro::Task<bool> readDeviceIdentity() override;
    QCoro::Task<bool> uploadLoginDevice() override;
    QCoro::Task<> initAfterLogin(qint64 userId) override;
    QCoro::Task<> clearSession() override;

    // The page's view of a reply body; absent body: nothing was received.
    static PassReply toPassReply(const std::optional<QJsonObject> &body);

private:
    TximCore &m_chat;
};
