/*
 * Draws the pane's symbols from lines and paths laid out on a small grid, which prepare() maps
 * onto the caller's box. The three paint functions save the painter, prepare it, draw and restore
 * it, so the caller's pen, brush and transform survive. The shape helpers set up nothing
 * themselves and count on prepare() having run. roundAvatar() stands apart: it works in device
 * pixels on a pixmap of its own.
 */
#include "pages/navigationPage/navigationIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace NavigationIcons {

namespace {
// Icons are drawn on a 24 × 24 grid and scaled into their box.
constexpr qreal grid = 24.0;

void prepare(QPainter &p, const QRectF &box, const QColor &colour) {
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / grid, box.height() / grid);
    QPen pen(colour, 1.7);
    // The round cap also shapes what drawPoint() leaves, so the calendar's days and the dot in the
    // warning triangle come out round.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

void bubble(QPainter &p, const QRectF &r) {
    QPainterPath path;
    path.addRoundedRect(r, 4, 4);
    QPainterPath tail;
    tail.moveTo(r.left() + 4, r.bottom() - 0.5);
    tail.lineTo(r.left() + 3, r.bottom() + 3.5);
    tail.lineTo(r.left() + 8.5, r.bottom() - 0.5);
    // The tail starts half a unit inside the bubble, and uniting the two paths removes the edge
    // between them, leaving one continuous outline.
    p.drawPath(path.united(tail));
}

// `head` is the centre of the head, and the rest hangs from it. At scale 1 and head (9, 8) the
// shoulders run from (2.5, 19.5) to (15.5, 19.5); the control points at y 13.5 pull the curve up
// to y 15, clear of the head's lower edge at 11.4.
void person(QPainter &p, QPointF head, qreal scale) {
    p.drawEllipse(head, 3.4 * scale, 3.4 * scale);
    QPainterPath shoulders;
    const qreal w = 6.5 * scale;
    const qreal top = head.y() + 5.5 * scale;
    shoulders.moveTo(head.x() - w, top + 6 * scale);
    shoulders.cubicTo(head.x() - w, top, head.x() + w, top, head.x() + w, top + 6 * scale);
    p.drawPath(shoulders);
}

// `size` is half the mark's width. Size 4 around (12, 12.2) gives (8, 12.2), (10.8, 15) and (16,
// 9.8).
void check(QPainter &p, QPointF centre, qreal size) {
    QPainterPath path;
    path.moveTo(centre.x() - size, centre.y());
    path.lineTo(centre.x() - size * 0.3, centre.y() + size * 0.7);
    path.lineTo(centre.x() + size, centre.y() - size * 0.6);
    p.drawPath(path);
}

void arrow(QPainter &p, qreal x, qreal from, qreal to) {
    p.drawLine(QPointF(x, from), QPointF(x, to));
    // y grows downwards, so a larger `to` means a downward arrow, and the barbs must lie back
    // towards the start. From 19 to 5 the tip is at 5 and the barbs end at 8.5.
    const qreal head = to > from ? -3.5 : 3.5;
    p.drawLine(QPointF(x, to), QPointF(x - 3.5, to + head));
    p.drawLine(QPointF(x, to), QPointF(x + 3.5, to + head));
}

// Open at the top, with its walls starting at y 14, so that an arrow or a tick can be drawn into
// the opening.
void tray(QPainter &p) {
    QPainterPath path;
    path.moveTo(4, 14);
    path.lineTo(4, 19);
    path.quadTo(4, 20, 5, 20);
    path.lineTo(19, 20);
    path.quadTo(20, 20, 20, 19);
    path.lineTo(20, 14);
    p.drawPath(path);
}
} // namespace

