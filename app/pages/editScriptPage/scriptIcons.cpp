/*
 * Draws small icons into a box the caller gives, with all measures taken as shares of that box so
 * that they scale with it. Two motifs are stroked here with a common pen; the others are passed to
 * the icon set, either bare or in white on a coloured disc. Code here that changes the pen, brush
 * or render hints saves the painter first and restores it afterwards, so callers can go on with
 * their own settings.
 */
#include "pages/editScriptPage/scriptIcons.h"

#include "controls/icons/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace ScriptIcons {

namespace {
// The stroke follows the box but stays at least 1.2 wide so small icons remain visible: a 24 wide
// box gives 2.16, while a 12 wide one would give 1.08 and gets 1.2.
QPen line(const QColor &colour, const QRectF &box, qreal share = 0.09) {
    QPen pen(colour, qMax<qreal>(1.2, box.width() * share));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}
// `icon` in white on a disc of `disc`, inset by `inset` of the disc's size on every side.
void iconOnDisc(QPainter &painter, const QRectF &box, const QColor &disc, Icon icon, qreal inset) {
    // Only the disc needs these settings, so the painter is restored before the icon is drawn.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(box);
    painter.restore();
    const QMarginsF margins(box.width() * inset, box.height() * inset, box.width() * inset,
                            box.height() * inset);
    Icons::paint(painter, box.marginsRemoved(margins), icon, Qt::white, Icons::boldStroke);
}
} // namespace

void light(QPainter &painter, const QRectF &box, const QColor &colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(line(colour, box));
    painter.setBrush(Qt::NoBrush);
    // Heights are shares of the width as well, so the box should be square. In a 24 × 24 box the
    // bulb spans 2.88 to 16.32 from the top, and the two base lines lie at 18.72 and 22.08.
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
    // Both radii use the width, which keeps the sun round in a box that isn't square.
    painter.drawEllipse(QPointF(box.left() + w * 0.76, box.top() + h * 0.22), w * 0.09, w * 0.09);
    painter.restore();
}

void picture(QPainter &painter, const QRectF &box, const QColor &colour) {
    Icons::paint(painter, box, Icon::Image, colour);
}

void edit(QPainter &painter, const QRectF &box, const QColor &colour) {
    Icons::paint(painter, box, Icon::Pencil, colour);
}

void selectedMark(QPainter &painter, const QRectF &box) {
    // An inset of 0.22 leaves 56% for the tick: 11.2 in a 20 wide box.
    iconOnDisc(painter, box, QColor(0x7E, 0x91, 0xFA, 190), Icon::Check, 0.22);
}

void plus(QPainter &painter, const QRectF &box, const QColor &colour) {
    Icons::paint(painter, box, Icon::Plus, colour);
}

void remove(QPainter &painter, const QRectF &box) {
    iconOnDisc(painter, box, QColor(0, 0, 0, 170), Icon::X, 0.25);
}

} // namespace ScriptIcons
