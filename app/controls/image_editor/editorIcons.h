#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The editor's line icons, drawn with the painter so that they are crisp at any scale and take
// any colour (the tool buttons colour theirs by whether the tool is current).
namespace EditorIcons {

enum class Icon { brush, text, rotate, undo, trash, back };

void paint(QPainter &painter, Icon icon, const QRectF &box, const QColor &color);

} // namespace EditorIcons
