#pragma once

#include "methodTablePlugin.h"

#include <QNetworkInformation>
#include <QObject>

namespace host {

// Network connectivity from the system's network-information backend. "check" answers one of
// "wifi", "ethernet", "mobile", "bluetooth", "other" or "none"; changes arrive as the event
// "connectivityChanged" with the same text under "connectivity". Without a backend (no network
// manager on the machine) "check" answers ERROR_CONNECTIVITY_UNAVAILABLE rather than guessing.
class ConnectivityPlugin final : public QObject, public MethodTablePlugin {
    Q_OBJECT
public:
    ConnectivityPlugin();

    static QString describe(QNetworkInformation::Reachability reachability,
                            QNetworkInformation::TransportMedium medium);

private:
    void reportChange();

    QString m_lastReported;
};

} // namespace host
