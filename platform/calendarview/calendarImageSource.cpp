/*
 * Fetches avatars through the network image cache and relays its ready signal for whatever URL the
 * cache reports, including pictures that were not requested here.
 */
#include "calendarview/calendarImageSource.h"

#include "imagecache/networkImageCache.h"

NetworkCalendarImageSource::NetworkCalendarImageSource(NetworkImageCache *cache, QObject *parent)
    : CalendarImageSource(parent)
    , m_cache(cache) {
    connect(m_cache, &NetworkImageCache::imageReady, this, &CalendarImageSource::imageReady);
}

QImage NetworkCalendarImageSource::circularImage(const QUrl &url, QSize size, qreal devicePixelRatio) {
    if (url.isEmpty())
        return {};
    return m_cache->imageOrRequest({url, size, ImageFit::Crop, true, devicePixelRatio});
}
