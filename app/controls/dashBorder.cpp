/*
 * Wraps an optional child in a dashed rounded outline; the setters clamp their values, and those
 * that affect the room around the child also recompute the layout margins.
 */
#include "controls/dashBorder.h"

#include <QPainter>

#include <QVBoxLayout>
#include <cmath>

DashBorder::DashBorder(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child) {
    auto *layout = new QVBoxLayout(this);
    if (child)
        layout->addWidget(child);
    updateMargins();
}

void DashBorder::setColor(const QColor &color) {
    m_color = color;
    update();
}

void DashBorder::setStrokeWidth(qreal width) {
    // The lower bound also keeps the dash calculation in paintEvent from dividing by zero.
    m_strokeWidth = qMax<qreal>(0.5, width);
    updateMargins();
    update();
}

void DashBorder::setDashPattern(qreal dash, qreal gap) {
    m_dash = qMax<qreal>(0.5, dash);
    m_gap = qMax<qreal>(0.5, gap);
    update();
}

void DashBorder::setRadius(qreal radius) {
    m_radius = qMax<qreal>(0, radius);
    update();
}

void DashBorder::setPadding(int padding) {
    m_padding = qMax(0, padding);
    updateMargins();
}

void DashBorder::updateMargins() {
    // The stroke is rounded up so the child never overlaps it: a width of 1.5 with padding 4 gives
    // 6.
    const int margin = int(std::ceil(m_strokeWidth)) + m_padding;
    layout()->setContentsMargins(margin, margin, margin, margin);
}

void DashBorder::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_strokeWidth);
    // Qt measures dashes in pen widths; the setters speak pixels.
    pen.setDashPattern({m_dash / m_strokeWidth, m_gap / m_strokeWidth});
    // Other caps would extend each dash into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so without the inset the outer half would be clipped at the
    // widget's edge.
    const qreal inset = m_strokeWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
}
