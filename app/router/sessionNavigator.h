#pragma once

#include "services/pass/sessionNavigation.h"

#include <QPointer>

class Router;

// Moves the client between sign-in and work with the router and the window shapes: the sign-in
// page in the 400 × 500 window, or the first working page in the 1000 × 600 main window. Without
// a host window (tests), only the pages change.
class SessionNavigator : public SessionNavigation {
public:
    explicit SessionNavigator(Router &router);

    QCoro::Task<void> showSignIn() override;
    QCoro::Task<void> showMain(QString route) override;

    // The pause between hiding the sign-in window and showing the main one.
    static constexpr int reshapeDelayMs = 50;

private:
    QPointer<Router> m_router;
};
