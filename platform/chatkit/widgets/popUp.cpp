/*
 * Moves a pop-up so that it ends just above a given point, pulls it back into the free area of
 * that point's screen and shows it. Its height is read before showing, so callers must have sized
 * it.
 */
#include "chatkit/widgets/popUp.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace chatkit {

void popUpAbove(QWidget &popup, QPoint globalBottomLeft) {
    QPoint topLeft = globalBottomLeft - QPoint(0, popup.height());
    if (const QScreen *screen = QGuiApplication::screenAt(globalBottomLeft)) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // forbids; a pop-up wider than the area starts at its left edge.
        topLeft.setX(
            std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - popup.width())));
        topLeft.setY(
            std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - popup.height())));
    }
    popup.move(topLeft);
    popup.show();
}

} // namespace chatkit
