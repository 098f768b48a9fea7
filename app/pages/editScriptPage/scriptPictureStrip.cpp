/*
 * Lays out thumbnails in one row with an add tile at the end, and turns mouse input into requests
 * to add, remove or move a picture. The strip doesn't change its own list: it emits a signal, and
 * the owner answers with setPictures. Painting and hit testing share the same rectangle helpers,
 * so what is drawn is also what is clicked. A press, its moves and the release share m_pressed,
 * m_dragging and the two positions, and the release clears the drag before it emits.
 */
#include "pages/editScriptPage/scriptPictureStrip.h"

#include "controls/theme.h"
#include "pages/editScriptPage/scriptIcons.h"

#include "imagecache/imagePlaceholders.h"
#include "imagecache/networkImageCache.h"

#include <QApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ScriptPictureStrip::ScriptPictureStrip(NetworkImageCache &images, QWidget *parent)
    : QWidget(parent)
    , m_images(images) {
    setObjectName(QStringLiteral("scriptPictureStrip"));
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // Painting asks the cache for pictures it may not have yet; when one arrives, the repaint asks
    // again and finds it.
    connect(&images, &NetworkImageCache::imageReady, this, [this] { update(); });
}

void ScriptPictureStrip::setPictures(const QList<UrlFilePatch> &pictures) {
    m_pictures = pictures;
    // The preferred width depends on the number of pictures, so the layout has to ask for it
    // again.
    updateGeometry();
    update();
}

QRect ScriptPictureStrip::thumbnailRect(int position) const {
    return {position * (side + gap), 0, side, side};
}

QRect ScriptPictureStrip::removeRect(int position) const {
    const QRect thumb = thumbnailRect(position);
    return {thumb.right() - removeSide - 3, thumb.top() + 3, removeSide, removeSide};
}

// An empty strip offers a full-size tile. Otherwise a narrower one starts half a gap after the
// last thumbnail.
QRect ScriptPictureStrip::addRect() const {
    if (m_pictures.isEmpty())
        return {0, 0, side, side};
    return {int(m_pictures.size()) * (side + gap) - gap / 2, 0, addTileWidth, side};
}

QSize ScriptPictureStrip::sizeHint() const {
    // QRect::right() is the last column inside the rectangle, hence the 1 to get a width.
    return {addRect().right() + 1, side};
}

QSize ScriptPictureStrip::minimumSizeHint() const {
    return sizeHint();
}

// A local file takes precedence over the address and is decoded once, then served from m_decoded
// on later paints. Without a file, the picture comes from the network cache, with a placeholder
// while it loads or after it has failed.
QImage ScriptPictureStrip::thumbnail(const UrlFilePatch &picture) {
    const qreal ratio = devicePixelRatioF();
    if (!picture.file.isEmpty()) {
        auto found = m_decoded.constFind(picture.file);
        if (found != m_decoded.constEnd())
            return *found;
        QImageReader reader(picture.file);
        reader.setAutoTransform(true);
        const QSize source = reader.size();
        const int pixels = int(side * ratio);
        // Scales while decoding, so a large photo isn't held at full size. With 100 pixels wanted,
        // 4000 × 3000 is read as 133 × 100, and the cut below starts at x = 16 to keep the middle.
        if (source.isValid())
            reader.setScaledSize(source.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding));
        QImage image = reader.read();
        if (!image.isNull()) {
            image = image.copy(
                QRect((image.width() - pixels) / 2, (image.height() - pixels) / 2, pixels, pixels));
            // The image holds device pixels; the ratio makes it draw at `side` logical pixels.
            image.setDevicePixelRatio(ratio);
        }
        m_decoded.insert(picture.file, image);
        if (!image.isNull())
            return image;
    }
    if (picture.url.isEmpty())
        return ImagePlaceholders::placeholder(PlaceholderKind::Broken, {side, side}, ratio);
    const QUrl url(picture.url);
    QImage image = m_images.imageOrRequest({url, {side, side}, ImageFit::Crop, false, ratio});
    if (image.isNull())
        image = ImagePlaceholders::placeholder(m_images.hasFailed(url) ? PlaceholderKind::Broken
                                                                       : PlaceholderKind::Picture,
                                               {side, side}, ratio);
    return image;
}

