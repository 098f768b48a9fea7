#include "provider/common/cloudDiskPictures.h"

#include "services/baiduDisk/cloudDiskImageSource.h"

#include <algorithm>

ImageCacheLimits CloudDiskPictures::defaultLimits() {
    ImageCacheLimits limits;
    limits.concurrentLoads = 4;
    return limits;
}

CloudDiskPictures::CloudDiskPictures(std::shared_ptr<BaiduDiskManager> manager, ImageCacheLimits limits,
                                     QObject *parent)
    : QObject(parent)
    , m_cache(std::make_unique<CloudDiskImageSource>(std::move(manager)), {}, limits) {
    connect(&m_cache, &NetworkImageCache::imageReady, this, [this](const QUrl &url) { settle(url, false); });
    connect(&m_cache, &NetworkImageCache::imageFailed, this, [this](const QUrl &url) { settle(url, true); });
}

CloudDiskPictures::Picture CloudDiskPictures::picture(const QModelIndex &row, const CloudDiskFile &entry,
                                                      QSize size, qreal devicePixelRatio, ImageFit fit) {
    const ImageRequest request{CloudDiskImageSource::urlFor(entry), size, fit, false, devicePixelRatio};
    if (QImage image = m_cache.cached(request); !image.isNull())
        return {image, false};
    if (m_cache.hasFailed(request.url))
        return {{}, true};
    // The row waits before the cache is asked: a picture whose bytes are on this machine can be
    // read and decoded before imageOrRequest() returns (every worker job already done when it is
    // awaited), and its imageReady must then find the row to tell.
    QList<Asked> &asked = m_asked[request.url];
    const bool known = std::any_of(asked.cbegin(), asked.cend(), [&](const Asked &a) {
        return a.row == row && a.request.cacheKey() == request.cacheKey();
    });
    if (!known)
        asked.append({QPersistentModelIndex(row), request});
    m_cache.imageOrRequest(request);
    return {};
}

void CloudDiskPictures::settle(const QUrl &url, bool failed) {
    auto it = m_asked.find(url);
    if (it == m_asked.end())
        return;
    // imageReady comes once per decoded size: a row waiting for another size waits on.
    QList<Asked> waiting;
    QList<QPersistentModelIndex> done;
    for (const Asked &asked : std::as_const(*it)) {
        if (failed || !m_cache.cached(asked.request).isNull())
            done.append(asked.row);
        else
            waiting.append(asked);
    }
    if (waiting.isEmpty())
        m_asked.erase(it);
    else
        *it = waiting;
    for (const QPersistentModelIndex &row : std::as_const(done))
        if (row.isValid())
            emit rowChanged(row);
}
