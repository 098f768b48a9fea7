#pragma once

#include "provider/login/loginBackend.h"
#include "provider/login/loginCaptcha.h"

#include <QObject>
#include <QStringList>

// Lets a test hold replies back until it opens the gate.
class ReplyGate : public QObject {
    Q_OBJECT
public:
    bool closed = false;
    void open();
signals:
    void opened();
};

// The sign-in's outside world for tests: records every call in order, answers as configured and
// keeps the session the way the real stores do, so a test sees what stays stored.
class FakeLoginBackend : public LoginBackend, public LoginCaptcha {
public:
    static PassReply reply(int code, QJsonValue data, QJsonValue exdata = {},
                           std::optional<QString> message = {});

    std::optional<QString> phoneOnDisk;
    std::optional<bool> captchaAnswer = true;
    PassReply codeReply = reply(0, 0);
    PassReply signInReply = reply(0, 42, QStringLiteral("session-token"));
    bool deviceReadable = true;
    bool deviceAccepted = true;
    ReplyGate gate;

    QStringList calls;
    QString storedToken;
    qint64 storedUserId = 0;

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

    // The puzzle the sign-in is given as well: records "captcha" and answers `captchaAnswer`.
    QCoro::Task<std::optional<bool>> solve() override;

private:
    QCoro::Task<> held();
};
