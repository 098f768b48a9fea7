/*
 * Decodes picture bytes in memory, then resamples them to a fixed height while fading the alpha.
 * prepareBytes deals with decoding and the error text and hands the picture to prepare, which
 * computes the source column for each target column once and reuses that table on every row.
 */
#include "services/getInfo/sellerWatermark.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

std::optional<QImage> SellerWatermark::prepareBytes(const QByteArray &bytes, QString *error) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Off by default in QImageReader; without it a photo with an orientation tag would reach
    // prepare unrotated.
    reader.setAutoTransform(true);
    const QImage decoded = reader.read();
    if (decoded.isNull()) {
        if (error)
            *error = reader.errorString();
        return std::nullopt;
    }
    return prepare(decoded);
}

QImage SellerWatermark::prepare(const QImage &upright) {
    if (upright.isNull() || upright.height() <= 0)
        return {};
    // Straight (not premultiplied) alpha, so lowering alpha leaves red, green and blue untouched.
    const QImage source = upright.convertToFormat(QImage::Format_ARGB32);
    const int sourceWidth = source.width();
    const int sourceHeight = source.height();
    // Keeps the aspect ratio: 300 x 150 gives 300 * 200 / 150 = 400 columns. The minimum of 1
    // matters for very narrow pictures: 1 x 1000 gives 0.2, which rounds to 0.
    const int width = std::max(1, int(std::lround(double(sourceWidth) * targetHeight / sourceHeight)));

    QImage result(width, targetHeight, QImage::Format_ARGB32);
    // Nearest neighbour: each target pixel takes the source pixel under its centre.
    QList<int> sourceColumn(width);
    // With 300 source columns and 400 target columns, x = 2 reads int(2.5 * 300 / 400) = 1. The
    // cap keeps the index inside the source row.
    for (int x = 0; x < width; ++x)
        sourceColumn[x] = std::min(sourceWidth - 1, int((x + 0.5) * sourceWidth / width));
    for (int y = 0; y < targetHeight; ++y) {
        const int sourceY = std::min(sourceHeight - 1, int((y + 0.5) * sourceHeight / targetHeight));
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(sourceY));
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = in[sourceColumn[x]];
            // Truncation toward zero, as an integer conversion of alpha × 0.9 does.
            const int alpha = int(qAlpha(pixel) * 0.9);
            // An opaque pixel ends with alpha 229 (229.5 cut down); a fully transparent one stays
            // at 0.
            out[x] = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), alpha);
        }
    }
    return result;
}
