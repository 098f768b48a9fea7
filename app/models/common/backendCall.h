#pragma once

#include "models/common/replyEnvelope.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

struct HttpReply;

// The calling convention of every backend call, in one place:
//   - no reply (network, time-out, status) → failed, with a generic message;
//   - a reply whose envelope does not decode → failed;
//   - "code" ≠ 0 → failed, with the reply's "message" for the error toast;
//   - "code" = 0 → succeeded; the renewed "token" is stored with TokenService::setData first
//     (unless the call opts out), so the session's 14 days run from the last successful call.
struct BackendResult {
    // The reply's envelope; present whenever a decodable reply came, successful or not.
    std::optional<ReplyEnvelope> envelope;
    // What to show on failure: the reply's "message", or a generic text when there was none.
    QString message;

    bool succeeded() const { return envelope && envelope->succeeded(); }
    QJsonValue data() const { return envelope ? envelope->data : QJsonValue(); }
};

class BackendCall {
public:
    enum class Renewal { StoreToken, IgnoreToken };

    static QCoro::Task<BackendResult> get(QString path, QVariantMap query = {},
                                          Renewal renewal = Renewal::StoreToken);
    static QCoro::Task<BackendResult> post(QString path, QJsonObject body = {},
                                           Renewal renewal = Renewal::StoreToken);
    // Applies the convention to a reply obtained otherwise.
    static QCoro::Task<BackendResult> accept(std::optional<HttpReply> reply,
                                             Renewal renewal = Renewal::StoreToken);

    // The toast text when no reply came at all.
    static QString networkFailureMessage();
};
