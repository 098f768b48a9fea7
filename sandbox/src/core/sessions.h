#pragma once

#include <QJsonArray>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class SandboxClock;

// Server-side sessions: random opaque tokens (256 bits, hex) in the table `sessions`, each with
// an expiry. A session lives 14 days from its last use: every successful signed-in call pushes
// the expiry on and hands the same token back as the "renewed" token, so concurrent requests of
// one client never race over a token change.
class Sessions {
public:
    static constexpr qint64 lifetimeMs = 14LL * 24 * 3600 * 1000;

    Sessions(QSqlDatabase db, const SandboxClock &clock);

    static QList<QStringList> migrations();

    QString create(qint64 userId);
    // The user of a known, unexpired token; expired tokens are deleted on the way.
    std::optional<qint64> userFor(const QString &token);
    // Pushes the expiry of `token` to now + lifetime.
    void renew(const QString &token);
    void revoke(const QString &token);
    void revokeAllOf(qint64 userId);
    // Moves every expiry into the past (tests of an expired session).
    void expireAll();
    // For the state dump: user id, expiry, and only the first characters of each token.
    QJsonArray describe() const;

private:
    QSqlDatabase m_db;
    const SandboxClock &m_clock;
};
