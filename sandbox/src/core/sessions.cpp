/*
 * Keeps signed-in sessions as table rows, found by token and judged against the sandbox's clock,
 * so moving that clock forward expires them. The table has to exist before the other calls, which
 * is why the migrations run first at start.
 */
#include "sessions.h"

#include "database.h"
#include "sandboxClock.h"
#include "sandboxSettings.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

// Only a reference to the clock is kept, so the clock must outlive this object.
Sessions::Sessions(QSqlDatabase db, const SandboxClock &clock)
    : m_db(std::move(db))
    , m_clock(clock) {}

// One migration made of two statements.
QList<QStringList> Sessions::migrations() {
    return {{u"CREATE TABLE sessions (token TEXT PRIMARY KEY, user_id INTEGER NOT NULL,"
             " created_ms INTEGER NOT NULL, expires_ms INTEGER NOT NULL)"_s,
             u"CREATE INDEX sessions_user ON sessions (user_id)"_s}};
}

QString Sessions::create(qint64 userId) {
    // 32 bytes give a token of 64 hex digits.
    const QString token = randomHex(32);
    const qint64 now = m_clock.nowMs();
    runSql(m_db, u"INSERT INTO sessions (token, user_id, created_ms, expires_ms) VALUES (?, ?, ?, ?)"_s,
           {token, userId, now, now + lifetimeMs});
    return token;
}

std::optional<qint64> Sessions::userFor(const QString &token) {
    if (token.isEmpty())
        return std::nullopt;
    QSqlQuery query = runSql(m_db, u"SELECT user_id, expires_ms FROM sessions WHERE token = ?"_s, {token});
    if (!query.next())
        return std::nullopt;
    // A session whose expiry equals the current time already counts as expired.
    if (query.value(1).toLongLong() <= m_clock.nowMs()) {
        revoke(token);
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

void Sessions::renew(const QString &token) {
    runSql(m_db, u"UPDATE sessions SET expires_ms = ? WHERE token = ?"_s,
           {m_clock.nowMs() + lifetimeMs, token});
}

void Sessions::revoke(const QString &token) {
    runSql(m_db, u"DELETE FROM sessions WHERE token = ?"_s, {token});
}

void Sessions::revokeAllOf(qint64 userId) {
    runSql(m_db, u"DELETE FROM sessions WHERE user_id = ?"_s, {userId});
}

// Only changes the expiry; userFor() deletes each row when its token is next used.
void Sessions::expireAll() {
    runSql(m_db, u"UPDATE sessions SET expires_ms = ?"_s, {m_clock.nowMs() - 1});
}

QJsonArray Sessions::describe() const {
    QJsonArray sessions;
    QSqlQuery query = runSql(m_db, u"SELECT token, user_id, expires_ms FROM sessions ORDER BY created_ms"_s);
    while (query.next()) {
        // Eight of the 64 digits tell sessions apart without giving out a usable token.
        sessions.append(QJsonObject{{u"tokenPrefix"_s, query.value(0).toString().left(8)},
                                    {u"userId"_s, query.value(1).toLongLong()},
                                    {u"expiresMs"_s, query.value(2).toLongLong()}});
    }
    return sessions;
}
