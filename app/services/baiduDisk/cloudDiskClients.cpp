/*
 * Builds cloud-disk clients that share one network access manager. For each client, make() takes
 * the endpoints from the fixed set when the constructor got one, and from the deployment settings
 * otherwise, then passes them on with the shared wire.
 */
#include "services/baiduDisk/cloudDiskClients.h"

#include "services/settings/deploymentSettings.h"
#include "utils/typeRegistry.h"

#include <QNetworkAccessManager>

CloudDiskClients::CloudDiskClients()
    : m_wire{std::make_shared<QNetworkAccessManager>(), {}} {}

CloudDiskClients::CloudDiskClients(netdisk::Endpoints endpoints, std::shared_ptr<netdisk::ApiTransport> api)
    : m_fixed(std::move(endpoints))
    , m_wire{std::make_shared<QNetworkAccessManager>(), std::move(api)} {}

CloudDiskClients::~CloudDiskClients() = default;

CloudDiskClients &CloudDiskClients::from(TypeRegistry &shared) {
    return shared.get<CloudDiskClients>();
}

netdisk::Endpoints CloudDiskClients::endpoints() {
    netdisk::Endpoints endpoints;
    if (m_fixed) {
        endpoints = *m_fixed;
    } else {
        endpoints.apiBaseUrl = DeploymentSettings::cloudDiskApiBaseUrl();
        endpoints.uploadBaseUrl = DeploymentSettings::cloudDiskUploadBaseUrl();
        endpoints.linkHosts = DeploymentSettings::cloudDiskLinkHosts();
        endpoints.extraCaCertificates = DeploymentSettings::extraCaCertificates();
    }
    // Connections opened under an earlier trust must not be reused when the CA changes.
    if (endpoints.extraCaCertificates != m_trustedExtra) {
        // The remembered list starts empty, so the first client made with extra certificates
        // clears the cache as well; an unchanged list leaves open connections in place for reuse.
        m_trustedExtra = endpoints.extraCaCertificates;
        m_wire.network->clearConnectionCache();
    }
    return endpoints;
}

std::shared_ptr<netdisk::Client> CloudDiskClients::make(const QString &accessToken) {
    // Arguments are evaluated before the client is constructed, so a changed CA has already
    // cleared the connection cache by then.
    return std::make_shared<netdisk::Client>(endpoints(), accessToken, m_wire);
}
