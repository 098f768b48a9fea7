#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The small icons of the script screens, in the colour given, fitted into `box`: the bulb and
// the mountains drawn here (the icon set has neither), the rest from the icon set.
namespace ScriptIcons {

// A light bulb: the lighting references.
void light(QPainter &painter, const QRectF &box, const QColor &colour);
// Mountains under a sun: the scene references.
void scene(QPainter &painter, const QRectF &box, const QColor &colour);
// A framed landscape: a shot without a reference picture.
void picture(QPainter &painter, const QRectF &box, const QColor &colour);
// A pencil: opens the edit sheet.
void edit(QPainter &painter, const QRectF &box, const QColor &colour);
// A tick in a translucent disc: a chosen history shot.
void selectedMark(QPainter &painter, const QRectF &box);
// A plus: the add tile of a picture strip.
void plus(QPainter &painter, const QRectF &box, const QColor &colour);
// A cross in a dark disc: removes a picture.
void remove(QPainter &painter, const QRectF &box);

} // namespace ScriptIcons
