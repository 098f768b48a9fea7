/*
 * Keeps a bare pointer to the installed clock, which must outlive its installation.
 */
#include "utils/clock.h"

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
