#pragma once

#include "services/backend/backendTransport.h"

#include <QList>
#include <QPointer>
#include <QSslCertificate>

// The real wire: one QNetworkAccessManager for the process's backend traffic.
//   - 5 s to connect (TCP and TLS), 5 s of silence while sending or receiving;
//   - TLS verified per request (ServiceTrust): the extra CA only for the configured hosts;
//   - redirects followed at most 5 times and only within the origin (scheme, host, port) of
//     the request, so "Authorization" and the signature never travel to another host;
//   - failures reported by kind, with a detail that carries no URL query.
class NetworkTransport : public BackendTransport {
public:
    static constexpr int connectTimeoutMs = 5000;
    static constexpr int receiveTimeoutMs = 5000;
    static constexpr int maxRedirects = 5;

    NetworkTransport();
    ~NetworkTransport() override;

    QCoro::Task<TransportReply> send(TransportRequest request) override;
    QNetworkAccessManager *networkManager() override;

    // Connections opened under an earlier trust must not be reused when the CA changes.
    void forgetConnectionsIfTrustChanged();

private:
    QPointer<QNetworkAccessManager> m_manager;
    QList<QSslCertificate> m_trustedExtra;
};
