/*
 * Switches the client between the sign-in and the main view by opening a route in the router and
 * reshaping the host window around it. Sign-in reshapes first; the main view opens its page first
 * and then reshapes the window while it is hidden.
 */
#include "router/sessionNavigator.h"

#include "hostapi/windowFrame.h"
#include "router/router.h"
#include "utils/hostHandles.h"
#include "utils/windowShape.h"

#include <QCoro/QCoroTimer>

#include <chrono>

SessionNavigator::SessionNavigator(Router &router)
    : m_router(&router) {}

QCoro::Task<void> SessionNavigator::showSignIn() {
    if (hostapi::WindowFrame *frame = HostHandles::current().frame)
        WindowShape(*frame).apply(WindowShape::Kind::SignIn);
    QPointer<Router> router = m_router;
    const RouteLocation signIn{QStringLiteral("/login"), {}};
    if (router)
        co_await router->open(signIn);
}

QCoro::Task<void> SessionNavigator::showMain(QString route) {
    QPointer<Router> router = m_router;
    // The whole text becomes the path; a query in it would not be split off.
    const RouteLocation first{route, {}};
    if (router)
        co_await router->open(first);
    hostapi::WindowFrame *frame = HostHandles::current().frame;
    if (!frame)
        co_return;
    frame->hide();
    const std::chrono::milliseconds delay(reshapeDelayMs);
    co_await QCoro::sleepFor(delay);
    // The module may have ended while the window was hidden.
    if (HostHandles::current().frame != frame)
        co_return;
    WindowShape(*frame).apply(WindowShape::Kind::Main);
    frame->show();
}
