#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QRandomGenerator;

// The slider puzzle in front of a sign-in code request: a picture with a white slot and a piece
// cut from the picture at the slot; the slider below moves the piece. The first drag that ends
// decides: within 5 pixels of the slot is a success, anything else a failure, and the puzzle
// accepts no further drags.
class CaptchaWidget : public QWidget {
    Q_OBJECT
public:
    // Given by the owner; exactly one of them runs, once.
    std::function<void()> onSuccess;
    std::function<void()> onFail;

    // A puzzle with a random slot position.
    explicit CaptchaWidget(const QImage &picture, QWidget *parent = nullptr);
    // A puzzle with the slot at `offsetRate` × 240 pixels.
    CaptchaWidget(const QImage &picture, double offsetRate, QWidget *parent = nullptr);

    // The slot position as a fraction of the width for a uniform number in [0, 1): [0.2, 0.7).
    static double offsetRateFor(double uniform);
    static double randomOffsetRate(QRandomGenerator &generator);

    double offsetRate() const { return m_offsetRate; }
    double offsetValue() const { return m_offsetValue; }
    double sliderValue() const { return m_sliderValue; }
    bool isDone() const { return m_done; }

    // Moving the slider and letting go, as a drag does; ignored once decided.
    void setSliderValue(double value);
    void endDrag();

    // Where the slider's thumb is drawn, for pointer input.
    QPointF thumbCenter() const;
    QRectF trackRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double valueAt(qreal x) const;
    void paintPicture(QPainter &painter) const;
    void paintSlider(QPainter &painter) const;

    QImage m_picture; // already scaled to cover 240 × 140
    double m_offsetRate;
    double m_offsetValue;
    double m_sliderValue = 0;
    bool m_done = false;
    bool m_dragging = false;
    qreal m_grabOffset = 0;
};
