#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

// What a view draws while a picture loads or when it cannot be loaded.
enum class PlaceholderKind {
    Picture, // a cover or photo: a soft grey box with a landscape glyph
    Avatar,  // a person: a grey circle with a head-and-shoulders glyph
    Broken,  // a picture that failed to load
};

namespace ImagePlaceholders {

// Drawn once per kind, size and pixel ratio and kept (GUI thread only).
QImage placeholder(PlaceholderKind kind, QSize size, qreal devicePixelRatio = 1.0);

} // namespace ImagePlaceholders
