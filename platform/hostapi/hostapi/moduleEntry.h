#pragma once

#include "hostapi/pluginRegistry.h"
#include "hostapi/windowFrame.h"

#include <QByteArrayList>
#include <QString>

// How the host program starts the application module. The host resolves two C symbols in
// data/app.so: the start function, called once after the window and the plug-ins exist, and the
// stop function, called before the window goes away so the module frees what it created while
// the host's objects still live.
namespace hostapi {

// Raised whenever a declaration in this folder changes incompatibly.
inline constexpr int apiVersion = 1;

struct ModuleContext {
    // The program's command-line arguments without the program name, UTF-8.
    QByteArrayList arguments;
    // The "data" folder next to the program (module, assets).
    QString dataDirectory;
    WindowFrame *frame = nullptr;
    PluginRegistry *plugins = nullptr;
};

// False when the module cannot run (wrong interface version, missing frame); the host then ends
// with status 1. The context outlives the call until the stop function has run.
using ModuleStartFunction = bool (*)(int apiVersion, const ModuleContext *context);
using ModuleStopFunction = void (*)();

inline constexpr char moduleStartSymbol[] = "tarnwick_module_start";
inline constexpr char moduleStopSymbol[] = "tarnwick_module_stop";

} // namespace hostapi
