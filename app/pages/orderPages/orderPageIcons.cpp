/*
 * Turns small drawing functions into icons. Each public function hands a colour and a lambda to
 * make, which wraps them in an engine; whenever Qt needs the icon, the engine sets up scale and
 * pen and then runs the lambda. Drawings therefore use fixed 24-unit coordinates and should leave
 * colour and size to the engine.
 */
#include "pages/orderPages/orderPageIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

// Draws on a 24×24 canvas scaled to whatever size the icon is asked for.
class LineIconEngine : public QIconEngine {
public:
    using Draw = std::function<void(QPainter &)>;
    LineIconEngine(QColor colour, Draw draw)
        : m_colour(colour)
        , m_draw(std::move(draw)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        // The painter may belong to a caller, so its transform, pen and brush are put back
        // afterwards.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 24.0, rect.height() / 24.0);
        QColor colour = m_colour;
        if (mode == QIcon::Disabled)
            colour.setAlphaF(0.35);
        // The width is in canvas units and scales with the icon: 1.8 becomes 3.6 pixels at a size
        // of 48.
        QPen pen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        m_draw(*painter);
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap has undefined contents, so it must be cleared before the lines are drawn
        // over it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
    // Copies of a QIcon can need an engine of their own; the clone carries the same colour and
    // drawing.
    QIconEngine *clone() const override { return new LineIconEngine(m_colour, m_draw); }

private:
    QColor m_colour;
    Draw m_draw;
};

// The QIcon takes ownership of the engine, so nothing else may delete it.
QIcon make(const QColor &colour, LineIconEngine::Draw draw) {
    return QIcon(new LineIconEngine(colour, std::move(draw)));
}

// Bars sit at y 6, 12 and 18, starting at x 4. Ascending reads the widths backwards, so they end
// at 9, 12 and 15, clear of the arrow's shaft at 18.
void sortBars(QPainter &p, bool descending) {
    const qreal widths[] = {11, 8, 5};
    for (int i = 0; i < 3; ++i) {
        const qreal y = 6 + i * 6;
        const qreal w = descending ? widths[i] : widths[2 - i];
        p.drawLine(QPointF(4, y), QPointF(4 + w, y));
    }
    // The arrow beside the bars points the way the values go.
    p.drawLine(QPointF(18, 5), QPointF(18, 19));
    if (descending) {
        p.drawLine(QPointF(15, 16), QPointF(18, 19));
        p.drawLine(QPointF(21, 16), QPointF(18, 19));
    } else {
        p.drawLine(QPointF(15, 8), QPointF(18, 5));
        p.drawLine(QPointF(21, 8), QPointF(18, 5));
    }
}

} // namespace

QIcon OrderPageIcons::search(const QColor &colour) {
    return make(colour, [](QPainter &p) {
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        // The circle's rim crosses the diagonal at about 14.7, so a handle starting at 15 looks
        // attached to it.
        p.drawLine(QPointF(15, 15), QPointF(20, 20));
    });
}

QIcon OrderPageIcons::sortDescending(const QColor &colour) {
    return make(colour, [](QPainter &p) { sortBars(p, true); });
}

QIcon OrderPageIcons::sortAscending(const QColor &colour) {
    return make(colour, [](QPainter &p) { sortBars(p, false); });
}

QIcon OrderPageIcons::cleanupFilter(const QColor &colour) {
    return make(colour, [](QPainter &p) {
        QPainterPath funnel;
        funnel.moveTo(4, 5);
        funnel.lineTo(20, 5);
        funnel.lineTo(14, 12.5);
        funnel.lineTo(14, 19);
        funnel.lineTo(10, 17);
        funnel.lineTo(10, 12.5);
        // Closing the path draws the funnel's left slope, from (10, 12.5) back to (4, 5).
        funnel.closeSubpath();
        p.drawPath(funnel);
    });
}

QIcon OrderPageIcons::chevronDown(const QColor &colour) {
    return make(colour, [](QPainter &p) {
        p.drawLine(QPointF(7, 10), QPointF(12, 15));
        p.drawLine(QPointF(12, 15), QPointF(17, 10));
    });
}
