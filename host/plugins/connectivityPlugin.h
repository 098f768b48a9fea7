#pragma once

#include "methodTablePlugin.h"

#include <QNetworkInformation>
#include <QObject>

namespace host {

// Network connectivity from the system's network-information backend. "check" answers one of
// "wifi", "ethernet", "mobile", "bluetooth", "other" or "none"; from the first "check" on,
// changes arrive as the event "connectivityChanged" with the same text under "connectivity".
// Without a backend (no network manager on the machine) "check" answers
// ERROR_CONNECTIVITY_UNAVAILABLE rather than guessing.
//
// The backend is loaded on the first "check", not at registration: loading it talks to the
// system's network manager, which costs start-up time nobody waits for.
class ConnectivityPlugin final : public QObject, public MethodTablePlugin {
    Q_OBJECT
public:
    ConnectivityPlugin();

    static QString describe(QNetworkInformation::Reachability reachability,
                            QNetworkInformation::TransportMedium medium);

private:
    QNetworkInformation *backend();
    void reportChange();

    bool m_backendTried = false;
    QString m_lastReported;
};

} // namespace host
