#pragma once

#include <QByteArray>
#include <QString>

// User signatures of the chat service: "<payload>.<mac>" where payload is the Base64url text of
// "<appId>:<userId>:<expirySeconds>" and mac the hex HMAC-SHA256 of the payload under the data
// folder's own key. A signature is bound to one app id and one user and carries its expiry, so the
// service can tell an expired signature from a forged or foreign one.
class ChatUserSig {
public:
    enum class Check { valid, expired, invalid };

    explicit ChatUserSig(QByteArray key)
        : m_key(std::move(key)) {}

    QString issue(qint64 appId, const QString &userId, qint64 expirySeconds) const;
    Check check(const QString &sig, qint64 appId, const QString &userId, qint64 nowSeconds,
                qint64 *expirySeconds = nullptr) const;

private:
    QByteArray mac(const QByteArray &payload) const;
    QByteArray m_key;
};
