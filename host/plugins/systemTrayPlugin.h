#pragma once

#include "methodTablePlugin.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

class QMenu;

namespace hostapi {
class WindowFrame;
}

namespace host {

// The tray icon and its context menu.
//   "registerWindow" ("handle")   the window the tray brings back; must be the main window
//   "showWindow", "closeWindow"   show the main window / close it (which ends the program)
//   "initSystemTray" ("id", "title", "iconPath" relative to the data folder, "toolTip")
//                                 creates the icon; ERROR_TRAY_UNAVAILABLE on a desktop without
//                                 a tray, ERROR_TRAY_ICON_MISSING when the icon cannot be read
//   "setContextMenu" ("items": list of {"key", "label"} or {"type": "separator"})
//   "popUpContextMenu"            shows the menu at the pointer
//   "destroy"                     removes the icon
// Events: icon activations as "click", "right-click", "double-click", "middle-click"; a chosen
// menu entry as "menuItemClick" with its "key".
class SystemTrayPlugin final : public QObject, public MethodTablePlugin {
    Q_OBJECT
public:
    SystemTrayPlugin(hostapi::WindowFrame *frame, QString dataDirectory);
    ~SystemTrayPlugin() override;

    QSystemTrayIcon *icon() const { return m_icon.get(); }
    QMenu *contextMenu() const { return m_menu.get(); }

    // Where the icon's activations enter; public so a desktop without a tray can be driven.
    void deliverActivation(QSystemTrayIcon::ActivationReason reason);

private:
    hostapi::WindowFrame *m_frame;
    QString m_dataDirectory;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
};

} // namespace host
