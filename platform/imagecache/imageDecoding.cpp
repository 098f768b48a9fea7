/*
 * Turns encoded bytes into an image that fits a request's box in device pixels. decode() lets the
 * reader scale while decoding when the size is known and the picture is not turned sideways;
 * otherwise it decodes in full and calls fitDecoded(). Both ways use the same size helpers. The
 * circular cut and the pixel ratio follow at the end, in that order.
 */
#include "imagecache/imageDecoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// A 40 by 40 circular crop at ratio 2 gives "40x40@2co", a space and the URL. Any new field that
// changes the pixels must be added, or different results would share one cache entry.
QString ImageRequest::cacheKey() const {
    return QString::number(size.width()) + u'x' + QString::number(size.height()) + u'@' +
           QString::number(devicePixelRatio) + (fit == ImageFit::Crop ? u'c' : u'f') +
           (circular ? u'o' : u'r') + u' ' + url.toString(QUrl::FullyEncoded);
}

// A side of 33 at ratio 1.25 is 41.25 and becomes 41; a side that rounds to 0 becomes 1. An empty
// box stays empty, which decode() takes as the picture's own size.
QSize ImageRequest::pixelSize() const {
    if (size.isEmpty())
        return {};
    return QSize(qMax(1, qRound(size.width() * devicePixelRatio)),
                 qMax(1, qRound(size.height() * devicePixelRatio)));
}

namespace {

// The 270 degree turn and the mirrored quarter turns contain the Rotate90 bit too, so one test
// finds them all.
bool swapsAxes(QImageIOHandler::Transformations transformation) {
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

// The larger factor wins: 400x200 for a 100x100 box gives max(0.25, 0.5) and so 200x100. Rounding
// up and qMax keep the result from falling a pixel short of the box.
QSize scaledToCover(QSize source, QSize box) {
    const qreal factor = qMax(qreal(box.width()) / source.width(), qreal(box.height()) / source.height());
    return QSize(qMax(box.width(), int(std::ceil(source.width() * factor))),
                 qMax(box.height(), int(std::ceil(source.height() * factor))));
}

// Very flat pictures need the minimum: 1000x2 in 100x100 scales to 100x0, which would be an empty
// image, and is raised to 100x1.
QSize scaledToContain(QSize source, QSize box) {
    return source.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QRect centred(QSize inner, QSize outer) {
    return QRect(QPoint((outer.width() - inner.width()) / 2, (outer.height() - inner.height()) / 2), inner);
}

// Fallback for handlers that cannot scale while decoding, and for rotated pictures where the
// reader's own size is the size before rotation.
QImage fitDecoded(const QImage &full, QSize box, ImageFit fit) {
    if (fit == ImageFit::Contain)
        return full.scaled(scaledToContain(full.size(), box), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    const QImage covered =
        full.scaled(scaledToCover(full.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The scaled picture is at least as large as the box on both sides, so the middle cut never
    // reaches past its edge.
    return covered.copy(centred(box, covered.size()));
}

// Works in plain pixels, so the input must still have pixel ratio 1. An image that is not square
// gets an ellipse.
QImage circularCut(const QImage &square) {
    QImage result(square.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(QPointF(0, 0), QSizeF(square.size())));
    painter.setClipPath(circle);
    painter.drawImage(0, 0, square);
    return result;
}

} // namespace

QImage ImageDecoding::decode(const QByteArray &bytes, const ImageRequest &request) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    const QSize box = request.pixelSize();

    QImage image;
    if (box.isEmpty()) {
        image = reader.read();
    } else if (!source.isValid() || swapsAxes(reader.transformation())) {
        image = reader.read();
        if (!image.isNull())
            image = fitDecoded(image, box, request.fit);
    } else if (request.fit == ImageFit::Contain) {
        reader.setScaledSize(scaledToContain(source, box));
        image = reader.read();
    } else {
        // The clip is given in coordinates after scaling. For 400x200 in 100x100 the scaled size
        // is 200x100 and the clip starts at x 50, so only the middle 100 columns are returned.
        const QSize covered = scaledToCover(source, box);
        reader.setScaledSize(covered);
        reader.setScaledClipRect(centred(box, covered));
        image = reader.read();
    }
    if (image.isNull())
        return {};

    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (request.circular)
        image = circularCut(image);
    // Set last: circularCut() returns a new image with ratio 1, and would draw an input of ratio 2
    // at half size.
    image.setDevicePixelRatio(request.devicePixelRatio);
    return image;
}
