/*
 * Starts the session's logout, clears the cached profile while it runs, then waits for the logout.
 */
#include "pages/navigationPage/signOut.h"

#include "provider/navigation/navigationServices.h"
#include "services/constantData/constantMyUserInfoManager.h"

QCoro::Task<void> signOut(NavigationServices &services) {
    QCoro::Task<void> logout = services.logout();
    co_await ConstantMyUserInfoManager::removeData();
    co_await std::move(logout);
}
