/*
 * Holds the process-wide clock and both ways of running timers: through Qt's event loop, or from a
 * list that advance() works off in due order.
 */
#include "utils/clock.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {
const SystemClock systemClock;
const Clock *installedClock = nullptr;
} // namespace

const Clock &Clock::instance() {
    return installedClock ? *installedClock : systemClock;
}

void Clock::install(const Clock *clock) {
    installedClock = clock;
}

void SystemClock::singleShot(qint64 ms, const QObject *context, std::function<void()> fn) const {
    Q_ASSERT(context);
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(0, ms)), Qt::PreciseTimer, context,
                       std::move(fn));
}

void ManualClock::singleShot(qint64 ms, const QObject *context, std::function<void()> fn) const {
    Q_ASSERT(context);
    m_timers.push_back({m_nowMs + std::max<qint64>(0, ms), m_nextOrder++, context, std::move(fn)});
}

void ManualClock::advance(qint64 ms) {
    const qint64 target = m_nowMs + ms;
    for (;;) {
        const auto next =
            std::min_element(m_timers.begin(), m_timers.end(), [](const Timer &a, const Timer &b) {
                return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
            });
        if (next == m_timers.end() || next->dueMs > target)
            break;
        // Taken out of the list before it runs, since its callback may add timers and so
        // invalidate the iterator; the next round searches afresh.
        Timer due = std::move(*next);
        m_timers.erase(next);
        // After setNow() a timer can be overdue: due at 100 with now at 500, it fires at 500.
        m_nowMs = std::max(m_nowMs, due.dueMs);
        if (due.context)
            due.fn();
    }
    m_nowMs = std::max(m_nowMs, target);
}
