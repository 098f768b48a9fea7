#pragma once

#include <QImage>
#include <QRectF>
#include <QUrl>
#include <QWidget>

class NetworkImageCache;
class QSlider;

// The clip that cuts the "before" picture at the divider: the part of the picture's box left of
// `fraction` of its width.
struct RectClipper {
    qreal fraction = 1.0;

    QRectF clip(const QRectF &box) const {
        return {box.left(), box.top(), box.width() * fraction, box.height()};
    }
};

// Two pictures of the same size laid on top of each other with a vertical divider the user drags
// across them: left of it the "before" picture, right of it the "after" one. Both are decoded at
// the size they are shown, off the UI thread, by the image cache given; dragging redraws only this
// view. A view loads its pictures when it is first painted at a size, so of a long list only the
// views scrolled into sight cost memory. The "after" picture can be swapped (a new comparison version)
// without moving the divider.
class BeforeAfter : public QWidget {
    Q_OBJECT
public:
    BeforeAfter(NetworkImageCache &pictures, QUrl before, QUrl after, QWidget *parent = nullptr);

    // 0 … 1 of the width; 1 (the "before" picture fully visible) at first.
    qreal dividerPosition() const { return m_divider; }
    void setDividerPosition(qreal fraction);

    void setAfter(const QUrl &after);
    QUrl before() const { return m_before.url; }
    QUrl after() const { return m_after.url; }
    // Both pictures decoded at the current size (or failed): what is drawn is final.
    bool isLoaded() const;

    QSize sizeHint() const override { return {480, 360}; }

signals:
    void dividerMoved(qreal fraction);
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Slot {
        QUrl url;
        QImage image;
        QSize loadedFor; // the box `image` was decoded for
        bool failed = false;
        quint64 generation = 0;
    };
    void load(Slot &slot);
    void loadBoth();
    // Where the "before" picture is drawn (the whole view until it is there).
    QRectF pictureBox() const;
    void placeSlider();
    void drawPicture(QPainter &painter, const Slot &slot) const;

    NetworkImageCache &m_pictures;
    Slot m_before;
    Slot m_after;
    qreal m_divider = 1.0;
    QSlider *m_slider = nullptr;
};
