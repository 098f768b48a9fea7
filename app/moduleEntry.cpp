// The module's two C entries, resolved by the host program (declared in hostapi/moduleEntry.h).
#include "hostapi/moduleEntry.h"
#include "main.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace {
std::unique_ptr<AppMain> &running() {
    static std::unique_ptr<AppMain> instance;
    return instance;
}
} // namespace

extern "C" Q_DECL_EXPORT bool tarnwick_module_start(int apiVersion, const hostapi::ModuleContext *context) {
    if (apiVersion != hostapi::apiVersion || !context || !context->frame || !context->plugins || running())
        return false;
    running() = std::make_unique<AppMain>(HostHandles::fromContext(*context));
    AppMain *app = running().get();
    // Start-up runs inside the host's event loop, so that a failed start can end that loop.
    QTimer::singleShot(0, app, [app] {
        QCoro::connect(app->main(), app, [](bool started) {
            if (!started)
                QCoreApplication::exit(1);
        });
    });
    return true;
}

extern "C" Q_DECL_EXPORT void tarnwick_module_stop() {
    running().reset();
}
