#pragma once

#include <QDialog>
#include <QStringList>

class NetworkImageCache;
class QTimer;
class QToolButton;
class QVariantAnimation;

// The full-window viewer of a list of pictures: one at a time on black, fitted inside the window,
// starting at the tapped one, with a progress ring while a picture loads. A horizontal swipe, the
// arrow keys or the chevrons (32 pixels, 20 from the edges) turn one page (300 ms, ease-in); the
// close icon (20 pixels from the top right corner) or a click anywhere closes it. A right click
// closes nothing: it asks for the context menu of the picture the viewer was opened on.
class PictureViewerDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int slideMs = 300;
    static constexpr int swipeDistance = 60;
    static constexpr int chevronSize = 32;
    static constexpr int edgeMargin = 20;

    PictureViewerDialog(NetworkImageCache &images, QStringList urls, int start, QWidget *parent);

    int current() const { return m_current; }
    // The picture the viewer was opened on.
    int start() const { return m_start; }
    // One picture forward (+1) or back (-1); nothing past either end.
    void step(int direction);
    // The current picture is not there yet: the ring turns.
    bool isLoading() const;

signals:
    // A right click at `globalPos`.
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect pictureBox() const;
    QImage pictureAt(int index) const;
    void drawPicture(QPainter &painter, int index, int offset);
    void drawRing(QPainter &painter, int offset);
    void updateArrows();

    NetworkImageCache &m_images;
    QStringList m_urls;
    int m_start = 0;
    int m_current = 0;
    // The picture's horizontal shift while it is dragged or slides.
    int m_offset = 0;
    QPoint m_pressPos;
    bool m_pressed = false;
    QVariantAnimation *m_slide;
    QTimer *m_ring;
    int m_ringAngle = 0;
    QToolButton *m_previous;
    QToolButton *m_next;
    QToolButton *m_close;
};
