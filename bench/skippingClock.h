#pragma once

#include "utils/clock.h"

#include <QDateTime>

#include <functional>

// Real time, plus whatever a benchmark skips instead of sleeping through a list's 500 ms paging
// guard at its end. Stays within the sandbox's five-minute signing window when skips are few.
class SkippingClock final : public Clock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch() + m_skipped; }
    void singleShot(qint64 ms, const QObject *context, std::function<void()> fn) const override {
        SystemClock().singleShot(ms, context, std::move(fn));
    }
    void skip(qint64 ms) { m_skipped += ms; }

private:
    qint64 m_skipped = 0;
};
