#pragma once

#include <QDateTime>
#include <QPointer>
#include <QtGlobal>

#include <functional>
#include <vector>

class QObject;

// The one source of "now" and of timers for every time rule of the client (list guards, owed
// refreshes, countdowns, delayed writes, token expiry, credential renewal, log purge). Tests
// install a ManualClock and step it instead of sleeping: stepping it fires the timers that fall
// due on the way.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since 1970-01-01T00:00:00Z.
    virtual qint64 nowMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // Calls `fn` once, `ms` from now, on the calling thread, unless `context` (not null) has been
    // destroyed by then. Timers due at the same moment fire in the order they were set.
    // ClockTimer gives the restartable and repeating forms.
    virtual void singleShot(qint64 ms, const QObject *context, std::function<void()> fn) const = 0;

    // The process-wide clock: the system clock unless a test installed another one.
    static const Clock &instance();
    // Installs `clock` (not owned) as the process-wide clock; nullptr restores the system clock.
    static void install(const Clock *clock);
};

// Real time; timers are QTimers.
class SystemClock final : public Clock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    void singleShot(qint64 ms, const QObject *context, std::function<void()> fn) const override;
};

// Time that moves only when told to. advance() fires every timer that falls due within the
// step, earliest first, with "now" standing at each timer's due time while it fires; a timer set
// by one of them that falls due within the step fires too. setNow() moves time and fires nothing.
class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 startMs = 1'700'000'000'000)
        : m_nowMs(startMs) {}
    qint64 nowMs() const override { return m_nowMs; }
    void singleShot(qint64 ms, const QObject *context, std::function<void()> fn) const override;

    void setNow(const QDateTime &dateTime) { m_nowMs = dateTime.toMSecsSinceEpoch(); }
    void advance(qint64 ms);
    // Timers set and not yet fired (a destroyed context's included).
    int pendingTimers() const { return int(m_timers.size()); }

private:
    struct Timer {
        qint64 dueMs;
        quint64 order;
        QPointer<const QObject> context;
        std::function<void()> fn;
    };

    qint64 m_nowMs;
    // Scheduling a timer does not change what the clock reads, so it is allowed on a const clock
    // (the process-wide clock is handed out const).
    mutable std::vector<Timer> m_timers;
    mutable quint64 m_nextOrder = 0;
};
