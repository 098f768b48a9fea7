#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

class NetworkImageCache;

// The pictures of stickers, for the panel and the history: a kit sticker is an asset of the face
// folders (found by ChatResources::faceAsset, decoded once per size and kept), a custom package's
// sticker a web address loaded through the image cache. A name that is neither has no picture.
class FaceImages {
public:
    explicit FaceImages(NetworkImageCache &images)
        : m_images(images) {}

    // Null while a web picture loads, and for a face without a picture.
    QImage image(const QString &face, QSize size, qreal devicePixelRatio) const;
    bool hasPicture(const QString &face) const;

private:
    static bool isWebAddress(const QString &face);
    NetworkImageCache &m_images;
    mutable QHash<QString, QImage> m_assets;
    // Whether a face's asset exists, asked on every paint: kept (a bounded table, as the names come
    // from messages).
    mutable QHash<QString, bool> m_exists;
};
