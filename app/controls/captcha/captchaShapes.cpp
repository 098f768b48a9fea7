/*
 * Painter and clipper take their rectangle from the same slotRect, so the hole, the cut-out piece
 * and its outline match exactly for equal offsets.
 */
#include "controls/captcha/captchaShapes.h"

#include <QPainter>

void CaptchaBorderPainter::paint(QPainter &painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill(Qt::white);
    // Opacity affects the fill alone; the outline stays fully white even at 0.
    fill.setAlphaF(float(m_opacity));
    painter.setBrush(fill);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRoundedRect(CaptchaGeometry::slotRect(m_offsetValue), CaptchaGeometry::slotRadius,
                            CaptchaGeometry::slotRadius);
    painter.restore();
}

QPainterPath CaptchaClipper::clip() const {
    QPainterPath path;
    path.addRoundedRect(CaptchaGeometry::slotRect(m_offsetValue), CaptchaGeometry::slotRadius,
                        CaptchaGeometry::slotRadius);
    return path;
}
