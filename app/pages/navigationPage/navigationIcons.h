#pragma once

#include "pages/navigationPage/navigationEntries.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRectF>

class QPainter;

// Line icons of the navigation pane, drawn as paths so they stay sharp at every scale.
namespace NavigationIcons {

void paint(QPainter &painter, const QRectF &box, NavigationIcon icon, const QColor &colour);
// The open/closed mark of a group.
void paintChevron(QPainter &painter, const QRectF &box, bool expanded, const QColor &colour);
// Three dots: "more actions".
void paintMore(QPainter &painter, const QRectF &box, const QColor &colour);

// `picture` scaled to fill a circle of `size` logical pixels (cropped, centred), transparent
// outside the circle.
QPixmap roundAvatar(const QImage &picture, int size, qreal devicePixelRatio = 1.0);

} // namespace NavigationIcons
