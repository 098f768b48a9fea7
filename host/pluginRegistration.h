#pragma once

#include "hostapi/pluginRegistry.h"

#include <QString>

namespace hostapi {
class WindowFrame;
}

namespace host {

class MainWindow;

// Registers the program's plug-ins in their fixed order, the window-frame component first, and
// returns that component (owned by the registry).
hostapi::WindowFrame *registerPlugins(hostapi::PluginRegistry &registry, MainWindow *window,
                                      const QString &dataDirectory);

} // namespace host
