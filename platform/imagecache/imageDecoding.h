#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

// How a picture is fitted into the box it is shown in.
enum class ImageFit {
    Crop,    // fill the box, cutting off what sticks out (covers)
    Contain, // the whole picture inside the box, aspect kept (previews)
};

// One picture as a view wants to show it: the address and the box in logical pixels.
struct ImageRequest {
    QUrl url;
    QSize size;                    // logical pixels; empty means the picture's own size
    ImageFit fit = ImageFit::Crop; //
    bool circular = false;         // avatars: everything outside the inscribed circle transparent
    qreal devicePixelRatio = 1.0;

    // Identifies the decoded result in the memory cache (one URL may be shown at several sizes).
    QString cacheKey() const;
    QSize pixelSize() const;
};

namespace ImageDecoding {

// Decodes `bytes` directly at the requested pixel size (JPEG decodes scaled, which is far cheaper
// than decoding in full and scaling afterwards). Pure function: safe on any thread. Returns a null
// image when the bytes are no picture.
QImage decode(const QByteArray &bytes, const ImageRequest &request);

} // namespace ImageDecoding
