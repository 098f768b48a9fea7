#pragma once

#include "hostapi/hostPlugin.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace hostapi {

// The plug-ins the host registered, in registration order. The host owns it and the plug-ins;
// the module only looks them up.
class PluginRegistry {
public:
    PluginRegistry() = default;
    PluginRegistry(const PluginRegistry &) = delete;
    PluginRegistry &operator=(const PluginRegistry &) = delete;

    // A second plug-in under a name already taken is refused (the first one keeps answering).
    bool registerPlugin(std::unique_ptr<HostPlugin> plugin) {
        if (!plugin || find(plugin->name()))
            return false;
        m_plugins.push_back(std::move(plugin));
        return true;
    }

    HostPlugin *find(const QString &name) const {
        for (const auto &plugin : m_plugins) {
            if (plugin->name() == name)
                return plugin.get();
        }
        return nullptr;
    }

    QStringList names() const {
        QStringList result;
        for (const auto &plugin : m_plugins)
            result << plugin->name();
        return result;
    }

    // Drops every plug-in, last registered first.
    void clear() {
        while (!m_plugins.empty())
            m_plugins.pop_back();
    }

    ~PluginRegistry() { clear(); }

private:
    std::vector<std::unique_ptr<HostPlugin>> m_plugins;
};

} // namespace hostapi
