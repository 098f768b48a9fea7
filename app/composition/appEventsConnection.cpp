#include "composition/appEventsConnection.h"

#include "controls/dialogs/customSnackbar.h"
#include "controls/dialogs/dialogManager.h"
#include "controls/dialogs/toast.h"
#include "hostapi/windowFrame.h"
#include "provider/common/appEvents.h"
#include "router/router.h"
#include "utils/hostHandles.h"
#include "utils/taskUtils.h"
#include "utils/windowShape.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <chrono>

namespace {

constexpr int chatToastMs = 2000;

// Reshapes the window before opening the page, the reverse of showMainWindow, and does not hide it
// in between.
QCoro::Task<void> showSignInWindow(QPointer<Router> router) {
    if (hostapi::WindowFrame *frame = HostHandles::current().frame)
        WindowShape(*frame).apply(WindowShape::Kind::SignIn);
    const RouteLocation signIn{QStringLiteral("/login"), {}};
    if (router)
        co_await router->open(signIn);
}

// Both parameters are taken by value because the coroutine can outlive the signal that started it;
// a reference to the signal's string could dangle after the first suspension.
QCoro::Task<void> showMainWindow(QPointer<Router> router, QString route) {
    const RouteLocation first{route, {}};
    if (router)
        co_await router->open(first);
    // Read only after the page has opened, since the host frame may have changed during that wait.
    hostapi::WindowFrame *frame = HostHandles::current().frame;
    if (!frame)
        co_return;
    // The order hide, wait, reshape, show keeps the change of size out of the user's sight.
    frame->hide();
    const std::chrono::milliseconds delay(reshapeDelayMs);
    co_await QCoro::sleepFor(delay);
    // The module may have ended while the window was hidden.
    if (HostHandles::current().frame != frame)
        co_return;
    WindowShape(*frame).apply(WindowShape::Kind::Main);
    frame->show();
}

} // namespace

void connectAppEvents(AppEvents &events, Router &router) {
    QObject::connect(
        &events, &AppEvents::routeRequested, &router,
        [&router](const QString &name, const AppEvents::Query &query, AppEvents::RouteMode mode) {
            if (mode == AppEvents::RouteMode::Push)
                router.pushNamed(name, query);
            else
                router.openNamed(name, query);
        });
    QObject::connect(&events, &AppEvents::errorToastRequested, &router,
                     [&router](const QString &text) { customSnackbar::showErrorToast(&router, text); });
    QObject::connect(
        &events, &AppEvents::successToastRequested, &router,
        [&router](const QString &text, int ms) { customSnackbar::showSuccessToast(&router, text, ms); });
    QObject::connect(&events, &AppEvents::toastRequested, &router, [&router](const QString &text) {
        Toast::show(&router, Toast::Kind::Plain, text, chatToastMs);
    });
    QObject::connect(&events, &AppEvents::friendRequestNoticeRequested, &router,
                     [&router] { customSnackbar::showCustomSnackbar(&router); });
    QObject::connect(&events, &AppEvents::simpleAlertRequested, &router, [&router](const QString &text) {
        runFor(&router, DialogManager::showSimpleAlert(&router, text));
    });
    QObject::connect(&events, &AppEvents::signInWindowRequested, &router,
                     [&router] { showSignInWindow(QPointer<Router>(&router)); });
    QObject::connect(&events, &AppEvents::mainWindowRequested, &router,
                     [&router](const QString &route) { showMainWindow(QPointer<Router>(&router), route); });
}
