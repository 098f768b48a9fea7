/*
 * Sizes and paints a picture message from whichever of its copies are described. The box comes
 * from the first copy with usable dimensions and the picture from the first with an address, so
 * the two may come from different copies. Painting tries the image cache, then the local preview,
 * then a placeholder, and lays the upload share and the highlight on top.
 */
#include "chatkit/widgets/imageBubblePainter.h"

#include "imagecache/imagePlaceholders.h"
#include "imagecache/networkImageCache.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace chatkit {

namespace {

constexpr qreal cornerRadius = 6;

// A copy counts only if both sides are positive, which also protects boxFor from dividing by zero.
const im::ImImage *sizedCopy(const im::ImImageElem &image) {
    for (const im::ImImage *copy : {&image.thumb, &image.large, &image.original}) {
        if (copy->width > 0 && copy->height > 0)
            return copy;
    }
    return nullptr;
}

} // namespace

// Scales to fit, then clamps each side. Within 198, a 1000 by 500 picture becomes 198 by 99; one
// of 2000 by 100 scales to 198 by 10 and is raised to 48 high, so the proportions give way at the
// extremes.
QSize ImageBubblePainter::boxFor(const im::ImImageElem &image, int longestSide) {
    // Keeps the limit from falling below minSide, as clamp needs its bounds in order.
    const int limit = std::max(minSide, longestSide);
    const im::ImImage *copy = sizedCopy(image);
    // With no known size the box is 4:3, for example 198 by 148.
    if (!copy)
        return {limit, limit * 3 / 4};
    // Never enlarged beyond the picture itself, never thinner than a finger's width.
    const double scale = std::min({double(limit) / copy->width, double(limit) / copy->height, 1.0});
    const int width = std::clamp(int(std::lround(copy->width * scale)), minSide, limit);
    const int height = std::clamp(int(std::lround(copy->height * scale)), minSide, limit);
    return {width, height};
}

QUrl ImageBubblePainter::thumbnailUrl(const im::ImImageElem &image) {
    for (const im::ImImage *copy : {&image.thumb, &image.large, &image.original}) {
        if (!copy->url.isEmpty())
            return QUrl(copy->url);
    }
    return {};
}

// Falls back to the thumbnail last, so there is something to open whenever one copy has an
// address.
QUrl ImageBubblePainter::viewerUrl(const im::ImImageElem &image) {
    for (const im::ImImage *copy : {&image.large, &image.original, &image.thumb}) {
        if (!copy->url.isEmpty())
            return QUrl(copy->url);
    }
    return {};
}

QSize ImageBubblePainter::size(const im::ImMessage &message, int maxWidth, const ChatKitStyle &) const {
    return boxFor(message.imageElem, std::min(maxWidth, int(maxSide)));
}

void ImageBubblePainter::paint(QPainter &painter, const QRect &content, const im::ImMessage &message,
                               const BubbleState &state) const {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QUrl url = thumbnailUrl(message.imageElem);
    QImage image;
    if (url.isValid())
        image = m_images.imageOrRequest({url, content.size(), ImageFit::Crop, false, ratio});
    // Stays null unless the preview is used; a null source means below that the whole image fills
    // the box.
    QRectF source;
    if (image.isNull() && !state.preview.isNull()) {
        // The user's own copy, cut to the box's proportions as the cache cuts its copies.
        image = state.preview;
        // The largest area of the preview with the box's shape, centred: for a box of 198 by 99, a
        // 400 by 400 preview gives 400 by 200, starting 100 down.
        const QSizeF fitted = QSizeF(content.size()).scaled(image.size(), Qt::KeepAspectRatio);
        source = QRectF(QPointF((image.width() - fitted.width()) / 2, (image.height() - fitted.height()) / 2),
                        fitted);
    }
    if (image.isNull()) {
        const bool broken = url.isValid() && m_images.hasFailed(url);
        image = ImagePlaceholders::placeholder(broken ? PlaceholderKind::Broken : PlaceholderKind::Picture,
                                               content.size(), ratio);
    }
    QPainterPath clip;
    clip.addRoundedRect(content, cornerRadius, cornerRadius);
    // Save and restore confine the rounded clip and the white pen to this picture.
    painter.save();
    painter.setClipPath(clip);
    if (source.isNull())
        painter.drawImage(content, image);
    else
        painter.drawImage(QRectF(content), image, source);
    if (state.progress) {
        painter.fillRect(content, QColor(0, 0, 0, 110));
        painter.setPen(Qt::white);
        painter.drawText(content, Qt::AlignCenter, QString::number(*state.progress) + u'%');
    }
    painter.restore();
    if (state.highlighted) {
        painter.setPen(QPen(state.style.highlightBubble, 3));
        painter.setBrush(Qt::NoBrush);
        // Drawn after the restore, so the clip does not cut it. The inset of 1.5 is half the pen's
        // width and keeps the outline within the content.
        painter.drawRoundedRect(QRectF(content).adjusted(1.5, 1.5, -1.5, -1.5), cornerRadius, cornerRadius);
    }
}

} // namespace chatkit
