/*
 * Each request and store operation except storedPhone() writes itself to `calls`, then answers
 * from the public fields a test has set. The three server requests also pass through held(), so a
 * closed gate leaves them in flight, while the other steps finish without waiting. Token and user
 * id stay on the object until clearSession() wipes them; the remembered phone survives that.
 */
#include "fakeLoginBackend.h"

#include "answerCopy.h"

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

void ReplyGate::open() {
    // Clearing the flag before the signal lets a request that starts during the emission pass
    // straight through instead of waiting for another one.
    closed = false;
    emit opened();
}

PassReply FakeLoginBackend::reply(int code, QJsonValue data, QJsonValue exdata,
                                  std::optional<QString> message) {
    PassReply r;
    // Marks the reply as having arrived, whatever `code` says.
    r.received = true;
    r.code = code;
    r.data = std::move(data);
    r.exdata = std::move(exdata);
    r.message = std::move(message);
    return r;
}

std::optional<QString> FakeLoginBackend::storedPhone() {
    return phoneOnDisk;
}

void FakeLoginBackend::storePhone(const QString &phone) {
    calls << u"storePhone "_s + phone;
    phoneOnDisk = phone;
}

QCoro::Task<PassReply> FakeLoginBackend::requestLoginCode(QString phone) {
    calls << u"requestLoginCode "_s + phone;
    // The call is already recorded here, so a test can see it while the gate is closed.
    // `codeReply` is read only after the wait and may still be changed meanwhile.
    co_await held();
    co_return PassReply(codeReply); // a copy: QCoro moves from lvalues it returns
}

QCoro::Task<PassReply> FakeLoginBackend::verifyCodeLogin(QString phone, QString code) {
    calls << u"verifyCodeLogin %1 %2"_s.arg(phone, code);
    co_await held();
    co_return PassReply(signInReply);
}

QCoro::Task<PassReply> FakeLoginBackend::passwordLogin(QString phone, QString password) {
    calls << u"passwordLogin %1 %2"_s.arg(phone, password);
    co_await held();
    co_return PassReply(signInReply);
}

QCoro::Task<> FakeLoginBackend::storeToken(QString token) {
    calls << u"storeToken "_s + token;
    storedToken = token;
    co_return;
}

QCoro::Task<> FakeLoginBackend::storeUserId(qint64 userId) {
    calls << u"storeUserId %1"_s.arg(userId);
    storedUserId = userId;
    co_return;
}

QCoro::Task<bool> FakeLoginBackend::readDeviceIdentity() {
    calls << u"readDeviceIdentity"_s;
    co_return answerCopy(deviceReadable);
}

QCoro::Task<bool> FakeLoginBackend::uploadLoginDevice() {
    calls << u"uploadLoginDevice"_s;
    co_return answerCopy(deviceAccepted);
}

QCoro::Task<> FakeLoginBackend::initAfterLogin(qint64 userId) {
    calls << u"initAfterLogin %1"_s.arg(userId);
    co_return;
}

QCoro::Task<> FakeLoginBackend::clearSession() {
    calls << u"clearSession"_s;
    storedToken.clear();
    storedUserId = 0;
    co_return;
}

QCoro::Task<std::optional<bool>> FakeLoginBackend::solve() {
    calls << u"captcha"_s;
    co_return answerCopy(captchaAnswer);
}

QCoro::Task<> FakeLoginBackend::held() {
    if (gate.closed)
        co_await qCoro(&gate, &ReplyGate::opened);
}
