/*
 * Paints simple pictures for views that have no real one to show, and keeps each result in a
 * static hash. placeholder() looks there first; on a miss it prepares a transparent image and
 * passes a painter to one of the two drawing functions. These work in logical pixels and take
 * their proportions from the shorter side, so the glyph keeps its shape in any box.
 */
#include "imagecache/imagePlaceholders.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kBackground(0xEE, 0xF0, 0xF5);
const QColor kGlyph(0xC5, 0xCA, 0xD6);

// A unit is a sixth of the shorter side, and offsets count from the centre. In a 120x60 box the
// unit is 10 and the hills run from x 40 to x 80.
void drawPicture(QPainter &painter, QSizeF size, bool broken) {
    painter.fillRect(QRectF(QPointF(), size), kBackground);
    const qreal unit = qMin(size.width(), size.height()) / 6.0;
    const QPointF centre(size.width() / 2, size.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGlyph);
    // Sun and two hills.
    painter.drawEllipse(centre + QPointF(unit * 0.9, -unit * 0.9), unit * 0.45, unit * 0.45);
    QPainterPath hills;
    hills.moveTo(centre + QPointF(-unit * 2, unit * 1.2));
    hills.lineTo(centre + QPointF(-unit * 0.6, -unit * 0.6));
    hills.lineTo(centre + QPointF(unit * 0.4, unit * 0.5));
    hills.lineTo(centre + QPointF(unit * 1.0, -unit * 0.1));
    hills.lineTo(centre + QPointF(unit * 2, unit * 1.2));
    hills.closeSubpath();
    painter.drawPath(hills);
    // Drawn last so that the stroke lies over the glyph. Its width stays at least 1 where a
    // quarter unit would be thinner, which is below a shorter side of 24.
    if (broken) {
        painter.setPen(QPen(QColor(0xE0, 0x6C, 0x75), qMax(1.0, unit * 0.25), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre + QPointF(-unit * 2, -unit * 1.6), centre + QPointF(unit * 2, unit * 1.6));
    }
}

void drawAvatar(QPainter &painter, QSizeF size) {
    const QRectF box(QPointF(), size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBackground.darker(104));
    painter.drawEllipse(box);
    // The shoulders are an ellipse that reaches past the bottom edge: at size 100 it spans y 68 to
    // 128. The clip trims it to the disc.
    QPainterPath clip;
    clip.addEllipse(box);
    painter.setClipPath(clip);
    painter.setBrush(Qt::white);
    const qreal d = qMin(size.width(), size.height());
    painter.drawEllipse(QPointF(size.width() / 2, d * 0.40), d * 0.18, d * 0.18);
    painter.drawEllipse(QPointF(size.width() / 2, d * 0.98), d * 0.34, d * 0.30);
}

} // namespace

QImage ImagePlaceholders::placeholder(PlaceholderKind kind, QSize size, qreal devicePixelRatio) {
    // Entries stay until the program ends, one for each distinct combination in the key.
    static QHash<QString, QImage> drawn;
    if (size.isEmpty())
        return {};
    const QString key = QString::number(int(kind)) + u':' + QString::number(size.width()) + u'x' +
                        QString::number(size.height()) + u'@' + QString::number(devicePixelRatio);
    if (auto it = drawn.constFind(key); it != drawn.constEnd())
        return *it;

    // The image has 80x80 pixels for size 40x40 at ratio 2. Setting the ratio before the painter
    // starts lets the drawing code use 40x40 coordinates.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (kind == PlaceholderKind::Avatar)
        drawAvatar(painter, QSizeF(size));
    else
        drawPicture(painter, QSizeF(size), kind == PlaceholderKind::Broken);
    // Ended before the image is copied, since copying a QImage that is being painted on makes a
    // deep copy. Now the hash and the caller share the pixels.
    painter.end();
    drawn.insert(key, image);
    return image;
}
