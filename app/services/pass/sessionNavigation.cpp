/*
 * Holds one process-wide navigation pointer, null until install() sets it, which current() hands
 * out unowned.
 */
#include "services/pass/sessionNavigation.h"

namespace {
SessionNavigation *&installed() {
    static SessionNavigation *navigation = nullptr;
    return navigation;
}
} // namespace

SessionNavigation *SessionNavigation::current() {
    return installed();
}

void SessionNavigation::install(SessionNavigation *navigation) {
    installed() = navigation;
}
