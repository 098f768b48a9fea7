/*
 * Gives host and module one spelling for each channel name; PluginRegistry::find() compares names
 * exactly, so a name changed on one side alone is no longer found.
 */
#pragma once

#include <QString>

// Channel names of the host's plug-ins, in the order the host registers them.
namespace hostapi::pluginNames {

// WindowFrame::name() returns this value, so every implementation that keeps that override
// registers under it.
inline QString windowFrame() {
    return QStringLiteral("windowFrame");
}
inline QString connectivity() {
    return QStringLiteral("connectivity");
}
inline QString desktopDrop() {
    return QStringLiteral("desktopDrop");
}
inline QString videoThumbnail() {
    return QStringLiteral("videoThumbnail");
}
inline QString fileSelector() {
    return QStringLiteral("fileSelector");
}
inline QString windowEffect() {
    return QStringLiteral("windowEffect");
}
inline QString clipboard() {
    return QStringLiteral("clipboard");
}
inline QString permissions() {
    return QStringLiteral("permissions");
}
inline QString systemTray() {
    return QStringLiteral("systemTray");
}
inline QString chatSdk() {
    return QStringLiteral("chatSdk");
}
inline QString urlLauncher() {
    return QStringLiteral("urlLauncher");
}

} // namespace hostapi::pluginNames
