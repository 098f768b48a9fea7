/*
 * Decodes a downloaded picture, blends a watermark over its lower part and encodes the outcome as
 * PNG. The coroutine hands the bytes and the mark to a pool thread, where decoding, drawing and
 * encoding run in one go, and the size and position helpers feed the drawing step. No state is
 * shared between calls, since each task owns its own copies.
 */
#include "services/download/addImageWatermark.h"

#include "utils/console.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

using namespace Qt::StringLiterals;

// A 300 x 200 mark becomes 150 x 100. The height check prevents a division by zero and also
// catches a null image, whose size is 0 x 0.
QSize AddImageWaterMark::scaledMarkSize(QSize watermark) {
    if (watermark.height() <= 0)
        return {};
    const int width = int(std::lround(double(watermark.width()) / watermark.height() * markHeight));
    return {width, markHeight};
}

// An 800 x 600 picture with a 150 x 100 mark gives x = 325 and y = 600 - 100 - 10 = 490.
QPoint AddImageWaterMark::markPosition(QSize picture, QSize mark) {
    // C++ integer division truncates toward zero, also for a negative difference.
    return {(picture.width() - mark.width()) / 2, picture.height() - mark.height() - bottomMargin};
}

QImage AddImageWaterMark::drawWatermark(const QImage &picture, const QImage &watermark) {
    // QPainter cannot paint on an indexed image, so the picture is converted before a painter is
    // opened on it.
    QImage result = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize markSize = scaledMarkSize(watermark.size());
    // A very narrow mark can round to width 0 (1 x 300 gives 0.33, so 0); the picture then comes
    // back converted but unmarked.
    if (watermark.isNull() || markSize.isEmpty())
        return result;
    const QImage mark = watermark.scaled(markSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(markPosition(result.size(), markSize), mark);
    painter.end();
    return result;
}

namespace {

std::optional<QByteArray> watermarkedPng(const QByteArray &bytes, const QImage &watermark) {
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    // The turn must happen while reading, because the mark's position is worked out from the
    // decoded size.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;
    const QImage drawn = AddImageWaterMark::drawWatermark(picture, watermark);
    QByteArray encoded;
    QBuffer output(&encoded);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "png");
    if (!writer.write(drawn))
        return std::nullopt;
    return encoded;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> AddImageWaterMark::addImageWatermark(QByteArray bytes,
                                                                            QImage watermark) {
    // Named future: GCC 12 mishandles temporaries inside a co_await expression.
    QFuture<std::optional<QByteArray>> drawing =
        QtConcurrent::run([bytes = std::move(bytes), watermark = std::move(watermark)] {
            return watermarkedPng(bytes, watermark);
        });
    std::optional<QByteArray> result = co_await drawing;
    if (result)
        Console::line(u"添加水印成功"_s);
    co_return result;
}
