#include "pages/editScriptPage/scriptIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace ScriptIcons {

namespace {
QPen line(const QColor &colour, const QRectF &box, qreal share = 0.09) {
    QPen pen(colour, qMax<qreal>(1.2, box.width() * share));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}
} // namespace

void light(QPainter &painter, const QRectF &box, const QColor &colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(line(colour, box));
    painter.setBrush(Qt::NoBrush);
    const qreal w = box.width();
    const QPointF centre(box.center().x(), box.top() + w * 0.4);
    painter.drawEllipse(centre, w * 0.28, w * 0.28);
    painter.drawLine(QPointF(centre.x() - w * 0.14, box.top() + w * 0.78),
                     QPointF(centre.x() + w * 0.14, box.top() + w * 0.78));
    painter.drawLine(QPointF(centre.x() - w * 0.1, box.top() + w * 0.92),
                     QPointF(centre.x() + w * 0.1, box.top() + w * 0.92));
    painter.restore();
}

void scene(QPainter &painter, const QRectF &box, const QColor &colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(line(colour, box));
    painter.setBrush(Qt::NoBrush);
    const qreal w = box.width(), h = box.height();
    QPainterPath hills;
    hills.moveTo(box.left() + w * 0.05, box.top() + h * 0.85);
    hills.lineTo(box.left() + w * 0.38, box.top() + h * 0.4);
    hills.lineTo(box.left() + w * 0.6, box.top() + h * 0.68);
    hills.lineTo(box.left() + w * 0.74, box.top() + h * 0.52);
    hills.lineTo(box.left() + w * 0.95, box.top() + h * 0.85);
    hills.closeSubpath();
    painter.drawPath(hills);
    painter.drawEllipse(QPointF(box.left() + w * 0.76, box.top() + h * 0.22), w * 0.09, w * 0.09);
    painter.restore();
}

void picture(QPainter &painter, const QRectF &box, const QColor &colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(line(colour, box, 0.05));
    painter.setBrush(Qt::NoBrush);
    const QRectF frame =
        box.adjusted(box.width() * 0.1, box.height() * 0.18, -box.width() * 0.1, -box.height() * 0.18);
    painter.drawRoundedRect(frame, 4, 4);
    scene(painter, frame.adjusted(frame.width() * 0.1, frame.height() * 0.1, -frame.width() * 0.1, 0),
          colour);
    painter.restore();
}

void edit(QPainter &painter, const QRectF &box, const QColor &colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(line(colour, box));
    const qreal w = box.width();
    const QPointF tip(box.left() + w * 0.15, box.bottom() - w * 0.15);
    const QPointF end(box.right() - w * 0.2, box.top() + w * 0.2);
    painter.drawLine(tip, end);
    painter.drawLine(QPointF(end.x() - w * 0.12, end.y() - w * 0.12),
                     QPointF(end.x() + w * 0.12, end.y() + w * 0.12));
    painter.drawLine(QPointF(box.left() + w * 0.5, box.bottom() - w * 0.1),
                     QPointF(box.right() - w * 0.1, box.bottom() - w * 0.1));
    painter.restore();
}

void selectedMark(QPainter &painter, const QRectF &box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x7E, 0x91, 0xFA, 190));
    painter.drawEllipse(box);
    QPen pen(Qt::white, qMax<qreal>(2, box.width() * 0.1));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const qreal w = box.width();
    QPainterPath tick;
    tick.moveTo(box.left() + w * 0.28, box.top() + w * 0.52);
    tick.lineTo(box.left() + w * 0.44, box.top() + w * 0.68);
    tick.lineTo(box.left() + w * 0.74, box.top() + w * 0.36);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    painter.restore();
}

void plus(QPainter &painter, const QRectF &box, const QColor &colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(line(colour, box, 0.08));
    const QPointF c = box.center();
    const qreal r = box.width() * 0.3;
    painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    painter.restore();
}

void remove(QPainter &painter, const QRectF &box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawEllipse(box);
    painter.setPen(line(Qt::white, box, 0.1));
    const QPointF c = box.center();
    const qreal r = box.width() * 0.22;
    painter.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
    painter.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
    painter.restore();
}

} // namespace ScriptIcons
