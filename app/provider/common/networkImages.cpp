/*
 * Builds the shared picture cache on the first call and returns that instance for as long as it
 * lives.
 */
#include "provider/common/networkImages.h"

#include "services/backend/backendClient.h"
#include "services/backend/serviceTrust.h"

#include "imagecache/networkImageCache.h"
#include "imagecache/networkImageSource.h"

#include <QCoreApplication>
#include <QPointer>

NetworkImageCache &NetworkImages::shared() {
    // Turns null when the application object deletes the cache, so no dangling pointer is left
    // behind.
    static QPointer<NetworkImageCache> cache;
    if (!cache) {
        const ImageCacheLimits limits;
        auto source = std::make_unique<NetworkImageSource>(BackendClient::shared().networkManager(),
                                                           limits.maxDownloadBytes, limits.transferTimeoutMs);
        // Must come before the source is moved into the cache.
        source->setSslConfigurationFor(&ServiceTrust::configurationFor);
        cache = new NetworkImageCache(std::move(source), {}, limits, QCoreApplication::instance());
    }
    return *cache;
}
