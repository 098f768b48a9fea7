/*
 * Turns a sticker's face string into a picture: web addresses go to the network image cache, other
 * names are resolved to an asset file and decoded here. hasPicture() and image() branch on the
 * same test but keep separate tables, one of existence answers and one of decoded pictures.
 */
#include "pages/chat/faceImages.h"

#include "controls/assets.h"
#include "imagecache/networkImageCache.h"
#include "provider/chat/chatResources.h"

#include <QFileInfo>
#include <QImageReader>

using namespace Qt::StringLiterals;

bool FaceImages::isWebAddress(const QString &face) {
    return face.startsWith(u"https://"_s) || face.startsWith(u"http://"_s);
}

bool FaceImages::hasPicture(const QString &face) const {
    if (isWebAddress(face))
        return true;
    constexpr qsizetype maxKnown = 512;
    if (const auto known = m_exists.constFind(face); known != m_exists.cend())
        return *known;
    const std::optional<QString> asset = ChatResources::faceAsset(face);
    const bool exists = asset && QFileInfo::exists(Assets::path(*asset));
    // A full table is emptied, not trimmed: the 513th name starts it again at one entry, and
    // dropped names cost a new file check.
    if (m_exists.size() >= maxKnown)
        m_exists.clear();
    m_exists.insert(face, exists);
    return exists;
}

QImage FaceImages::image(const QString &face, QSize size, qreal devicePixelRatio) const {
    if (isWebAddress(face))
        return m_images.imageOrRequest({QUrl(face), size, ImageFit::Contain, false, devicePixelRatio});
    const std::optional<QString> asset = ChatResources::faceAsset(face);
    if (!asset)
        return {};
    // The key uses device pixels, so 40 × 40 at ratio 1.5 is stored under "@60x60".
    const QSize pixels = size * devicePixelRatio;
    const QString key =
        *asset + u'@' + QString::number(pixels.width()) + u'x' + QString::number(pixels.height());
    auto found = m_assets.find(key);
    if (found == m_assets.end()) {
        QImageReader reader(Assets::path(*asset));
        // The scaled size must be set before read(). A 200 × 100 picture asked for at 60 × 60
        // decodes to 60 × 30.
        reader.setScaledSize(reader.size().scaled(pixels, Qt::KeepAspectRatio));
        QImage decoded = reader.read();
        // Only pictures that exist are kept, so names from messages cannot grow the table.
        if (decoded.isNull())
            return {};
        decoded.setDevicePixelRatio(devicePixelRatio);
        found = m_assets.insert(key, decoded);
    }
    return *found;
}
