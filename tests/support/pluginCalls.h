#pragma once

#include "hostapi/hostPlugin.h"

#include <QTest>

#include <memory>
#include <optional>

// The replies a plug-in gave to one call, filled in whenever they come.
struct PluginCall {
    std::optional<hostapi::MethodReply> reply;
    int replyCount = 0;
};

inline std::shared_ptr<PluginCall> startPluginCall(hostapi::HostPlugin &plugin, const QString &method,
                                                   const QVariantMap &arguments = {}) {
    auto call = std::make_shared<PluginCall>();
    plugin.invokeMethod(method, arguments, [call](const hostapi::MethodReply &reply) {
        ++call->replyCount;
        if (!call->reply)
            call->reply = reply;
    });
    return call;
}

// Calls a host plug-in method and waits (running the event loop) up to `timeoutMs` for its
// reply; nullopt when none came.
inline std::optional<hostapi::MethodReply> callPlugin(hostapi::HostPlugin &plugin, const QString &method,
                                                      const QVariantMap &arguments = {},
                                                      int timeoutMs = 1000) {
    const auto call = startPluginCall(plugin, method, arguments);
    if (!call->reply)
        (void)QTest::qWaitFor([&] { return call->reply.has_value(); }, timeoutMs);
    return call->reply;
}
