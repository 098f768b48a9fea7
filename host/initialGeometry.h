#pragma once

#include <QRect>

class QScreen;

namespace host {

// The window's place at creation: origin (10, 10) and 1280 x 720, designed at 96 DPI and scaled
// by the DPI of the monitor that contains the origin. Qt already maps logical to device pixels
// with the screen's device-pixel ratio, so only the part of the DPI that ratio does not cover
// (the logical DPI Qt reports) is applied here.
QRect initialGeometry(qreal logicalDotsPerInch);
QRect initialGeometry(const QScreen *screen);

} // namespace host
