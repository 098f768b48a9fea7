#pragma once

#include <QDialog>
#include <QStringList>

class NetworkImageCache;
class QToolButton;
class QVariantAnimation;

// The full-screen viewer of the editor's pictures: the compressed copies one at a time on black,
// starting at the tapped one. A horizontal swipe or the arrows move one picture (300 ms,
// ease-in); the close button or a tap anywhere closes it.
class PictureViewerDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int slideMs = 300;
    static constexpr int swipeDistance = 60;

    PictureViewerDialog(NetworkImageCache &images, QStringList urls, int start, QWidget *parent);

    int current() const { return m_current; }
    // One picture forward (+1) or back (-1); nothing past either end.
    void step(int direction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawPicture(QPainter &painter, int index, int offset);
    void updateArrows();

    NetworkImageCache &m_images;
    QStringList m_urls;
    int m_current = 0;
    // The picture's horizontal shift while it is dragged or slides.
    int m_offset = 0;
    QPoint m_pressPos;
    bool m_pressed = false;
    QVariantAnimation *m_slide;
    QToolButton *m_previous;
    QToolButton *m_next;
    QToolButton *m_close;
};
