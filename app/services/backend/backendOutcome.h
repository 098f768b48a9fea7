#pragma once

#include "models/common/replyEnvelope.h"
#include "services/backend/backendTransport.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// What one backend call came to. Exactly one kind applies:
//   TransportFailed — no usable answer (`failure` says why: time-outs, TLS, refused, …);
//   HttpStatus      — an answer outside 200–299 (`status`);
//   Undecodable     — 2xx, but the body is no JSON object or not a reply envelope;
//   Refused         — a well-formed envelope with "code" ≠ 0 (`envelope->code`, `->message`);
//   Succeeded       — "code" 0 (`envelope`, `data()`).
struct BackendOutcome {
    enum class Kind { TransportFailed, HttpStatus, Undecodable, Refused, Succeeded };

    Kind kind = Kind::TransportFailed;
    TransportFailure failure = TransportFailure::None;
    int status = 0;
    // The decoded body whenever it was a JSON object (also for Undecodable envelopes and for
    // refusals), for the typed reply records that decode the whole body.
    std::optional<QJsonObject> body;
    std::optional<ReplyEnvelope> envelope;
    // For logs and the console line: never a token or a raw URL query.
    QString detail;
    // The session generation the request went out under; a renewal counts only for it.
    quint64 sessionGeneration = 0;

    bool succeeded() const { return kind == Kind::Succeeded; }
    // A reply envelope came, successful or refused.
    bool answered() const { return envelope.has_value(); }
    QJsonValue data() const { return envelope ? envelope->data : QJsonValue(); }
    // The text an error toast shows: the backend's "message" for a refusal, a generic text
    // otherwise.
    QString message() const;

    static QString networkFailureMessage();
    static QString malformedReplyMessage();
};
