#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QUrl>

class NetworkImageCache;

// Where the calendar gets resource avatars from; the views draw a placeholder with the name's
// first letter until a picture is at hand.
class CalendarImageSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The picture cut to a circle of `size`, if it is at hand; otherwise starts fetching it
    // (imageReady follows when it arrives) and returns a null image. Cheap: called while painting.
    virtual QImage circularImage(const QUrl &url, QSize size, qreal devicePixelRatio) = 0;

signals:
    void imageReady(const QUrl &url);
};

// Avatars through the application's network-image cache.
class NetworkCalendarImageSource : public CalendarImageSource {
    Q_OBJECT
public:
    explicit NetworkCalendarImageSource(NetworkImageCache *cache, QObject *parent = nullptr);

    QImage circularImage(const QUrl &url, QSize size, qreal devicePixelRatio) override;

private:
    NetworkImageCache *m_cache;
};
