/*
 * Turns each request into one signal and keeps no state, so a request made before anything is
 * connected is not replayed later. Open and push share routeRequested and differ only in the mode
 * they pass.
 */
#include "provider/common/appEvents.h"

using namespace Qt::StringLiterals;

void AppEvents::openRoute(const QString &name, const Query &query) {
    emit routeRequested(name, query, RouteMode::Open);
}

void AppEvents::pushRoute(const QString &name, const Query &query) {
    emit routeRequested(name, query, RouteMode::Push);
}

// Goes through openRoute(), so the list replaces everything shown instead of being laid over the
// current page.
void AppEvents::openTransferList() {
    openRoute(u"transferList"_s);
}

void AppEvents::showErrorToast(const QString &text) {
    emit errorToastRequested(text);
}

void AppEvents::showSuccessToast(const QString &text, int durationMs) {
    emit successToastRequested(text, durationMs);
}

void AppEvents::showToast(const QString &text) {
    emit toastRequested(text);
}

void AppEvents::showFriendRequestNotice() {
    emit friendRequestNoticeRequested();
}

void AppEvents::showSimpleAlert(const QString &text) {
    emit simpleAlertRequested(text);
}

void AppEvents::showSignInWindow() {
    emit signInWindowRequested();
}

void AppEvents::showMainWindow(const QString &firstRoute) {
    emit mainWindowRequested(firstRoute);
}
