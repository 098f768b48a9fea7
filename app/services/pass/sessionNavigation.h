#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// How the account services move the window between its two lives, without knowing any widget:
// the screens install the real implementation (router and window shape) at start-up.
class SessionNavigation {
public:
    virtual ~SessionNavigation() = default;

    // The sign-in page in place of every page shown, in the 400 × 500 sign-in window.
    virtual QCoro::Task<void> showSignIn() = 0;
    // The first page after a sign-in (`route`, "/file" or "/manageOrder") in the 1000 × 600
    // main window.
    virtual QCoro::Task<void> showMain(QString route) = 0;

    // The installed navigation, or nullptr (tests without a window, before start-up).
    static SessionNavigation *current();
    // Not owned; nullptr uninstalls.
    static void install(SessionNavigation *navigation);
};
