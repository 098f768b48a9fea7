#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>

// The picture viewer's pan and zoom inside a box: zoomed between 1 and 5 times, and moved only
// as far as the picture still covers the whole box.
class PanZoom {
public:
    static constexpr qreal minScale = 1;
    static constexpr qreal maxScale = 5;

    void setBox(QSizeF box);
    // Zooms by `factor` keeping `focus` (box coordinates) where it is.
    void zoomAt(QPointF focus, qreal factor);
    void panBy(QPointF delta);
    void reset();

    qreal scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    // Box coordinates of the picture's own coordinates.
    QTransform transform() const;

private:
    void clamp();

    QSizeF m_box;
    qreal m_scale = 1;
    QPointF m_offset;
};
