#pragma once

#include <QDateTime>

// The sandbox's notion of now: the system clock plus an offset tests can set through
// /sandbox/clock, so session expiry and the signature time window can be exercised without waiting.
class SandboxClock {
public:
    qint64 nowMs() const { return QDateTime::currentMSecsSinceEpoch() + m_offsetMs; }
    qint64 nowSeconds() const { return nowMs() / 1000; }
    qint64 offsetMs() const { return m_offsetMs; }
    void setOffsetMs(qint64 offset) { m_offsetMs = offset; }

private:
    qint64 m_offsetMs = 0;
};
