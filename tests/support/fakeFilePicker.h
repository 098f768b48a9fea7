#pragma once

#include "hostapi/hostPlugin.h"
#include "hostapi/pluginNames.h"

#include <QString>
#include <QStringList>

// The host's file picker, answering "openFiles" with the files a user would have picked (none:
// cancelled), or failing with `failure`; every method asked is kept.
class FakeFilePicker : public hostapi::HostPlugin {
public:
    QStringList picked;
    QString failure;
    QStringList asked;
    QString name() const override { return hostapi::pluginNames::fileSelector(); }
    void invokeMethod(const QString &method, const QVariantMap &, hostapi::ReplyHandler reply) override {
        asked << method;
        if (method != QStringLiteral("openFiles"))
            return reply(hostapi::MethodReply::notImplemented());
        if (!failure.isEmpty())
            return reply(hostapi::MethodReply::error(QStringLiteral("picker"), failure));
        reply(picked.isEmpty() ? hostapi::MethodReply::success() : hostapi::MethodReply::success(picked));
    }
};
