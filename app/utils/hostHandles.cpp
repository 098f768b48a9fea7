/*
 * Copies the host's context into a process-wide value that later callers read by reference.
 */
#include "utils/hostHandles.h"

#include "hostapi/moduleEntry.h"

namespace {
HostHandles &currentHandles() {
    static HostHandles handles;
    return handles;
}
} // namespace

HostHandles HostHandles::fromContext(const hostapi::ModuleContext &context) {
    HostHandles handles;
    // Only the pointers are copied, so the frame and the registry must outlive these handles.
    handles.frame = context.frame;
    handles.plugins = context.plugins;
    handles.dataDirectory = context.dataDirectory;
    for (const QByteArray &argument : context.arguments)
        handles.arguments << QString::fromUtf8(argument);
    return handles;
}

hostapi::HostPlugin *HostHandles::plugin(const QString &name) const {
    return plugins ? plugins->find(name) : nullptr;
}

const HostHandles &HostHandles::current() {
    return currentHandles();
}

void HostHandles::setCurrent(const HostHandles &handles) {
    // Assigns into the same object, so references from current() then show the new values.
    currentHandles() = handles;
}
