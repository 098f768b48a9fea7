#pragma once

#include <QSize>
#include <QString>

namespace hostapi {
class WindowFrame;
}

// The two shapes of the client's window: the small sign-in window and the large main window.
// Start-up, sign-in and sign-out switch between them.
class WindowShape {
public:
    enum class Kind { SignIn, Main };

    struct Shape {
        QSize minimumSize;
        QSize size;
        QString title;
    };

    static Shape shapeOf(Kind kind);

    explicit WindowShape(hostapi::WindowFrame &frame);

    // Gives the window the shape: restored from maximised, minimum size first (a size below the
    // old minimum would otherwise be raised to it), then the size, centred on its screen, then
    // the title. Showing the window is the caller's decision.
    void apply(Kind kind);

private:
    hostapi::WindowFrame &m_frame;
};
