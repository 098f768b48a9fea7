#pragma once

#include "controls/icons/icon.h"

#include <QColor>
#include <QIcon>
#include <QLatin1StringView>
#include <QList>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

// Draws the icons of icon.h from their SVG files in any colour: the set's icons are lines in
// "currentColor", so each one is rendered once per size, colour, line width and pixel ratio and
// tinted whole, and the pixmap is kept. GUI thread only.
namespace Icons {

// The set's own line width on its 24-unit grid.
inline constexpr qreal regularStroke = 2.0;
// Marks on a filled disc (a toast's tick, a remove cross) read better a little heavier.
inline constexpr qreal boldStroke = 3.0;

// Every icon, in the order of icon.h.
const QList<Icon> &all();
// The set's name of the icon ("file-archive") and its file among the assets.
QLatin1StringView name(Icon icon);
QString filePath(Icon icon);

// `icon` `size` logical pixels square, in `colour`, for a screen of `devicePixelRatio`. The same
// arguments give the same pixmap (shared, not drawn again); a missing or unreadable file gives a
// null pixmap and one warning.
QPixmap pixmap(Icon icon, int size, const QColor &colour, qreal devicePixelRatio = 1.0,
               qreal stroke = regularStroke);
// Draws `icon` centred in `box` (its shorter side), sharp at the painter's pixel ratio.
void paint(QPainter &painter, const QRectF &box, Icon icon, const QColor &colour,
           qreal stroke = regularStroke);
// A QIcon for buttons and actions; a disabled one is drawn at 35 %.
QIcon icon(Icon icon, const QColor &colour, qreal stroke = regularStroke);

} // namespace Icons
