#include "services/pass/passService.h"

#include "services/httpsClient.h"

using namespace Qt::StringLiterals;

namespace {
QCoro::Task<std::optional<QJsonObject>> post(QString path, QJsonObject body) {
    HttpsClient client;
    const std::optional<HttpReply> reply = co_await client.post(path, body);
    if (!reply)
        co_return std::nullopt;
    co_return reply->body;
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
