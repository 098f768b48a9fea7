#pragma once

#include "hostapi/methodReply.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <utility>

namespace hostapi {

// One native facility the host program offers the module, spoken to through a method channel:
// a method name and named arguments in, exactly one reply out. Replies may come later (a file
// dialog answers when the user closes it), so the caller passes a handler instead of waiting.
// Everything runs on the UI thread.
class HostPlugin {
public:
    using EventHandler = std::function<void(const QString &event, const QVariantMap &arguments)>;

    virtual ~HostPlugin() = default;

    // The channel name the module looks the plug-in up by (see pluginNames.h).
    virtual QString name() const = 0;

    // Answers `reply` exactly once, possibly before returning. Unknown methods are answered with
    // MethodReply::notImplemented().
    virtual void invokeMethod(const QString &method, const QVariantMap &arguments, ReplyHandler reply) = 0;

    // Things the plug-in reports on its own (tray clicks, dropped files) go to one handler;
    // installing another replaces it, an empty one stops the reports. The module clears the
    // handlers it installed before it shuts down.
    void setEventHandler(EventHandler handler) { m_eventHandler = std::move(handler); }
    bool hasEventHandler() const { return bool(m_eventHandler); }

protected:
    void emitEvent(const QString &event, const QVariantMap &arguments = {}) const {
        if (m_eventHandler)
            m_eventHandler(event, arguments);
    }

private:
    EventHandler m_eventHandler;
};

} // namespace hostapi