// Needs at least one picture. A gap counts to the picture on its left, and a drop beyond either
// end is clamped to the first or last position.
int ScriptPictureStrip::positionAt(int x) const {
    return qBound(0, x / (side + gap), int(m_pictures.size()) - 1);
}

void ScriptPictureStrip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int position = 0; position < m_pictures.size(); ++position) {
        // The dragged picture leaves a hole here and is drawn last, above the others and the add
        // tile.
        if (m_dragging && position == m_pressed)
            continue;
        const QRect thumb = thumbnailRect(position);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(thumb), 6, 6);
        painter.save();
        painter.setClipPath(shape);
        painter.drawImage(thumb.topLeft(), thumbnail(m_pictures.at(position)));
        painter.restore();
        ScriptIcons::remove(painter, removeRect(position));
    }
    const QRect add = addRect();
    if (!m_pictures.isEmpty()) {
        QLinearGradient fade(add.topLeft(), add.topRight());
        fade.setColorAt(0, QColor(0x2C, 0x2C, 0x2E, 0));
        fade.setColorAt(0.5, QColor(0x2C, 0x2C, 0x2E, 230));
        painter.fillRect(add, fade);
    } else {
        painter.setPen(QPen(QColor(255, 255, 255, 60), 1, Qt::DashLine));
        painter.setBrush(QColor(255, 255, 255, 12));
        painter.drawRoundedRect(QRectF(add).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    ScriptIcons::plus(painter, QRectF(add.center() - QPointF(14, 14), QSizeF(28, 28)),
                      QColor::fromRgba(Theme::text));
    if (m_dragging && m_pressed >= 0 && m_pressed < m_pictures.size()) {
        QRect moving = thumbnailRect(m_pressed);
        // Follows the mouse sideways only, by the distance moved since the press.
        moving.moveLeft(moving.left() + m_dragPos.x() - m_pressPos.x());
        painter.setOpacity(0.85);
        painter.drawImage(moving.topLeft(), thumbnail(m_pictures.at(m_pressed)));
    }
}

void ScriptPictureStrip::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    m_pressed = -1;
    m_dragging = false;
    for (int position = 0; position < m_pictures.size(); ++position) {
        // A press on the cross doesn't pick the picture up, so it can't begin a drag.
        if (thumbnailRect(position).contains(pos) && !removeRect(position).contains(pos))
            m_pressed = position;
    }
    m_pressPos = m_dragPos = pos;
}

void ScriptPictureStrip::mouseMoveEvent(QMouseEvent *event) {
    if (m_pressed < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    m_dragPos = event->position().toPoint();
    // Small movements within the platform's drag distance still count as a click. Once begun, a
    // drag goes on even if the mouse returns to its start.
    if (!m_dragging && (m_dragPos - m_pressPos).manhattanLength() > QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging)
        update();
}

void ScriptPictureStrip::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // Copied and reset before any signal goes out, because a receiver may call setPictures and
    // repaint at once.
    const int pressed = m_pressed;
    const bool dragged = m_dragging;
    m_pressed = -1;
    m_dragging = false;
    update();
    if (dragged && pressed >= 0) {
        const int target = positionAt(pos.x());
        if (target != pressed)
            emit moveRequested(pressed, target);
        // A finished drag ends here even when nothing moved, so a drop over a cross or the add
        // tile doesn't trigger it.
        return;
    }
    for (int position = 0; position < m_pictures.size(); ++position) {
        if (removeRect(position).contains(pos)) {
            emit removeRequested(position);
            // Returns right after emitting, as the receiver may have replaced the list this loop
            // runs over.
            return;
        }
    }
    // Both the press and the release must be on the tile, so sliding onto it from elsewhere adds
    // nothing.
    if (addRect().contains(pos) && addRect().contains(m_pressPos))
        emit addRequested();
}
