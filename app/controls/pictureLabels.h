#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>

class QPainter;

// The small marks painted over a picture of the workspace ("摄影推荐", "顾客预选", …): text with
// 8 × 4 pixels padding in a box with 4-pixel corners. Painted pieces, not widgets, so a grid of
// thousands of pictures draws them in its delegate.
struct PictureLabelStyle {
    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 4;
    static constexpr int cornerRadius = 4;
    static constexpr int textPixelSize = 10;
    // Between two labels side by side.
    static constexpr int spacing = 4;

    static QFont font();
    // The box of `text`.
    static QSize size(const QString &text);
};

// Dark brown text on a gold gradient: the photographer's recommendation, the life photo.
struct GoldenLabel {
    static constexpr QRgb textColour = 0xFF5A3A0C;
    static constexpr QRgb gradientStart = 0xFFF7E0A3;
    static constexpr QRgb gradientEnd = 0xFFD8A84E;
    // Paints the label with its top-left corner at `topLeft`; answers its width.
    static int paint(QPainter &painter, QPoint topLeft, const QString &text);
};

// White text on the accent colour: the customer's pick, shown to the public.
struct SimpleLabel {
    static int paint(QPainter &painter, QPoint topLeft, const QString &text);
};
