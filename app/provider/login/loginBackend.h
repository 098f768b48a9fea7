#pragma once

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

#include <optional>

// One reply of the sign-in endpoints, as the sign-in page reads it.
struct PassReply {
    // False when no reply came at all (transport failure); the page then shows "null".
    bool received = false;
    int code = -1;
    QJsonValue data;   // the user id after a sign-in; 0 after an accepted code request
    QJsonValue exdata; // the session token after a sign-in
    std::optional<QString> message;
};

// Everything the sign-in needs from outside: the sign-in requests, the session stores, the device
// identity and registration and the post-login set-up. The application wires the real services
// behind it; tests use a fake.
class LoginBackend {
public:
    virtual ~LoginBackend() = default;

    // The phone number last used to request a code (the "MyConstantPhone" entry), if any.
    virtual std::optional<QString> storedPhone() = 0;
    // Remembers the number; the page does not wait for it.
    virtual void storePhone(const QString &phone) = 0;

    // POST "/mobileapp/user/pass/post_login_code" with "phone".
    virtual QCoro::Task<PassReply> requestLoginCode(QString phone) = 0;
    // POST "/mobileapp/user/pass/post_verify_code" with "phone" and "code".
    virtual QCoro::Task<PassReply> verifyCodeLogin(QString phone, QString code) = 0;
    // POST "/mobileapp/user/pass/post_login_password" with "phone" and "password".
    virtual QCoro::Task<PassReply> passwordLogin(QString phone, QString password) = 0;

    // TokenService.setData(token).
    virtual QCoro::Task<> storeToken(QString token) = 0;
    // ConstantUserId.setData(userId).
    virtual QCoro::Task<> storeUserId(qint64 userId) = 0;
    // InitDeviceInfo.call(): false when this machine's identity cannot be read.
    virtual QCoro::Task<bool> readDeviceIdentity() = 0;
    // UploadLoginDeviceServe.call(): true when the backend accepted the device.
    virtual QCoro::Task<bool> uploadLoginDevice() = 0;
    // InitAfterLogin.init(userId): the chat service signs the new user in.
    virtual QCoro::Task<> initAfterLogin(qint64 userId) = 0;
    // Removes the stored token and user id again (a sign-in that could not be completed).
    virtual QCoro::Task<> clearSession() = 0;
};
