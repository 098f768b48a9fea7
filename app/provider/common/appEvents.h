#pragma once

#include <QMap>
#include <QObject>
#include <QString>

// What services, states and pages ask of the screen without knowing a widget or a window: open
// or push a route, show a toast, switch between the sign-in window and the main window. One
// instance lives in the shared TypeRegistry; the root connects it to the router, the notices and
// the host's window once (connectAppEvents). Whoever needs it receives it by reference; with
// nothing connected (tests, before the root exists) a request simply goes unheard.
class AppEvents : public QObject {
    Q_OBJECT
public:
    using Query = QMap<QString, QString>;
    enum class RouteMode {
        Open, // the target replaces everything shown
        Push, // the target is laid over the current page; going back returns there
    };
    Q_ENUM(RouteMode)

    static constexpr int defaultSuccessToastMs = 1500;

    using QObject::QObject;

    // The route named `name` ("manageImage", not "/manageImage") with `query`.
    void openRoute(const QString &name, const Query &query = {});
    void pushRoute(const QString &name, const Query &query = {});
    // "点击查看" of the transfer notices: the transfer list without parameters.
    void openTransferList();

    void showErrorToast(const QString &text);
    void showSuccessToast(const QString &text, int durationMs = defaultSuccessToastMs);
    // The chat's plain toast: the text alone in a dark rounded box.
    void showToast(const QString &text);
    // The top notice "通知" / "您有新的好友申请".
    void showFriendRequestNotice();
    // A short message in a simple alert over the window (DialogManager::showSimpleAlert).
    void showSimpleAlert(const QString &text);

    // The session has ended: the sign-in page in place of every page, in the sign-in window.
    void showSignInWindow();
    // Signed in: `firstRoute` ("/file", "/manageOrder") in the main window.
    void showMainWindow(const QString &firstRoute);

signals:
    void routeRequested(const QString &name, const AppEvents::Query &query, AppEvents::RouteMode mode);
    void errorToastRequested(const QString &text);
    void successToastRequested(const QString &text, int durationMs);
    void toastRequested(const QString &text);
    void friendRequestNoticeRequested();
    void simpleAlertRequested(const QString &text);
    void signInWindowRequested();
    void mainWindowRequested(const QString &firstRoute);
};
