/*
 * Forwards the main window's drag and drop signals as plug-in events, and lets the module switch
 * drop acceptance on that window. The connections use this plug-in as their context, so they end
 * when either object is destroyed.
 */
#include "desktopDropPlugin.h"

#include "hostapi/pluginNames.h"
#include "mainWindow.h"

using namespace Qt::Literals::StringLiterals;

namespace host {

namespace {
QVariantMap at(const QPoint &position) {
    return {{u"x"_s, position.x()}, {u"y"_s, position.y()}};
}
} // namespace

DesktopDropPlugin::DesktopDropPlugin(MainWindow *window)
    : MethodTablePlugin(hostapi::pluginNames::desktopDrop())
    , m_window(window) {
    connect(window, &MainWindow::dragEntered, this,
            [this](const QPoint &position) { emitEvent(u"dragEntered"_s, at(position)); });
    connect(window, &MainWindow::dragMoved, this,
            [this](const QPoint &position) { emitEvent(u"dragUpdated"_s, at(position)); });
    connect(window, &MainWindow::dragLeft, this, [this] { emitEvent(u"dragExited"_s); });
    connect(window, &MainWindow::filesDropped, this,
            [this](const QStringList &paths, const QPoint &position) {
                // Starts from the same x/y map as the drag events, then adds the paths.
                QVariantMap arguments = at(position);
                arguments.insert(u"paths"_s, paths);
                emitEvent(u"filesDropped"_s, arguments);
            });

    addMethod(u"setEnabled"_s, [this](const QVariantMap &arguments, const hostapi::ReplyHandler &reply) {
        // The QPointer turns null once the window is destroyed, so a late call gets an error
        // instead of using a dangling pointer.
        if (!m_window) {
            reply(hostapi::MethodReply::error(u"ERROR_NO_WINDOW"_s, u"The window is gone"_s));
            return;
        }
        // A call without "enabled" counts as true.
        m_window->setDropsEnabled(arguments.value(u"enabled"_s, true).toBool());
        reply(hostapi::MethodReply::success());
    });
}

} // namespace host
