#include "pages/navigationPage/signOut.h"

#include "pages/navigationPage/navigationServices.h"
#include "router/router.h"
#include "services/constantData/constantMyUserInfoManager.h"
#include "utils/windowShape.h"

using namespace Qt::Literals::StringLiterals;

QCoro::Task<bool> signOut(NavigationServices &services, QPointer<Router> router,
                          hostapi::WindowFrame *window) {
    QCoro::Task<void> logout = services.logout();
    co_await ConstantMyUserInfoManager::removeData();
    if (window)
        WindowShape(*window).apply(WindowShape::Kind::SignIn);
    co_await std::move(logout);
    if (!router)
        co_return false;
    co_return co_await router->openNamed(u"login"_s);
}
