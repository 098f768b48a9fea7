#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

#include <array>

// The editor's tools. Only non, brush, text and rotated have a button; flip and mosaic are kept
// for the stored values and their icons.
enum class OperateType { non = 0, brush = 1, text = 2, flip = 3, rotated = 4, mosaic = 5 };

// What a drag currently moves.
enum class MoveStuff { non, text };

// How a stroke layer is painted; mosaic exists but no tool selects it.
enum class DrawStyle { normal, mosaic };

// A stroke point's kind: the press or release of the pointer, or a point on the way.
enum class PointType { tap, move };

namespace ImageEditorPalette {

// The colours of the palette rows, in the order they are shown.
inline constexpr std::array<QRgb, 7> colors{0xFFFA4D32, 0xFFFF7F1E, 0xFF2DA24A, 0xFF1F8BE5,
                                            0xFF4E43DB, 0xFFF2F2F2, 0xFF222222};
// The first stroke layer draws in the toolkit's standard red, although the first palette colour
// is the one shown as selected.
inline constexpr QRgb firstLayerColor = 0xFFFF0000;

} // namespace ImageEditorPalette

// One point of a stroke layer. Points of one stroke share their pointer id.
struct StrokePoint {
    QPointF position;
    int pointerId = 0;
    PointType type = PointType::move;

    bool operator==(const StrokePoint &) const = default;
};

using StrokePoints = QList<StrokePoint>;
