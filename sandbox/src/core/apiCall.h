#pragma once

#include "httpMessage.h"
#include "jsonReader.h"
#include "sandboxContext.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

// What a backend handler returns on success: the envelope's "data" (and "exdata"), code 0.
// To fail, a handler throws ApiError (or returns ApiReply::failure for an expected refusal).
struct ApiReply {
    QJsonValue data = QJsonValue::Null;
    QJsonValue exdata = QJsonValue::Null;
    QString message = QStringLiteral("成功");
    int code = 0;
    // Replaces the reply's "token" (a sign-in hands out a new session); otherwise the router
    // puts the caller's renewed session token there.
    std::optional<QString> token;

    ApiReply() = default;
    ApiReply(const QJsonValue &value)
        : data(value) {}
    ApiReply(const QJsonObject &value)
        : data(value) {}
    ApiReply(const QJsonArray &value)
        : data(value) {}
    static ApiReply failure(int code, const QString &message) {
        ApiReply reply;
        reply.code = code;
        reply.message = message;
        return reply;
    }
};

// One backend call as its handler sees it: the request, the signed-in user, typed access to the
// query and the JSON body.
class ApiCall {
public:
    ApiCall(const HttpRequest &request, SandboxContext &context, std::optional<qint64> userId, QString token)
        : m_request(request)
        , m_context(context)
        , m_userId(userId)
        , m_token(std::move(token)) {}

    const HttpRequest &request() const { return m_request; }
    SandboxContext &context() const { return m_context; }
    QSqlDatabase db() const { return m_context.db(); }
    qint64 nowMs() const { return m_context.clock().nowMs(); }

    // The signed-in user; throws notSignedIn on a call without a valid session (never happens in
    // Access::Session routes, whose caller the router already checked).
    qint64 userId() const;
    std::optional<qint64> sessionUserId() const { return m_userId; }
    QString token() const { return m_token; }

    // Query parameters (decoded). Required ones throw badRequest when missing or malformed.
    QString query(const QString &key) const;
    std::optional<QString> optionalQuery(const QString &key) const;
    qint64 queryInteger(const QString &key) const;
    std::optional<qint64> optionalQueryInteger(const QString &key) const;
    // A repeated key ("status=2&status=10"), each value an integer.
    QList<qint64> queryIntegerList(const QString &key) const;
    // " ORDER BY <column> <dir>, <tieBreaker> <dir>" for the query's "sort_field" (default
    // "updatetime") and "sort_type" ("asc" or "desc", the default). Only the expressions of
    // `columns` (field name -> SQL) ever reach the statement; any other field or type throws
    // badRequest.
    QString orderByFromQuery(const QHash<QString, QString> &columns, const QString &tieBreaker) const;

    // The request body as one JSON object, parsed on first use; throws badRequest otherwise.
    const JsonReader &body() const;

private:
    const HttpRequest &m_request;
    SandboxContext &m_context;
    std::optional<qint64> m_userId;
    QString m_token;
    mutable std::optional<JsonReader> m_body;
};
