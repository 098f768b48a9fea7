/*
 * Fills the method table with handlers for the tray icon, its menu and the main window. Window
 * calls go through m_frame; the icon and the menu start out empty and are created by
 * initSystemTray and setContextMenu. Icon activations pass through deliverActivation() and menu
 * choices through a lambda per entry, and both end in emitEvent(). The menu is not attached to the
 * icon, so it appears only on popUpContextMenu.
 */
#include "systemTrayPlugin.h"

#include "hostapi/pluginNames.h"
#include "hostapi/windowFrame.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace host {

SystemTrayPlugin::SystemTrayPlugin(hostapi::WindowFrame *frame, QString dataDirectory)
    : MethodTablePlugin(hostapi::pluginNames::systemTray())
    , m_frame(frame)
    , m_dataDirectory(std::move(dataDirectory)) {
    using hostapi::MethodReply;

    addMethod(u"registerWindow"_s, [this](const QVariantMap &arguments, const hostapi::ReplyHandler &reply) {
        const qulonglong handle = arguments.value(u"handle"_s).toULongLong();
        // A missing or non-numeric handle reads as 0. Refusing 0 first keeps it from matching a
        // frame whose own handle is still 0.
        if (handle == 0 || handle != qulonglong(m_frame->handle())) {
            reply(MethodReply::error(u"ERROR_UNKNOWN_WINDOW"_s, u"Not the program's window"_s));
            return;
        }
        reply(MethodReply::success());
    });
    addMethod(u"showWindow"_s, [this](const QVariantMap &, const hostapi::ReplyHandler &reply) {
        m_frame->show();
        reply(MethodReply::success());
    });
    addMethod(u"closeWindow"_s, [this](const QVariantMap &, const hostapi::ReplyHandler &reply) {
        // Answer first: closing may end the event loop.
        reply(MethodReply::success());
        m_frame->close();
    });
    addMethod(u"initSystemTray"_s, [this](const QVariantMap &arguments, const hostapi::ReplyHandler &reply) {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            reply(MethodReply::error(u"ERROR_TRAY_UNAVAILABLE"_s, u"The desktop has no system tray"_s));
            return;
        }
        // filePath() puts a relative path under the data folder but returns an absolute one
        // unchanged.
        const QString iconPath = QDir(m_dataDirectory).filePath(arguments.value(u"iconPath"_s).toString());
        const QIcon image(iconPath);
        // Constructing a QIcon reports no error for a bad path, so the result is checked here:
        // isFile() rejects a missing file or a folder, and an empty size list means no picture was
        // found in it.
        if (!QFileInfo(iconPath).isFile() || image.availableSizes().isEmpty()) {
            reply(MethodReply::error(u"ERROR_TRAY_ICON_MISSING"_s, u"The tray icon could not be read"_s));
            return;
        }
        // Created and connected once. A repeated initSystemTray only updates the existing icon; a
        // second connection would deliver each activation twice.
        if (!m_icon) {
            m_icon = std::make_unique<QSystemTrayIcon>();
            connect(m_icon.get(), &QSystemTrayIcon::activated, this, &SystemTrayPlugin::deliverActivation);
        }
        m_icon->setIcon(image);
        m_icon->setToolTip(arguments.value(u"toolTip"_s).toString());
        m_icon->show();
        reply(MethodReply::success());
    });
    addMethod(u"setContextMenu"_s, [this](const QVariantMap &arguments, const hostapi::ReplyHandler &reply) {
        auto menu = std::make_unique<QMenu>();
        for (const QVariant &entry : arguments.value(u"items"_s).toList()) {
            const QVariantMap item = entry.toMap();
            if (item.value(u"type"_s).toString() == u"separator"_s) {
                menu->addSeparator();
                continue;
            }
            const QString key = item.value(u"key"_s).toString();
            QAction *action = menu->addAction(item.value(u"label"_s).toString());
            // The key is captured by value, so each entry sends its own key after this loop and
            // its item map are gone.
            connect(action, &QAction::triggered, this, [this, key] {
                emitEvent(u"menuItemClick"_s, {{u"key"_s, key}});
            });
        }
        // Replaces the menu as a whole: the former one is deleted together with its actions and
        // their connections.
        m_menu = std::move(menu);
        reply(MethodReply::success());
    });
    addMethod(u"popUpContextMenu"_s, [this](const QVariantMap &, const hostapi::ReplyHandler &reply) {
        if (!m_menu) {
            reply(MethodReply::error(u"ERROR_NO_CONTEXT_MENU"_s, u"No context menu has been set"_s));
            return;
        }
        // popup() does not wait for a choice, so the reply goes out while the menu is open and the
        // choice follows as an event.
        m_menu->popup(QCursor::pos());
        reply(MethodReply::success());
    });
    addMethod(u"destroy"_s, [this](const QVariantMap &, const hostapi::ReplyHandler &reply) {
        // Only the icon goes; the menu stays set, and a later initSystemTray creates a new icon.
        m_icon.reset();
        reply(MethodReply::success());
    });
}

// Defined here because the header only forward-declares QMenu, and deleting m_menu needs the
// complete type.
SystemTrayPlugin::~SystemTrayPlugin() = default;

void SystemTrayPlugin::deliverActivation(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        emitEvent(u"click"_s);
        break;
    case QSystemTrayIcon::Context:
        emitEvent(u"right-click"_s);
        break;
    case QSystemTrayIcon::DoubleClick:
        emitEvent(u"double-click"_s);
        break;
    case QSystemTrayIcon::MiddleClick:
        emitEvent(u"middle-click"_s);
        break;
    case QSystemTrayIcon::Unknown:
        break;
    }
}

} // namespace host
