/*
 * Reduces the system's reachability and transport medium to one word, which is returned on request
 * and sent as an event when it changes. The first check goes through backend(), which loads the
 * backend and connects both change signals to reportChange(). From then on m_lastReported holds
 * the word that later changes are compared with.
 */
#include "connectivityPlugin.h"

#include "hostapi/pluginNames.h"

using namespace Qt::Literals::StringLiterals;

namespace host {

ConnectivityPlugin::ConnectivityPlugin()
    : MethodTablePlugin(hostapi::pluginNames::connectivity()) {
    addMethod(u"check"_s, [this](const QVariantMap &, const hostapi::ReplyHandler &reply) {
        const QNetworkInformation *information = backend();
        if (!information) {
            reply(hostapi::MethodReply::error(u"ERROR_CONNECTIVITY_UNAVAILABLE"_s,
                                              u"Network information is not available"_s));
            return;
        }
        reply(hostapi::MethodReply::success(
            describe(information->reachability(), information->transportMedium())));
    });
}

QNetworkInformation *ConnectivityPlugin::backend() {
    if (!m_backendTried) {
        // Set before the load, so a failed attempt is not repeated; later checks simply get what
        // instance() returns.
        m_backendTried = true;
        if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
            QNetworkInformation *information = QNetworkInformation::instance();
            connect(information, &QNetworkInformation::reachabilityChanged, this,
                    &ConnectivityPlugin::reportChange);
            connect(information, &QNetworkInformation::transportMediumChanged, this,
                    &ConnectivityPlugin::reportChange);
            // The starting point for reportChange(): without it the first signal would be sent as
            // a change even if the word were still the same.
            m_lastReported = describe(information->reachability(), information->transportMedium());
        }
    }
    return QNetworkInformation::instance();
}

QString ConnectivityPlugin::describe(QNetworkInformation::Reachability reachability,
                                     QNetworkInformation::TransportMedium medium) {
    using Reachability = QNetworkInformation::Reachability;
    using Medium = QNetworkInformation::TransportMedium;
    // Tested before the medium, so a disconnected machine gives "none" even if the medium still
    // reads Ethernet. Every other reachability value, Unknown included, is described by its
    // medium.
    if (reachability == Reachability::Disconnected)
        return u"none"_s;
    switch (medium) {
    case Medium::Ethernet:
        return u"ethernet"_s;
    case Medium::WiFi:
        return u"wifi"_s;
    case Medium::Cellular:
        return u"mobile"_s;
    case Medium::Bluetooth:
        return u"bluetooth"_s;
    case Medium::Unknown:
        break;
    }
    return u"other"_s;
}

void ConnectivityPlugin::reportChange() {
    const QNetworkInformation *information = QNetworkInformation::instance();
    if (!information)
        return;
    const QString now = describe(information->reachability(), information->transportMedium());
    // Reachability and medium often change together; report the combined state once.
    if (now == m_lastReported)
        return;
    // When WiFi drops, the first signal that yields "none" differs from "wifi" and gets here; a
    // second signal that yields "none" again has already returned above.
    m_lastReported = now;
    emitEvent(u"connectivityChanged"_s, {{u"connectivity"_s, now}});
}

} // namespace host
