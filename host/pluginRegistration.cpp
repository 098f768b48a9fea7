/*
 * Builds the plug-ins and moves each one into the registry, which owns them from then on. The
 * window-frame component is shared: the tray plug-in gets a raw pointer to it and the caller gets
 * the same pointer back, so both rely on the registry keeping that component alive.
 */
#include "pluginRegistration.h"

#include "hostapi/pluginNames.h"
#include "mainWindow.h"
#include "plugins/clipboardPlugin.h"
#include "plugins/connectivityPlugin.h"
#include "plugins/desktopDropPlugin.h"
#include "plugins/fileSelectorPlugin.h"
#include "plugins/systemTrayPlugin.h"
#include "plugins/unsupportedPlugin.h"
#include "plugins/urlLauncherPlugin.h"
#include "windowFrameComponent.h"

namespace host {

hostapi::WindowFrame *registerPlugins(hostapi::PluginRegistry &registry, MainWindow *window,
                                      const QString &dataDirectory) {
    namespace names = hostapi::pluginNames;
    auto frameComponent = std::make_unique<WindowFrameComponent>(window);
    // Taken before the move below, which leaves frameComponent null.
    hostapi::WindowFrame *frame = frameComponent.get();
    registry.registerPlugin(std::move(frameComponent));
    registry.registerPlugin(std::make_unique<ConnectivityPlugin>());
    registry.registerPlugin(std::make_unique<DesktopDropPlugin>(window));
    registry.registerPlugin(std::make_unique<UnsupportedPlugin>(names::videoThumbnail()));
    registry.registerPlugin(std::make_unique<FileSelectorPlugin>(window));
    // No translucent backdrop outside Windows 11; the module keeps its solid dark background.
    registry.registerPlugin(std::make_unique<UnsupportedPlugin>(names::windowEffect()));
    registry.registerPlugin(std::make_unique<ClipboardPlugin>());
    registry.registerPlugin(std::make_unique<UnsupportedPlugin>(names::permissions()));
    // The tray plug-in stores this raw pointer and calls through it without a null check, so the
    // frame component has to exist for as long as tray calls can arrive.
    registry.registerPlugin(std::make_unique<SystemTrayPlugin>(frame, dataDirectory));
    // The chat client is linked into the module itself; this slot keeps the registration order.
    registry.registerPlugin(std::make_unique<UnsupportedPlugin>(names::chatSdk()));
    registry.registerPlugin(std::make_unique<UrlLauncherPlugin>());
    return frame;
}

} // namespace host
