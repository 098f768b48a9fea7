/*
 * Shows a list of pictures one at a time, painted by hand from m_current and m_offset. Dragging
 * sets the offset from the pointer, and the slide animation brings it back to 0; both only ask for
 * a repaint. Arrows, keys and long swipes meet in step(), which changes the index first and then
 * animates the new picture into place. Pictures come from the image cache, whose imageReady signal
 * triggers another paint.
 */
#include "pages/contentPages/pictureViewerDialog.h"

#include "controls/icons/icons.h"
#include "imagecache/networkImageCache.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {
// The radius of 22 is half the fixed size of 44, which makes the button a circle.
QToolButton *overlayButton(Icon icon, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(Icons::icon(icon, Qt::white));
    button->setIconSize(QSize(24, 24));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(44, 44);
    button->setStyleSheet(u"QToolButton { background: rgba(255,255,255,0.15); border: none;"
                          " border-radius: 22px; }"
                          " QToolButton:hover { background: rgba(255,255,255,0.3); }"_s);
    return button;
}
} // namespace

PictureViewerDialog::PictureViewerDialog(NetworkImageCache &images, QStringList urls, int start,
                                         QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
    , m_images(images)
    , m_urls(std::move(urls))
    , m_current(qBound(0, start, int(qMax<qsizetype>(0, m_urls.size() - 1))))
    , m_slide(new QVariantAnimation(this))
    , m_previous(overlayButton(Icon::ChevronLeft, u"previousPicture"_s, this))
    , m_next(overlayButton(Icon::ChevronRight, u"nextPicture"_s, this))
    , m_close(overlayButton(Icon::X, u"closeViewer"_s, this)) {
    setObjectName(u"pictureViewer"_s);
    setModal(true);
    // Covers the parent's window by copying its geometry once, at construction.
    if (QWidget *window = parent ? parent->window() : nullptr)
        setGeometry(window->geometry());
    m_slide->setDuration(slideMs);
    m_slide->setEasingCurve(QEasingCurve::InQuad);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_offset = value.toInt();
        update();
    });
    connect(m_previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    // Painting only asks the cache for a picture, so a repaint is needed once one arrives.
    // qOverload picks the update() without arguments.
    connect(&m_images, &NetworkImageCache::imageReady, this, qOverload<>(&QWidget::update));
    updateArrows();
}

void PictureViewerDialog::step(int direction) {
    const int target = m_current + direction;
    if (target < 0 || target >= m_urls.size())
        return;
    // The new picture slides in from the side it comes from.
    m_current = target;
    m_slide->stop();
    // Starts from where the new picture already is, so nothing jumps. At width 1000 and a drag to
    // -200 the next picture is drawn at 800; after the index moves on, the start value is -200 +
    // 1000 = 800 as well.
    m_slide->setStartValue(m_offset + direction * width());
    m_slide->setEndValue(0);
    m_slide->start();
    updateArrows();
}

// Hides the arrow that would lead past an end; with one picture or none, both are hidden.
void PictureViewerDialog::updateArrows() {
    m_previous->setVisible(m_current > 0);
    m_next->setVisible(m_current + 1 < m_urls.size());
}

// The buttons are in no layout, so they are placed again whenever the size changes.
void PictureViewerDialog::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    m_previous->move(24, (height() - m_previous->height()) / 2);
    m_next->move(width() - m_next->width() - 24, (height() - m_next->height()) / 2);
    m_close->move(width() - m_close->width() - 16, 16);
}

void PictureViewerDialog::drawPicture(QPainter &painter, int index, int offset) {
    if (index < 0 || index >= m_urls.size())
        return;
    // The side margin of 80 clears the arrows, which reach 24 + 44 = 68 from the edge. A 1000 by
    // 700 window leaves a box of 840 by 620.
    const QRect box = rect().adjusted(80, 40, -80, -40);
    const QImage image = m_images.imageOrRequest(
        {QUrl(m_urls.at(index)), box.size(), ImageFit::Contain, false, devicePixelRatioF()});
    // Nothing to draw yet; the repaint on imageReady comes back here.
    if (image.isNull())
        return;
    // The size in logical units, to match the widget's coordinates: an image 1680 pixels wide at
    // ratio 2 counts as 840.
    const QSizeF shown = image.deviceIndependentSize();
    const QPointF topLeft(box.center().x() - shown.width() / 2 + offset,
                          box.center().y() - shown.height() / 2);
    painter.drawImage(topLeft, image);
}

void PictureViewerDialog::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    drawPicture(painter, m_current, m_offset);
    // While dragged or sliding, the neighbour on the other side shows too.
    if (m_offset > 0)
        drawPicture(painter, m_current - 1, m_offset - width());
    else if (m_offset < 0)
        drawPicture(painter, m_current + 1, m_offset + width());
}

void PictureViewerDialog::mousePressEvent(QMouseEvent *event) {
    m_pressed = true;
    m_pressPos = event->position().toPoint();
    // A running slide would go on overwriting the offset that the drag is about to set.
    m_slide->stop();
}

void PictureViewerDialog::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressed)
        return;
    m_offset = event->position().toPoint().x() - m_pressPos.x();
    update();
}

// Sorts the gesture by its horizontal distance: under 5 is a tap and closes, 60 or more moves on
// if there is a neighbour, and the rest slides back.
void PictureViewerDialog::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_pressed)
        return;
    m_pressed = false;
    const int moved = event->position().toPoint().x() - m_pressPos.x();
    if (qAbs(moved) < 5) {
        reject(); // a tap
        return;
    }
    // Moving left, a negative distance, asks for the next picture.
    const int direction = moved < 0 ? 1 : -1;
    if (qAbs(moved) >= swipeDistance && m_current + direction >= 0 && m_current + direction < m_urls.size()) {
        step(direction);
        return;
    }
    // Too short a swipe, or one past an end, returns the same picture to the centre.
    m_slide->stop();
    m_slide->setStartValue(m_offset);
    m_slide->setEndValue(0);
    m_slide->start();
}

void PictureViewerDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Left)
        step(-1);
    else if (event->key() == Qt::Key_Right)
        step(1);
    else
        QDialog::keyPressEvent(event);
}
