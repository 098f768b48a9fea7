/*
 * Hands out one shared image cache, built on first use with the deployment's extra CA certificates
 * added to the default TLS configuration.
 */
#include "provider/networkImages.h"

#include "services/httpsClient.h"
#include "services/settings/deploymentSettings.h"

#include "imagecache/networkImageCache.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSslConfiguration>

NetworkImageCache &NetworkImages::shared() {
    static QPointer<NetworkImageCache> cache;
    // The QPointer becomes null once the cache is deleted, so a later call builds a new one.
    if (!cache) {
        cache = new NetworkImageCache(&HttpsClient::transport(), {}, {}, QCoreApplication::instance());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(DeploymentSettings::extraCaCertificates());
        cache->setSslConfiguration(tls);
    }
    return *cache;
}
