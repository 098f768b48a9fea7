/*
 * Draws a rounded card and its shadow in plain black alpha fills; both functions save and restore
 * the painter, so the caller's pen, brush and hints survive.
 */
#include "controls/cardPainter.h"

#include <QPainter>
#include <QPainterPath>

namespace CardPainter {

void paintShadow(QPainter &painter, const QRectF &card, qreal radius, int spread, int strength) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF base = card.translated(0, spread / 4.0);
    // Stacked translucent rings approximate a gaussian falloff closely enough at these sizes.
    for (int i = spread; i >= 1; --i) {
        const qreal t = qreal(i) / spread;
        // Alpha falls with the square of the distance and reaches at least 1. With spread 12 and
        // strength 60 the ring at i = 12 gets 1 and the one at i = 1 gets 9; inner pixels darken
        // further because the larger rings overlap them.
        const int alpha = qMax(1, int(strength * (1 - t) * (1 - t) / spread * 2.2));
        painter.setBrush(QColor(0, 0, 0, alpha));
        painter.drawRoundedRect(base.adjusted(-i, -i, i, i), radius + i, radius + i);
    }
    painter.restore();
}

void paintCard(QPainter &painter, const QRectF &card, qreal radius, const QColor &fill, int spread,
               int strength) {
    paintShadow(painter, card, radius, spread, strength);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(card, radius, radius);
    painter.restore();
}

} // namespace CardPainter
