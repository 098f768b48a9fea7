#pragma once

#include "methodTablePlugin.h"

#include <QObject>
#include <QPointer>

namespace host {

class MainWindow;

// Files dragged from the desktop onto the window. Events: "dragEntered" and "dragUpdated" with
// "x"/"y" (logical pixels in the window), "dragExited", and "filesDropped" with "paths" (local
// files only) and "x"/"y". Method "setEnabled" with "enabled" switches accepting drops.
class DesktopDropPlugin final : public QObject, public MethodTablePlugin {
    Q_OBJECT
public:
    explicit DesktopDropPlugin(MainWindow *window);

private:
    QPointer<MainWindow> m_window;
};

} // namespace host
