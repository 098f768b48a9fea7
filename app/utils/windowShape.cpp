/*
 * Looks up the fixed sizes and title for a kind and applies them to the host's window.
 */
#include "utils/windowShape.h"

#include "hostapi/windowFrame.h"

using namespace Qt::Literals::StringLiterals;

WindowShape::Shape WindowShape::shapeOf(Kind kind) {
    switch (kind) {
    case Kind::SignIn:
        return {QSize(400, 500), QSize(400, 500), u"Tarnwick"_s};
    case Kind::Main:
        break;
    }
    return {QSize(1000, 600), QSize(1000, 600), u"Tarnwick"_s};
}

// Keeps only a reference, so the frame must outlive this object.
WindowShape::WindowShape(hostapi::WindowFrame &frame)
    : m_frame(frame) {}

void WindowShape::apply(Kind kind) {
    const Shape shape = shapeOf(kind);
    if (m_frame.isMaximized())
        m_frame.restore();
    // From Main to SignIn the minimum drops from 1000 × 600 to 400 × 500 here.
    m_frame.setMinimumSize(shape.minimumSize);
    m_frame.setSize(shape.size);
    m_frame.centerOnScreen();
    m_frame.setTitle(shape.title);
}
