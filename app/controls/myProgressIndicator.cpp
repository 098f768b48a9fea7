/*
 * Paints either a turning ring or a centred text, depending on m_loading. A timer advances the
 * angle and asks for a repaint; setLoading() switches it together with the flag, so the timer
 * causes no repaints while the text shows.
 */
#include "controls/myProgressIndicator.h"

#include "controls/theme.h"

#include <QPainter>
#include <QTimer>

using namespace Qt::StringLiterals;

MyProgressIndicator::MyProgressIndicator(QWidget *parent)
    : QWidget(parent)
    , m_turn(new QTimer(this)) {
    setObjectName(u"myProgressIndicator"_s);
    m_turn->setInterval(40);
    connect(m_turn, &QTimer::timeout, this, [this] {
        // At 12 degrees every 40 ms the ring needs 30 ticks, about 1.2 seconds, for a full turn.
        m_angle = (m_angle + 12) % 360;
        update();
    });
    m_turn->start();
}

QString MyProgressIndicator::noMoreText() {
    return u"—  宝，暂时没有更多数据了  —"_s;
}

void MyProgressIndicator::setLoading(bool loading) {
    m_loading = loading;
    loading ? m_turn->start() : m_turn->stop();
    update();
}

void MyProgressIndicator::setText(const QString &text) {
    m_text = text;
    update();
}

QSize MyProgressIndicator::sizeHint() const {
    return {240, 80};
}

void MyProgressIndicator::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_loading) {
        painter.setPen(QColor::fromRgba(Theme::secondaryText));
        painter.setFont(Theme::font(10));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
        return;
    }
    const QRectF ring(width() / 2.0 - ringSide / 2.0, height() / 2.0 - ringSide / 2.0, ringSide, ringSide);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 3));
    painter.drawEllipse(ring);
    QPen arc(QColor::fromRgba(Theme::accent), 3);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // drawArc() counts in sixteenths of a degree and counter-clockwise, so the negated start angle
    // makes the quarter arc turn clockwise.
    painter.drawArc(ring, -m_angle * 16, 90 * 16);
}
