#pragma once

#include <QString>
#include <QStringList>

namespace hostapi {
class HostPlugin;
class PluginRegistry;
class WindowFrame;
struct ModuleContext;
} // namespace hostapi

// What the host program handed the module for this run: its window, its plug-ins, the data
// folder and the command-line arguments. The module's start-up installs it as the current one;
// code far from start-up (sign-in, sign-out, the navigation frame) reaches the window here.
struct HostHandles {
    hostapi::WindowFrame *frame = nullptr;
    hostapi::PluginRegistry *plugins = nullptr;
    QString dataDirectory;
    QStringList arguments;

    static HostHandles fromContext(const hostapi::ModuleContext &context);

    // The plug-in registered under `name`, or nullptr.
    hostapi::HostPlugin *plugin(const QString &name) const;

    // The handles of the running module; all empty before start-up and after it ended.
    static const HostHandles &current();
    static void setCurrent(const HostHandles &handles);
};
