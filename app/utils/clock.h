#pragma once

#include <QDateTime>
#include <QtGlobal>

// The one source of "now" for every time rule of the client (list guards, countdowns, token
// expiry, credential renewal, log purge). Tests install a ManualClock and step it instead of
// sleeping.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since 1970-01-01T00:00:00Z.
    virtual qint64 nowMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // The process-wide clock: the system clock unless a test installed another one.
    static const Clock &instance();
    // Installs `clock` (not owned) as the process-wide clock; nullptr restores the system clock.
    static void install(const Clock *clock);
};

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 startMs = 1'700'000'000'000)
        : m_nowMs(startMs) {}
    qint64 nowMs() const override { return m_nowMs; }
    void setNow(const QDateTime &dateTime) { m_nowMs = dateTime.toMSecsSinceEpoch(); }
    void advance(qint64 ms) { m_nowMs += ms; }

private:
    qint64 m_nowMs;
};
