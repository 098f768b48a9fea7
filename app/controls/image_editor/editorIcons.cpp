/*
 * Draws each icon as plain strokes in a 24-unit square. paint sets up the scale, pen and empty
 * brush, then calls one helper that only supplies coordinates, so the helpers depend on that setup
 * and leave the painter's state alone.
 */
#include "controls/image_editor/editorIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace EditorIcons {

namespace {

// Icons are drawn on a 24 × 24 grid and scaled into their box.
void brush(QPainter &painter) {
    QPainterPath pen;
    pen.moveTo(5, 19);
    pen.lineTo(6, 15);
    pen.lineTo(16, 5);
    pen.lineTo(19, 8);
    pen.lineTo(9, 18);
    pen.closeSubpath();
    painter.drawPath(pen);
    // Runs from one long edge of the pen's body to the other, since both ends lie exactly on the
    // outline.
    painter.drawLine(QPointF(14, 7), QPointF(17, 10));
    painter.drawLine(QPointF(4, 21), QPointF(20, 21));
}

void text(QPainter &painter) {
    painter.drawRoundedRect(QRectF(3.5, 4, 17, 14), 2, 2);
    painter.drawLine(QPointF(8, 8.5), QPointF(16, 8.5));
    painter.drawLine(QPointF(12, 8.5), QPointF(12, 14.5));
    QPainterPath tail;
    // Starts and ends on the bubble's lower edge, at y = 4 + 14 = 18, so the path can stay open.
    tail.moveTo(8, 18);
    tail.lineTo(8, 21.5);
    tail.lineTo(12, 18);
    painter.drawPath(tail);
}

void rotate(QPainter &painter) {
    // Angles are in sixteenths of a degree and run counterclockwise: from twelve o'clock through
    // 270 degrees to three o'clock, leaving the gap at the upper right for the arrowhead.
    painter.drawArc(QRectF(4, 4, 16, 16), 90 * 16, 270 * 16);
    QPainterPath head;
    head.moveTo(12, 1.5);
    head.lineTo(15.5, 4);
    head.lineTo(12, 6.5);
    painter.drawPath(head);
    painter.drawRect(QRectF(9.5, 9.5, 5, 5));
}

void undo(QPainter &painter) {
    QPainterPath path;
    path.moveTo(5, 10);
    path.lineTo(15, 10);
    // Both control points sit at x = 21, which makes the bend reach x = 19.5 at its middle.
    path.cubicTo(21, 10, 21, 19, 15, 19);
    path.lineTo(9, 19);
    painter.drawPath(path);
    QPainterPath head;
    head.moveTo(9, 6);
    head.lineTo(5, 10);
    head.lineTo(9, 14);
    painter.drawPath(head);
}

void trash(QPainter &painter) {
    painter.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    painter.drawRect(QRectF(9.5, 3.5, 5, 3));
    QPainterPath bin;
    // Begins and ends at y = 6.5, the height of the lid line, which closes the top of the bin.
    bin.moveTo(6, 6.5);
    bin.lineTo(7.5, 20.5);
    bin.lineTo(16.5, 20.5);
    bin.lineTo(18, 6.5);
    painter.drawPath(bin);
    painter.drawLine(QPointF(10.5, 10), QPointF(10.5, 17));
    painter.drawLine(QPointF(13.5, 10), QPointF(13.5, 17));
}

void back(QPainter &painter) {
    QPainterPath path;
    path.moveTo(15, 4);
    path.lineTo(7, 12);
    path.lineTo(15, 20);
    painter.drawPath(path);
}

} // namespace

void paint(QPainter &painter, Icon icon, const QRectF &box, const QColor &color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side decides, and the icon is centred: a 40 × 30 box gives a side of 30, a scale
    // of 1.25 and a shift of 5 to the right. The pen scales along, from 1.8 to 2.25.
    const qreal side = qMin(box.width(), box.height());
    painter.translate(box.center() - QPointF(side / 2, side / 2));
    painter.scale(side / 24, side / 24);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Open paths would be filled too if the caller's brush were left in place.
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case Icon::brush:
        brush(painter);
        break;
    case Icon::text:
        text(painter);
        break;
    case Icon::rotate:
        rotate(painter);
        break;
    case Icon::undo:
        undo(painter);
        break;
    case Icon::trash:
        trash(painter);
        break;
    case Icon::back:
        back(painter);
        break;
    }
    painter.restore();
}

} // namespace EditorIcons
