/*
 * Builds the TLS configuration for a URL from Qt's default one, adding the extra certificates only
 * for listed hosts. Hosts are compared in lower case, and a URL without a host never matches.
 */
#include "services/backend/serviceTrust.h"

#include "services/settings/deploymentSettings.h"

bool ServiceTrust::extraCaAppliesTo(const QUrl &url) {
    const QString host = url.host().toLower();
    return !host.isEmpty() && DeploymentSettings::extraCaHosts().contains(host);
}

QSslConfiguration ServiceTrust::configurationFor(const QUrl &url) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (extraCaAppliesTo(url))
        tls.addCaCertificates(DeploymentSettings::extraCaCertificates());
    return tls;
}
