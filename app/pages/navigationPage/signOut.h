#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

class NavigationServices;
class Router;

namespace hostapi {
class WindowFrame;
}

// "退出登录": ends the session (started at once and left to run), removes the cached profile,
// gives the window the sign-in shape (400 × 500, centred) and opens "login". The sign-in page is
// opened only once the session is gone, since it would otherwise send the user straight back.
// True when the sign-in page is shown. `window` may be null (no host window, nothing to shape).
QCoro::Task<bool> signOut(NavigationServices &services, QPointer<Router> router,
                          hostapi::WindowFrame *window);
