/*
 * Keeps one row per phone with its failure count and the time its lock ends. A failure raises the
 * count and may set a lock, a success deletes the row, and lockedForMs reads the time left. The
 * class itself blocks nothing: the caller has to ask lockedForMs before it checks a password.
 */
#include "passwordThrottle.h"

#include "core/sandboxClock.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

Migration PasswordThrottle::migration() {
    return {u"CREATE TABLE account_password_failures (phone TEXT PRIMARY KEY, failures INTEGER NOT NULL,"
            " last_failure_ms INTEGER NOT NULL, locked_until_ms INTEGER NOT NULL)"_s};
}

PasswordThrottle::PasswordThrottle(QSqlDatabase db, const SandboxClock &clock)
    : m_db(std::move(db))
    , m_clock(clock) {}

qint64 PasswordThrottle::lockedForMs(const QString &phone) const {
    QSqlQuery row =
        runSql(m_db, u"SELECT locked_until_ms FROM account_password_failures WHERE phone = ?"_s, {phone});
    // A lock that has run out gives a negative difference, reported as 0.
    return row.next() ? std::max<qint64>(0, row.value(0).toLongLong() - m_clock.nowMs()) : 0;
}

void PasswordThrottle::recordFailure(const QString &phone) {
    const qint64 now = m_clock.nowMs();
    // Phones quiet for long enough start over; forgetting them also keeps the table small.
    runSql(m_db, u"DELETE FROM account_password_failures WHERE MAX(last_failure_ms, locked_until_ms) < ?"_s,
           {now - quietMs});
    QSqlQuery row =
        runSql(m_db, u"SELECT failures FROM account_password_failures WHERE phone = ?"_s, {phone});
    const qint64 failures = (row.next() ? row.value(0).toLongLong() : 0) + 1;
    qint64 lockedUntil = 0;
    if (failures >= freeFailures) {
        // The fifth failure locks for 1 minute, the sixth for 2, the tenth for 32; the eleventh
        // would give 64 and is cut to 60. Capping the shift at 12 keeps a large count from
        // overflowing it.
        const qint64 doublings = std::min<qint64>(failures - freeFailures, 12);
        lockedUntil = now + std::min(longestLockMs, firstLockMs << doublings);
    }
    runSql(m_db,
           u"INSERT INTO account_password_failures (phone, failures, last_failure_ms, locked_until_ms)"
           " VALUES (?, ?, ?, ?) ON CONFLICT (phone) DO UPDATE SET failures = excluded.failures,"
           " last_failure_ms = excluded.last_failure_ms, locked_until_ms = excluded.locked_until_ms"_s,
           {phone, failures, now, lockedUntil});
}

void PasswordThrottle::recordSuccess(const QString &phone) {
    runSql(m_db, u"DELETE FROM account_password_failures WHERE phone = ?"_s, {phone});
}
