/*
 * Draws strokes one by one, as a round-capped line or as a dot, and works out the area each covers
 * so that those outside the exposed part are skipped. bounds must therefore grow along with
 * whatever paint draws.
 */
#include "provider/editor/strokePainter.h"

#include <QPainter>
#include <QPainterPath>

namespace StrokePainter {

void paint(QPainter &painter, const QList<StrokePoints> &strokes, const QColor &color, qreal width,
           const QRectF &exposed) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (const StrokePoints &stroke : strokes) {
        // An empty stroke has to be skipped here, since constFirst() below needs a point.
        if (stroke.isEmpty() || (!exposed.isNull() && !exposed.intersects(bounds(stroke, width))))
            continue;
        // A press, one move and a release make three points and still give a dot; a second move
        // makes four and gives a path.
        if (stroke.size() <= dotPointLimit) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(stroke.constFirst().position, dotRadius, dotRadius);
            continue;
        }
        QPainterPath path(stroke.constFirst().position);
        for (qsizetype i = 1; i < stroke.size(); ++i)
            path.lineTo(stroke.at(i).position);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

QRectF bounds(const StrokePoints &stroke, qreal width) {
    if (stroke.isEmpty())
        return {};
    QPointF low = stroke.constFirst().position;
    QPointF high = low;
    for (const StrokePoint &point : stroke) {
        low = {qMin(low.x(), point.position.x()), qMin(low.y(), point.position.y())};
        high = {qMax(high.x(), point.position.x()), qMax(high.y(), point.position.y())};
    }
    // Null-sized rectangles do not unite in Qt, so the corners are tracked by hand.
    const qreal margin = qMax(width / 2, dotRadius) + 1;
    // At width 5 the margin is max(2.5, 5) + 1 = 6, so the dot's radius decides, not the pen.
    return QRectF(low, high).adjusted(-margin, -margin, margin, margin);
}

} // namespace StrokePainter
