#include "services/pass/logout.h"

#include "provider/common/appEvents.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"

#include <QPointer>

Logout::Logout(AppEvents &events)
    : m_events(events) {}

QCoro::Task<void> Logout::call() {
    // Taken before the first suspension: callers may drop the Logout while the stores write.
    const QPointer<AppEvents> events(&m_events);
    co_await clearSession();
    // Only now: "/login" would send a user whose session still counts straight back.
    if (events)
        events->showSignInWindow();
}

QCoro::Task<void> Logout::clearSession() {
    co_await TokenService::clearData();
    co_await ConstantUserId::clearData();
}
