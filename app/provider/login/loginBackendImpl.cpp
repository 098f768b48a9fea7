/*
 * Connects the sign-in page to the services behind it. The three requests go to PassService, and
 * toPassReply() turns each body into one PassReply, so the page judges code, password and
 * code-request replies by the same fields. The remaining methods forward to the token, user id,
 * device, set-up and session services. The only state is the reference to the chat core, which
 * initAfterLogin() hands on.
 */
#include "provider/login/loginBackendImpl.h"

#include "services/constantData/constantPhoneService.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/init/initDeviceInfo.h"
#include "services/pass/initAfterLogin.h"
#include "services/pass/logout.h"
#include "services/pass/passService.h"
#include "services/pass/uploadLoginDeviceServe.h"
#include "services/storage/storage.h"

using namespace Qt::StringLiterals;

LoginBackendImpl::LoginBackendImpl(TximCore &chat)
    : m_chat(chat) {}

std::optional<QString> LoginBackendImpl::storedPhone() {
    // The page asks while it builds itself; the store answers reads at once.
    const std::optional<QJsonValue> stored = Storage::instance().getData(u"MyConstantPhone"_s);
    // A stored value of another JSON type counts as no phone at all, so the page does not get an
    // empty string in its place.
    if (!stored || !stored->isString())
        return std::nullopt;
    return stored->toString();
}

void LoginBackendImpl::storePhone(const QString &phone) {
    // Not awaited: the code request does not wait for the store.
    ConstantPhoneService::setData(phone);
}

PassReply LoginBackendImpl::toPassReply(const std::optional<QJsonObject> &body) {
    PassReply reply;
    if (!body)
        return reply;
    reply.received = true;
    const QJsonValue code = body->value(u"code"_s);
    // Accepts only a whole number that fits an int. For 1.5, toInt() gives 0, the comparison fails
    // and the code becomes -1. A missing or text code also ends as -1, so it can't pass for 0,
    // which the page reads as success.
    reply.code = code.isDouble() && code.toDouble() == double(code.toInt()) ? code.toInt() : -1;
    reply.data = body->value(u"data"_s);
    reply.exdata = body->value(u"exdata"_s);
    // A message of another type is left out, and LoginPageState::failureText() then shows its
    // fallback.
    if (body->value(u"message"_s).isString())
        reply.message = body->value(u"message"_s).toString();
    return reply;
}

QCoro::Task<PassReply> LoginBackendImpl::requestLoginCode(QString phone) {
    co_return toPassReply(co_await PassService::requestLoginCode(phone));
}

QCoro::Task<PassReply> LoginBackendImpl::verifyCodeLogin(QString phone, QString code) {
    co_return toPassReply(co_await PassService::verifyCodeLogin(phone, code));
}

QCoro::Task<PassReply> LoginBackendImpl::passwordLogin(QString phone, QString password) {
    co_return toPassReply(co_await PassService::passwordLogin(phone, password));
}

QCoro::Task<> LoginBackendImpl::storeToken(QString token) {
    co_await TokenService::setData(token);
}

QCoro::Task<> LoginBackendImpl::storeUserId(qint64 userId) {
    co_await ConstantUserId::setData(userId);
}

QCoro::Task<bool> LoginBackendImpl::readDeviceIdentity() {
    co_return co_await InitDeviceInfo::call();
}

QCoro::Task<bool> LoginBackendImpl::uploadLoginDevice() {
    co_return co_await UploadLoginDeviceServe::call();
}

QCoro::Task<> LoginBackendImpl::initAfterLogin(qint64 userId) {
    co_await InitAfterLogin::init(userId, m_chat);
}

QCoro::Task<> LoginBackendImpl::clearSession() {
    co_await Logout::clearSession();
}
