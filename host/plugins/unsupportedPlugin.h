#pragma once

#include "hostapi/hostPlugin.h"

namespace host {

// Holds a plug-in's place in the registration order on a platform that lacks the facility
// (acrylic backdrop, video thumbnails, permission prompts): every call is answered with an error
// the module can tell apart from a failure of a real facility.
class UnsupportedPlugin final : public hostapi::HostPlugin {
public:
    explicit UnsupportedPlugin(QString name)
        : m_name(std::move(name)) {}

    QString name() const override { return m_name; }

    void invokeMethod(const QString &, const QVariantMap &, hostapi::ReplyHandler reply) override {
        reply(hostapi::MethodReply::error(QStringLiteral("ERROR_UNSUPPORTED_PLATFORM"),
                                          QStringLiteral("Not supported on this platform")));
    }

private:
    QString m_name;
};

} // namespace host
