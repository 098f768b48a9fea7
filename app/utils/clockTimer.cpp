/*
 * Builds a restartable timer from one-shot clock calls, which stay scheduled after stop() but do
 * nothing once the generation has moved on.
 */
#include "utils/clockTimer.h"

#include "utils/clock.h"

ClockTimer::ClockTimer(QObject *parent)
    : QObject(parent) {}

void ClockTimer::start() {
    ++m_generation;
    m_active = true;
    schedule();
}

void ClockTimer::start(qint64 ms) {
    m_intervalMs = ms;
    start();
}

void ClockTimer::stop() {
    ++m_generation;
    m_active = false;
}

void ClockTimer::schedule() {
    Clock::instance().singleShot(m_intervalMs, this, [this, generation = m_generation] {
        if (generation != m_generation)
            return;
        if (m_singleShot)
            m_active = false;
        else
            schedule();
        // Emitted last, so a slot calling stop() also cancels the repeat just scheduled.
        emit timeout();
    });
}
