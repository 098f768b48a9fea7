/*
 * Draws a file icon straight onto a painter: a coloured sheet, a translucent white fold over its
 * corner, then a white mark for the kind. The shapes are given on a 24 by 24 grid, which paint
 * stretches over the target rectangle, so the numbers hold at any size. The painter is saved first
 * and restored last, so the caller's transform, pen and brush come back unchanged.
 */
#include "pages/transferList/transferFileIcon.h"

#include "controls/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The sheet's colour says the kind at a glance, the mark inside says it again for those who
// cannot tell the colours apart.
QColor sheetColour(TransferRows::FileKind kind) {
    switch (kind) {
    case TransferRows::FileKind::Archive:
        return QColor(0xF5, 0xA6, 0x23);
    case TransferRows::FileKind::Text:
        return QColor(0x4A, 0x90, 0xE2);
    case TransferRows::FileKind::Picture:
        return QColor::fromRgba(Theme::accent);
    case TransferRows::FileKind::Document:
        break;
    }
    return QColor(0x9B, 0x9B, 0xA5);
}
} // namespace

namespace TransferFileIcon {

void paint(QPainter &painter, const QRect &rect, TransferRows::FileKind kind) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // Dividing by 24.0 keeps the fraction: a 36-pixel rectangle gives a factor of 1.5, where
    // integer division would give 1.
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);

    // The sheet: 16 × 20 with the top right corner folded.
    QPainterPath sheet;
    sheet.moveTo(4, 2);
    sheet.lineTo(15, 2);
    sheet.lineTo(20, 7);
    sheet.lineTo(20, 22);
    sheet.lineTo(4, 22);
    sheet.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(sheetColour(kind));
    painter.drawPath(sheet);
    painter.setBrush(QColor(255, 255, 255, 110));
    painter.drawPolygon(QPolygonF{QPointF(15, 2), QPointF(20, 7), QPointF(15, 7)});

    painter.setBrush(Qt::NoBrush);
    // The pen width is in grid units too, so a line is 3 pixels wide in a 48-pixel icon.
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (kind) {
    case TransferRows::FileKind::Archive:
        for (int y = 6; y <= 14; y += 2)
            painter.drawLine(QPointF(y % 4 == 0 ? 11 : 13, y), QPointF(y % 4 == 0 ? 13 : 11, y));
        painter.drawRect(QRectF(10.5, 16, 3, 3));
        break;
    case TransferRows::FileKind::Text:
        // Lines at 11, 14 and 17; the last stops at 13 instead of 16.5, like the end of a
        // paragraph.
        for (int y = 11; y <= 18; y += 3)
            painter.drawLine(QPointF(7.5, y), QPointF(y == 17 ? 13 : 16.5, y));
        break;
    case TransferRows::FileKind::Picture:
        painter.drawPolyline(QPolygonF{QPointF(6.5, 19), QPointF(10.5, 13), QPointF(13, 16.5),
                                       QPointF(14.5, 15), QPointF(17.5, 19)});
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(15, 10.5), 1.2, 1.2);
        break;
    case TransferRows::FileKind::Document:
        break;
    }
    painter.restore();
}

} // namespace TransferFileIcon
