/*
 * Sends the sign-in requests to the backend: each method picks a path and its fields and leaves
 * the call to one helper. The reply body goes back uninterpreted, so the caller must judge what it
 * says.
 */
#include "services/pass/passService.h"

#include "services/backend/backendClient.h"

using namespace Qt::StringLiterals;

namespace {
// Path and body are taken by value: the coroutine keeps its own copies while it waits for the
// reply.
QCoro::Task<std::optional<QJsonObject>> post(QString path, QJsonObject body) {
    // The sign-in endpoints deliver the session token in "exdata"; the page stores it.
    const BackendOutcome outcome =
        co_await BackendClient::shared().post(path, body, BackendClient::Renewal::Never);
    co_return outcome.body;
}
} // namespace

QCoro::Task<std::optional<QJsonObject>> PassService::requestLoginCode(QString phone) {
    return post(u"/mobileapp/user/pass/post_login_code"_s, {{u"phone"_s, phone}});
}

QCoro::Task<std::optional<QJsonObject>> PassService::verifyCodeLogin(QString phone, QString code) {
    return post(u"/mobileapp/user/pass/post_verify_code"_s, {{u"phone"_s, phone}, {u"code"_s, code}});
}

QCoro::Task<std::optional<QJsonObject>> PassService::passwordLogin(QString phone, QString password) {
    return post(u"/mobileapp/user/pass/post_login_password"_s,
                {{u"phone"_s, phone}, {u"password"_s, password}});
}
