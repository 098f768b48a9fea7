#pragma once

#include "provider/navigation/navigationServices.h"
#include "router/routeFrame.h"

#include <QPoint>
#include <QPointer>

#include <memory>
#include <optional>

class NavigationEntries;
class NavigationPane;
class NavigationPageState;
class QMenu;
class WindowMoveArea;

namespace hostapi {
class WindowFrame;
}

// The frame around every page but sign-in: a bar at the top that moves the window, the
// navigation pane on the left with the client's sections and the profile entry, and the current
// page on the right. The router creates one when the first framed page is shown and disposes of
// it when the user signs out. The pane's entries ask for their routes through AppEvents.
class NavigationPage : public RouteFrame {
    Q_OBJECT
public:
    // Takes over `state` and starts it; `window` may be null.
    NavigationPage(NavigationPageState *state, hostapi::WindowFrame *window, QWidget *parent = nullptr);
    ~NavigationPage() override;

    void showPage(QWidget *page, const RouteLocation &location) override;

    // The page of the current route (null before the first one).
    QWidget *child() const;
    NavigationEntries &entries() const;
    NavigationPane *pane() const;
    WindowMoveArea *moveArea() const;
    // The signed-in user's profile once it has loaded; absent before and when it failed.
    std::optional<ProfileSummary> profile() const;

    // Opens the profile menu ("检测更新", "退出登录") and returns it; it closes itself.
    QMenu *openProfileMenu();
    // Where the profile menu's top-left corner goes, in the coordinates of a window of
    // `windowSize`: 200 px from the left, 40 px above the bottom, moved up so that a menu of
    // `menuSize` stays inside the window.
    static QPoint profileMenuPosition(const QSize &windowSize, const QSize &menuSize);
    static constexpr int profileMenuRowHeight = 44;

signals:
    // The profile (and its avatar picture) changed and the footer was redrawn.
    void profileChanged();

private:
    void chooseEntry(int index);
    void showProfile();
    QCoro::Task<void> signOutFromMenu();

    struct Parts;
    std::unique_ptr<Parts> d;
};
