/*
 * Turns a DPI value into the window's rectangle by multiplying a fixed origin and size by one
 * factor. The screen overload only finds the DPI and passes it on.
 */
#include "initialGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace host {

namespace {
constexpr QPoint designOrigin(10, 10);
constexpr QSize designSize(1280, 720);
constexpr qreal designDotsPerInch = 96.0;

int scaled(int value, qreal factor) {
    return int(std::lround(value * factor));
}
} // namespace

QRect initialGeometry(qreal logicalDotsPerInch) {
    // At 144 DPI the factor is 1.5, giving origin (15, 15) and size 1920 x 1080; zero or less
    // leaves the design values unscaled.
    const qreal factor = logicalDotsPerInch > 0 ? logicalDotsPerInch / designDotsPerInch : 1.0;
    return QRect(scaled(designOrigin.x(), factor), scaled(designOrigin.y(), factor),
                 scaled(designSize.width(), factor), scaled(designSize.height(), factor));
}

QRect initialGeometry(const QScreen *screen) {
    if (!screen)
        screen = QGuiApplication::screenAt(designOrigin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return initialGeometry(screen ? screen->logicalDotsPerInch() : designDotsPerInch);
}

} // namespace host
