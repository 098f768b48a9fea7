#pragma once

#include "hostapi/hostPlugin.h"

#include <QHash>
#include <QString>

#include <functional>

namespace host {

// A plug-in whose methods are handlers in a table; names not in the table are answered as not
// implemented.
class MethodTablePlugin : public hostapi::HostPlugin {
public:
    explicit MethodTablePlugin(QString name)
        : m_name(std::move(name)) {}

    QString name() const override { return m_name; }

    void invokeMethod(const QString &method, const QVariantMap &arguments,
                      hostapi::ReplyHandler reply) override {
        const auto handler = m_methods.constFind(method);
        if (handler == m_methods.constEnd()) {
            reply(hostapi::MethodReply::notImplemented());
            return;
        }
        (*handler)(arguments, reply);
    }

protected:
    using Handler = std::function<void(const QVariantMap &arguments, const hostapi::ReplyHandler &reply)>;
    void addMethod(const QString &method, Handler handler) { m_methods.insert(method, std::move(handler)); }

private:
    QString m_name;
    QHash<QString, Handler> m_methods;
};

} // namespace host
