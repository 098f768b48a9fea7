#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;

// The slot of the slider puzzle: a rounded rectangle 80 wide from y 60 to y 100 of the 240 × 140
// picture, starting at the slot's x position.
namespace CaptchaGeometry {
inline constexpr qreal pictureWidth = 240;
inline constexpr qreal pictureHeight = 140;
inline constexpr qreal puzzleHeight = 200;
inline constexpr qreal slotWidth = 80;
inline constexpr qreal slotTop = 60;
inline constexpr qreal slotBottom = pictureHeight - 40;
inline constexpr qreal slotRadius = 10;

inline QRectF slotRect(qreal offsetValue) {
    return {offsetValue, slotTop, slotWidth, slotBottom - slotTop};
}
} // namespace CaptchaGeometry

// Draws the slot's rounded rectangle: filled white at `opacity` (1 for the hole, 0 for the moving
// piece) and outlined in white, 1 pixel wide.
class CaptchaBorderPainter {
public:
    CaptchaBorderPainter(qreal offsetValue, qreal opacity)
        : m_offsetValue(offsetValue)
        , m_opacity(opacity) {}
    void paint(QPainter &painter) const;

private:
    qreal m_offsetValue;
    qreal m_opacity;
};

// The region the piece is cut from: the slot's rounded rectangle.
class CaptchaClipper {
public:
    explicit CaptchaClipper(qreal offsetValue)
        : m_offsetValue(offsetValue) {}
    QPainterPath clip() const;

private:
    qreal m_offsetValue;
};
