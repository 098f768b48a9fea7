#pragma once

#include "core/database.h"

#include <QSqlDatabase>
#include <QString>

class SandboxClock;

// Backs password sign-in off per phone number: after `freeFailures` wrong passwords the phone is
// refused for one minute, and every further failure doubles that (up to an hour). A phone that
// has been quiet for `quietMs` after its last failure or lock starts over, and so does one that
// signs in. Phones without an account are counted alike, so the refusal tells nobody whether an
// account exists. Times come from the sandbox clock, so tests step through them.
class PasswordThrottle {
public:
    static constexpr int freeFailures = 5;
    static constexpr qint64 quietMs = 15 * 60 * 1000;
    static constexpr qint64 firstLockMs = 60 * 1000;
    static constexpr qint64 longestLockMs = 60 * 60 * 1000;

    static Migration migration();

    PasswordThrottle(QSqlDatabase db, const SandboxClock &clock);

    // How long `phone` must still wait before it may try a password; 0 when it may now.
    qint64 lockedForMs(const QString &phone) const;
    void recordFailure(const QString &phone);
    void recordSuccess(const QString &phone);

private:
    QSqlDatabase m_db;
    const SandboxClock &m_clock;
};
