#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <QtGui/qwindowdefs.h>

#include <functional>

namespace hostapi {
class HostPlugin;
}

// The tray icon and its menu, installed through the host's tray plug-in at the end of start-up.
// A click on the icon brings the window back; a right click opens the menu.
class InitSystemTray {
public:
    struct MenuEntry {
        QString key;   // empty for a separator
        QString label; // empty for a separator
        std::function<void()> action;

        bool isSeparator() const { return key.isEmpty(); }
    };

    // `trayPlugin` may be null (a host without one): nothing is installed then.
    InitSystemTray(hostapi::HostPlugin *trayPlugin, WId window);
    ~InitSystemTray();
    InitSystemTray(const InitSystemTray &) = delete;
    InitSystemTray &operator=(const InitSystemTray &) = delete;

    // Registers the window, creates the icon, attaches the menu and installs the event handler.
    // On a desktop without a tray this is said once in the log and nothing more happens.
    QCoro::Task<void> initSystemTray();

    bool isInstalled() const { return m_installed; }
    const QUuid &identifier() const { return m_identifier; }

    // The menu, top to bottom.
    const QList<MenuEntry> &menu() const { return m_menu; }

    // Where the plug-in's events arrive: icon events by name ("click", "right-click", ...) and
    // chosen menu entries ("menuItemClick" with the entry's "key").
    void handleEvent(const QString &event, const QVariantMap &arguments);

    // A version-1 (time-based) UUID with a random node, as tray icons are identified by.
    static QUuid timeBasedUuid();

private:
    void call(const QString &method, const QVariantMap &arguments = {});

    hostapi::HostPlugin *m_tray;
    WId m_window;
    QUuid m_identifier;
    QList<MenuEntry> m_menu;
    bool m_installed = false;
};
