/*
 * Draws a picture with a hole and a movable piece, and judges the first finished drag. Mouse
 * events become a slider value from 0 to 1 through valueAt(); the same value places the thumb on
 * the track and the piece on the picture, and every change repaints. endDrag() compares the piece
 * with the slot, sets m_done and calls one of the two callbacks. From then on presses, slider
 * changes and further endDrag() calls are ignored.
 */
#include "controls/captcha/captchaWidget.h"

#include "controls/captcha/captchaShapes.h"
#include "controls/icons/icons.h"
#include "controls/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>

using namespace CaptchaGeometry;

namespace {

constexpr qreal trackHeight = 30;
constexpr qreal thumbRadius = 15;
// In picture pixels, and exclusive: a distance of exactly 5 is a miss.
constexpr double tolerance = 5;

// Scales the picture to cover 240 × 140 and crops the overhang evenly on both sides. The work is
// done at three times the size, 720 × 420: a 1000 × 500 picture becomes 840 × 420 and loses 60
// pixels left and right.
QImage coverScaled(const QImage &picture) {
    const QSize area{int(pictureWidth), int(pictureHeight)};
    if (picture.isNull()) {
        // No picture on disk: a soft gradient still lets the puzzle work.
        QImage fallback(area, QImage::Format_RGB32);
        QPainter painter(&fallback);
        QLinearGradient gradient(0, 0, pictureWidth, pictureHeight);
        gradient.setColorAt(0, QColor(0x5B, 0x6E, 0xC9));
        gradient.setColorAt(0.5, QColor(0xC9, 0x8B, 0x9E));
        gradient.setColorAt(1, QColor(0xF2, 0xC1, 0x7D));
        painter.fillRect(fallback.rect(), gradient);
        return fallback;
    }
    // Scaled on the full-resolution copy so the piece stays sharp on high-density screens.
    const QImage scaled = picture.scaled(area * 3, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((scaled.width() - area.width() * 3) / 2, (scaled.height() - area.height() * 3) / 2,
                     area.width() * 3, area.height() * 3);
    QImage cropped = scaled.copy(crop);
    // Makes the 720 × 420 pixels count as 240 × 140 logical ones.
    cropped.setDevicePixelRatio(3);
    return cropped;
}

} // namespace

CaptchaWidget::CaptchaWidget(const QImage &picture, QWidget *parent)
    : CaptchaWidget(picture, randomOffsetRate(*QRandomGenerator::global()), parent) {}

CaptchaWidget::CaptchaWidget(const QImage &picture, double offsetRate, QWidget *parent)
    : QWidget(parent)
    , m_picture(coverScaled(picture))
    , m_offsetRate(offsetRate)
    , m_offsetValue(offsetRate * pictureWidth) {
    // The fixed size keeps one widget unit equal to one picture unit, so mouse positions need no
    // scaling.
    setFixedSize(int(pictureWidth), int(puzzleHeight));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

double CaptchaWidget::offsetRateFor(double uniform) {
    // Maps 0 to 0.2 and 0.5 to 0.45, which are slots at 48 and 108 pixels. The lower bound keeps
    // the slot away from the piece's starting place at 0.
    double rate = uniform * 0.5 + 0.2;
    // For the largest uniform numbers the sum rounds up to 0.7, i.e. a slot at 168 pixels; the
    // slot must stay left of 168, so step down to the next representable rate below.
    while (rate * pictureWidth >= 168)
        rate = std::nextafter(rate, 0.0);
    return rate;
}

double CaptchaWidget::randomOffsetRate(QRandomGenerator &generator) {
    return offsetRateFor(generator.generateDouble());
}

QSize CaptchaWidget::sizeHint() const {
    return {int(pictureWidth), int(puzzleHeight)};
}

QRectF CaptchaWidget::trackRect() const {
    // Centres the track in the strip below the picture: 140 + (200 − 140 − 30) / 2 puts its top at
    // 155.
    const qreal sliderTop = pictureHeight + (puzzleHeight - pictureHeight - trackHeight) / 2;
    return {0, sliderTop, pictureWidth, trackHeight};
}

QPointF CaptchaWidget::thumbCenter() const {
    const QRectF track = trackRect();
    // The thumb's centre travels 210 pixels, from 15 to 225, so that the thumb stays on the track,
    // while the piece travels 240. At value 0.25 the thumb is at 67.5 and the piece at 60.
    return {thumbRadius + m_sliderValue * (pictureWidth - 2 * thumbRadius), track.center().y()};
}

// The inverse of thumbCenter(): x 67.5 gives 0.25, and positions beyond either end are held at 0
// or 1.
double CaptchaWidget::valueAt(qreal x) const {
    return qBound(0.0, double((x - thumbRadius) / (pictureWidth - 2 * thumbRadius)), 1.0);
}

void CaptchaWidget::setSliderValue(double value) {
    if (m_done)
        return;
    m_sliderValue = qBound(0.0, value, 1.0);
    update();
}

void CaptchaWidget::endDrag() {
    if (m_done)
        return;
    m_dragging = false;
    // The left edge of the piece, in the same units as m_offsetValue. With the slot at 120, value
    // 0.52 puts it at 124.8 and solves the puzzle; 0.53 puts it at 127.2 and misses.
    const double x = std::abs(m_sliderValue * pictureWidth);
    // Compared at micro-pixel precision so that a piece exactly 5 pixels off is off, whatever the
    // rounding of value × 240.
    const double distance = std::round(std::abs(x - m_offsetValue) * 1e6) / 1e6;
    const bool solved = distance < tolerance;
    // Set before the callbacks run, so a callback that reaches endDrag() again cannot cause a
    // second verdict.
    m_done = true;
    update();
    if (solved) {
        if (onSuccess)
            onSuccess();
    } else if (onFail) {
        onFail();
    }
}

void CaptchaWidget::mousePressEvent(QMouseEvent *event) {
    if (m_done || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF pos = event->position();
    // Only the strip under the picture starts a drag; the piece itself cannot be grabbed.
    if (pos.y() < pictureHeight) {
        event->ignore();
        return;
    }
    m_dragging = true;
    const QPointF thumb = thumbCenter();
    // Four extra pixels around the thumb still count as a grab. The distance from its centre is
    // kept, so a thumb caught 6 pixels off centre does not jump on the first move.
    if (QLineF(pos, thumb).length() <= thumbRadius + 4) {
        m_grabOffset = pos.x() - thumb.x();
    } else {
        // A press on the track moves the thumb there, as sliders do.
        m_grabOffset = 0;
        setSliderValue(valueAt(pos.x()));
    }
}

void CaptchaWidget::mouseMoveEvent(QMouseEvent *event) {
    if (m_dragging)
        setSliderValue(valueAt(event->position().x() - m_grabOffset));
}

void CaptchaWidget::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    // Takes the release position before judging, as it may differ from the last move. A plain
    // click gets here too and uses up the attempt.
    setSliderValue(valueAt(event->position().x() - m_grabOffset));
    endDrag();
}

void CaptchaWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintPicture(painter);
    paintSlider(painter);
}

void CaptchaWidget::paintPicture(QPainter &painter) const {
    const QRectF area(0, 0, pictureWidth, pictureHeight);
    painter.save();
    QPainterPath rounded;
    rounded.addRoundedRect(area, 6, 6);
    painter.setClipPath(rounded);
    painter.drawImage(area, m_picture);

    CaptchaBorderPainter(m_offsetValue, 1).paint(painter);

    // The piece is drawn at the slot's own coordinates and shifted as a whole, so it shows the
    // part of the picture missing from the hole. With the slot at 120 and the slider at 0 the
    // shift is −120, which puts the piece at the left edge.
    const qreal shift = m_sliderValue * pictureWidth - m_offsetValue;
    painter.translate(shift, 0);
    const QPainterPath piece = CaptchaClipper(m_offsetValue).clip();
    // A soft shadow lifts the piece off the picture.
    for (int i = 3; i >= 1; --i) {
        painter.setPen(QPen(QColor(0, 0, 0, 26 * (4 - i)), i * 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(piece);
    }
    painter.save();
    // Intersecting keeps the picture's rounded clip in force, so the piece cannot show outside the
    // picture.
    painter.setClipPath(piece, Qt::IntersectClip);
    painter.drawImage(area, m_picture);
    // Lifts the piece's clip before the outline is drawn, which would otherwise lose its outer
    // half.
    painter.restore();
    CaptchaBorderPainter(m_offsetValue, 0).paint(painter);
    painter.restore();
}

void CaptchaWidget::paintSlider(QPainter &painter) const {
    const QRectF track = trackRect();
    const QPointF thumb = thumbCenter();
    const qreal radius = track.height() / 2;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE7, 0xE7, 0xE7));
    painter.drawRoundedRect(track, radius, radius);
    painter.setBrush(QColor::fromRgba(Theme::accent));
    painter.drawRoundedRect(
        QRectF(track.left(), track.top(), thumb.x() - track.left() + radius, track.height()), radius, radius);

    for (int i = 4; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 10 * (5 - i)));
        painter.drawEllipse(thumb + QPointF(0, 1), thumbRadius + i * 0.7, thumbRadius + i * 0.7);
    }
    painter.setBrush(Qt::white);
    painter.drawEllipse(thumb, thumbRadius, thumbRadius);
    // Two chevrons say "drag to the right".
    Icons::paint(painter, QRectF(thumb - QPointF(10, 10), QSizeF(20, 20)), Icon::ChevronsRight,
                 QColor::fromRgba(m_done ? 0xFFB0B0B8 : Theme::accent));
    painter.restore();
}
