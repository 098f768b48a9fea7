#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Soft drop shadows for the floating cards (notices, dialogs). Painted by hand so a card can
// still fade with an opacity effect, which Qt allows only one of per widget.
namespace CardPainter {

// A shadow around `card` that fades out over `spread` pixels, offset slightly downwards.
void paintShadow(QPainter &painter, const QRectF &card, qreal radius, int spread = 12, int strength = 60);
// Shadow, then the filled card.
void paintCard(QPainter &painter, const QRectF &card, qreal radius, const QColor &fill, int spread = 12,
               int strength = 60);

} // namespace CardPainter
