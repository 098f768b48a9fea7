#pragma once

#include <QWidget>

namespace hostapi {
class WindowFrame;
}

// The bar at the top of the frame: pressing and dragging anywhere on it moves the window, a
// double click maximises the window or restores it. Its height is the window's caption height.
class WindowMoveArea : public QWidget {
    Q_OBJECT
public:
    // `window` may be null (no host window): the bar is then only a spacer.
    explicit WindowMoveArea(hostapi::WindowFrame *window, QWidget *parent = nullptr);

    // Used when the window reports no caption (a frameless or off-screen window).
    static constexpr int fallbackHeight = 32;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    hostapi::WindowFrame *m_window;
};