void paint(QPainter &painter, const QRectF &box, NavigationIcon icon, const QColor &colour) {
    QPainter &p = painter;
    p.save();
    prepare(p, box, colour);
    // There is no default case: a new NavigationIcon value draws nothing until it gets a case
    // here.
    switch (icon) {
    case NavigationIcon::Chat:
        bubble(p, QRectF(3, 4, 18, 13));
        break;
    case NavigationIcon::ChatList:
        bubble(p, QRectF(3, 4, 18, 13));
        p.drawLine(QPointF(7.5, 9), QPointF(16.5, 9));
        p.drawLine(QPointF(7.5, 12.5), QPointF(13, 12.5));
        break;
    case NavigationIcon::Contacts:
        person(p, QPointF(9, 8), 1.0);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // one runs from -60° through 240° to 180°, leaving the lower left open on the side of the
        // front person.
        p.drawArc(QRectF(13.2, 4.8, 6.6, 6.6), -60 * 16, 240 * 16);
        {
            QPainterPath right;
            right.moveTo(18, 13.5);
            right.cubicTo(20.5, 14, 21.5, 16.5, 21.5, 19.5);
            p.drawPath(right);
        }
        break;
    case NavigationIcon::Orders:
        p.drawRoundedRect(QRectF(5, 4.5, 14, 16.5), 2.5, 2.5);
        p.drawRoundedRect(QRectF(9, 3, 6, 3.5), 1.2, 1.2);
        p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
        p.drawLine(QPointF(8.5, 15), QPointF(13.5, 15));
        break;
    case NavigationIcon::InProgress:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawLine(QPointF(12, 12), QPointF(12, 7.5));
        p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
        break;
    case NavigationIcon::Completed:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        check(p, QPointF(12, 12.2), 4);
        break;
    case NavigationIcon::Ended:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawLine(QPointF(6, 18), QPointF(18, 6));
        break;
    case NavigationIcon::Works:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 14), 2.5, 2.5);
        {
            QPainterPath hills;
            hills.moveTo(4, 17);
            hills.lineTo(9.5, 11.5);
            hills.lineTo(13.5, 15.5);
            hills.lineTo(16, 13);
            hills.lineTo(20, 17);
            p.drawPath(hills);
        }
        p.drawEllipse(QPointF(15.5, 9), 1.4, 1.4);
        break;
    case NavigationIcon::Published: {
        QPainterPath plane;
        plane.moveTo(20.5, 3.5);
        plane.lineTo(3.5, 10.5);
        plane.lineTo(10.5, 13.5);
        plane.lineTo(13.5, 20.5);
        plane.closeSubpath();
        p.drawPath(plane);
        // The fold, from the notch in the outline to the nose.
        p.drawLine(QPointF(10.5, 13.5), QPointF(20.5, 3.5));
        break;
    }
    case NavigationIcon::Create:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 4, 4);
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case NavigationIcon::Drafts: {
        QPainterPath page;
        page.moveTo(14, 3.5);
        page.lineTo(6.5, 3.5);
        page.quadTo(5, 3.5, 5, 5);
        page.lineTo(5, 19);
        page.quadTo(5, 20.5, 6.5, 20.5);
        page.lineTo(17.5, 20.5);
        page.quadTo(19, 20.5, 19, 19);
        page.lineTo(19, 8.5);
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(8.5, 12.5), QPointF(15.5, 12.5));
        p.drawLine(QPointF(8.5, 16.5), QPointF(13, 16.5));
        break;
    }
    case NavigationIcon::Calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        for (const QPointF dot :
             {QPointF(8, 13.5), QPointF(12, 13.5), QPointF(16, 13.5), QPointF(8, 17), QPointF(12, 17)})
            p.drawPoint(dot);
        break;
    case NavigationIcon::Transfers:
        // The left arrow points up and the right one down, set by the order of the two y values.
        arrow(p, 8, 19, 5);
        arrow(p, 16, 5, 19);
        break;
    case NavigationIcon::Transferring:
        tray(p);
        arrow(p, 12, 3.5, 15);
        break;
    case NavigationIcon::TransferDone:
        tray(p);
        check(p, QPointF(12, 9), 4.5);
        break;
    case NavigationIcon::TransferFailed: {
        QPainterPath triangle;
        triangle.moveTo(12, 3.5);
        triangle.lineTo(21, 19.5);
        triangle.lineTo(3, 19.5);
        triangle.closeSubpath();
        p.drawPath(triangle);
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17));
        break;
    }
    case NavigationIcon::Person:
        person(p, QPointF(12, 8), 1.15);
        break;
    }
    p.restore();
}

void paintChevron(QPainter &painter, const QRectF &box, bool expanded, const QColor &colour) {
    painter.save();
    prepare(painter, box, colour);
    QPainterPath path;
    // The smaller y is higher on the screen, so an open group gets a mark pointing up and a closed
    // one a mark pointing down.
    if (expanded) {
        path.moveTo(7, 14.5);
        path.lineTo(12, 9.5);
        path.lineTo(17, 14.5);
    } else {
        path.moveTo(7, 9.5);
        path.lineTo(12, 14.5);
        path.lineTo(17, 9.5);
    }
    painter.drawPath(path);
    painter.restore();
}

void paintMore(QPainter &painter, const QRectF &box, const QColor &colour) {
    painter.save();
    prepare(painter, box, colour);
    // The dots are filled without an outline; the pen would add half its width, 0.85, to the
    // radius of 1.6.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (const qreal x : {6.0, 12.0, 18.0})
        painter.drawEllipse(QPointF(x, 12), 1.6, 1.6);
    painter.restore();
}

QPixmap roundAvatar(const QImage &picture, int size, qreal devicePixelRatio) {
    // Size 32 at a ratio of 1.5 gives 48 pixels. The lower bound of 1 keeps the pixmap from being
    // null when the size is 0.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap result(pixels, pixels);
    // A new pixmap's content is undefined, and the corners outside the circle are never painted.
    result.fill(Qt::transparent);
    if (picture.isNull())
        return result;
    // Cover the square: scale the shorter side to fit, crop the middle of the longer one.
    const QImage scaled =
        picture.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // For 48 pixels, a 200 × 100 picture is scaled to 96 × 48 and the crop starts at x 24, y 0.
    const QRect middle((scaled.width() - pixels) / 2, (scaled.height() - pixels) / 2, pixels, pixels);
    QPainter p(&result);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, pixels, pixels));
    p.setClipPath(circle);
    p.drawImage(QPoint(0, 0), scaled, middle);
    p.end();
    // Set after the painting, because a painter opened on a pixmap with a ratio counts in logical
    // pixels, while the circle and the crop above are in device pixels.
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

} // namespace NavigationIcons
