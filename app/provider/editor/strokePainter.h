#pragma once

#include "provider/editor/imageEditorTypes.h"

#include <QColor>
#include <QRectF>

class QPainter;

// How the strokes of a layer are drawn: a stroke of more than three points as a path through
// all of them, a shorter one (a click) as a filled dot of radius 5 at its first point.
namespace StrokePainter {

inline constexpr int dotPointLimit = 3;
inline constexpr qreal dotRadius = 5;

// Strokes wholly outside `exposed` (when given) are skipped.
void paint(QPainter &painter, const QList<StrokePoints> &strokes, const QColor &color, qreal width,
           const QRectF &exposed = {});

// The area a stroke covers when painted, pen and dot included.
QRectF bounds(const StrokePoints &stroke, qreal width);

} // namespace StrokePainter
