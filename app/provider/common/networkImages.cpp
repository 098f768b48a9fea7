#include "provider/common/networkImages.h"

#include "services/backend/backendClient.h"
#include "services/backend/serviceTrust.h"

#include "imagecache/networkImageCache.h"

#include <QCoreApplication>
#include <QPointer>

NetworkImageCache &NetworkImages::shared() {
    static QPointer<NetworkImageCache> cache;
    if (!cache) {
        cache = new NetworkImageCache(BackendClient::shared().networkManager(), {}, {},
                                      QCoreApplication::instance());
        cache->setSslConfigurationFor(&ServiceTrust::configurationFor);
    }
    return *cache;
}
