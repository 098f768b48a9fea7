#include "services/pass/logout.h"

#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/pass/sessionNavigation.h"

QCoro::Task<void> Logout::call() {
    co_await TokenService::clearData();
    co_await ConstantUserId::clearData();
    if (SessionNavigation *navigation = SessionNavigation::current())
        co_await navigation->showSignIn();
}
