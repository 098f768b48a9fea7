/*
 * Maps a picture point p to p * scale + offset. Changes of box, scale or offset end in clamp();
 * reset() needs none, as its values are within the limits.
 */
#include "provider/editor/panZoom.h"

#include <QtGlobal>

void PanZoom::setBox(QSizeF box) {
    m_box = box;
    clamp();
}

void PanZoom::zoomAt(QPointF focus, qreal factor) {
    if (factor <= 0)
        return;
    const qreal scale = qBound(minScale, m_scale * factor, maxScale);
    // The picture point under the focus stays under it.
    const QPointF picturePoint = (focus - m_offset) / m_scale;
    m_scale = scale;
    m_offset = focus - picturePoint * m_scale;
    clamp();
}

void PanZoom::panBy(QPointF delta) {
    m_offset += delta;
    clamp();
}

void PanZoom::reset() {
    m_scale = 1;
    m_offset = {};
}

QTransform PanZoom::transform() const {
    return QTransform::fromTranslate(m_offset.x(), m_offset.y()).scale(m_scale, m_scale);
}

void PanZoom::clamp() {
    // At scale 3 a box 200 wide leaves 400 to spare, so x runs from -400 to 0; at scale 1 only 0
    // remains.
    const qreal spareX = m_box.width() * (m_scale - 1);
    const qreal spareY = m_box.height() * (m_scale - 1);
    m_offset = {qBound(-spareX, m_offset.x(), 0.0), qBound(-spareY, m_offset.y(), 0.0)};
}
