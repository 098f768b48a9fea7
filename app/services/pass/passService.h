#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

// The sign-in requests of the backend. Each answers the reply body, or absent when no JSON object
// came back (network, time-out, a status outside 200–299, a body that is no JSON object). Values
// go out exactly as typed; the reply's "token" renews nothing (the token comes in "exdata").
class PassService {
public:
    // POST "/mobileapp/user/pass/post_login_code" {"phone"}: "data" 0 when a code was sent.
    static QCoro::Task<std::optional<QJsonObject>> requestLoginCode(QString phone);
    // POST "/mobileapp/user/pass/post_verify_code" {"phone", "code"}: "data" the user id,
    // "exdata" the session token.
    static QCoro::Task<std::optional<QJsonObject>> verifyCodeLogin(QString phone, QString code);
    // POST "/mobileapp/user/pass/post_login_password" {"phone", "password"}: as above.
    static QCoro::Task<std::optional<QJsonObject>> passwordLogin(QString phone, QString password);
};
