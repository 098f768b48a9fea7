/*
 * Shows one picture of a list on black and pages through the rest. m_current picks the picture and
 * m_offset is its horizontal shift: a drag writes the shift from the mouse, m_slide animates it
 * back to 0, and paintEvent() draws from both. Keys, chevrons and swipes all turn the page through
 * step(). Pictures come from the image cache, whose signals only trigger a repaint that asks it
 * again.
 */
#include "controls/pictureViewerDialog.h"

#include "controls/icons/icons.h"
#include "controls/theme.h"
#include "imagecache/networkImageCache.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {
constexpr int kRingSize = 40;
constexpr int kRingStepMs = 16;

QToolButton *overlayButton(Icon icon, int iconSize, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(Icons::icon(icon, Qt::white));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setCursor(Qt::PointingHandCursor);
    // This makes 44 pixels for a chevron and 32 for the close icon; half the side as radius makes
    // the button round.
    const int side = iconSize + 12;
    button->setFixedSize(side, side);
    button->setStyleSheet(u"QToolButton { background: rgba(255,255,255,0.12); border: none;"
                          " border-radius: %1px; }"
                          " QToolButton:hover { background: rgba(255,255,255,0.28); }"_s.arg(side / 2));
    return button;
}
} // namespace

// `start` is clamped into the list, and the qMax keeps the upper bound at 0 when the list is
// empty; m_current is then 0 with no picture behind it, which is why the index is checked before
// each use. m_start reads m_urls after the move, so m_urls must stay declared before it.
PictureViewerDialog::PictureViewerDialog(NetworkImageCache &images, QStringList urls, int start,
                                         QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
    , m_images(images)
    , m_urls(std::move(urls))
    , m_start(qBound(0, start, int(qMax<qsizetype>(0, m_urls.size() - 1))))
    , m_current(m_start)
    , m_slide(new QVariantAnimation(this))
    , m_ring(new QTimer(this))
    , m_previous(overlayButton(Icon::ChevronLeft, chevronSize, u"previousPicture"_s, this))
    , m_next(overlayButton(Icon::ChevronRight, chevronSize, u"nextPicture"_s, this))
    , m_close(overlayButton(Icon::X, 20, u"closeViewer"_s, this)) {
    setObjectName(u"pictureViewer"_s);
    setModal(true);
    if (QWidget *window = parent ? parent->window() : nullptr)
        setGeometry(window->geometry());
    m_slide->setDuration(slideMs);
    m_slide->setEasingCurve(QEasingCurve::InQuad);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_offset = value.toInt();
        update();
    });
    m_ring->setInterval(kRingStepMs);
    connect(m_ring, &QTimer::timeout, this, [this] {
        // At 8 degrees every 16 ms a turn takes 45 ticks, about 0.7 seconds.
        m_ringAngle = (m_ringAngle + 8) % 360;
        update();
    });
    connect(m_previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    connect(&m_images, &NetworkImageCache::imageReady, this, qOverload<>(&QWidget::update));
    connect(&m_images, &NetworkImageCache::imageFailed, this, qOverload<>(&QWidget::update));
    updateArrows();
}

void PictureViewerDialog::step(int direction) {
    const int target = m_current + direction;
    if (target < 0 || target >= m_urls.size())
        return;
    // The new picture slides in from the side it comes from.
    m_current = target;
    // start() does nothing on a running animation, so a slide still under way is stopped first.
    m_slide->stop();
    // Adding the current shift avoids a jump. In a window 1000 wide, a drag to -100 already shows
    // the next picture at 900, and step(1) starts its slide at -100 + 1000 = 900.
    m_slide->setStartValue(m_offset + direction * width());
    m_slide->setEndValue(0);
    m_slide->start();
    updateArrows();
}

void PictureViewerDialog::updateArrows() {
    m_previous->setVisible(m_current > 0);
    m_next->setVisible(m_current + 1 < m_urls.size());
}

void PictureViewerDialog::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // The buttons are in no layout, so they are placed again on each resize.
    m_previous->move(edgeMargin, (height() - m_previous->height()) / 2);
    m_next->move(width() - m_next->width() - edgeMargin, (height() - m_next->height()) / 2);
    m_close->move(width() - m_close->width() - edgeMargin, edgeMargin);
}

QRect PictureViewerDialog::pictureBox() const {
    // Clear of the chevrons on both sides.
    const int side = edgeMargin + m_previous->width() + 12;
    // With 44-pixel chevrons the side is 20 + 44 + 12 = 76, so a 1000 × 700 window leaves a box of
    // 848 × 620.
    return rect().adjusted(side, 40, -side, -40);
}

QImage PictureViewerDialog::pictureAt(int index) const {
    if (index < 0 || index >= m_urls.size())
        return {};
    // The box size and the pixel ratio are part of the request, so a resized window asks for a
    // picture that fits it anew.
    return m_images.imageOrRequest(
        {QUrl(m_urls.at(index)), pictureBox().size(), ImageFit::Contain, false, devicePixelRatioF()});
}

bool PictureViewerDialog::isLoading() const {
    if (m_current < 0 || m_current >= m_urls.size())
        return false;
    // A failed picture stays null too; without the second test its ring would turn forever.
    return pictureAt(m_current).isNull() && !m_images.hasFailed(QUrl(m_urls.at(m_current)));
}

void PictureViewerDialog::drawPicture(QPainter &painter, int index, int offset) {
    if (index < 0 || index >= m_urls.size())
        return;
    const QImage image = pictureAt(index);
    if (image.isNull()) {
        if (!m_images.hasFailed(QUrl(m_urls.at(index))))
            drawRing(painter, offset);
        return;
    }
    const QRect box = pictureBox();
    // The image may hold more pixels than it covers: at a ratio of 2, one 1696 pixels wide takes
    // 848 here.
    const QSizeF shown = image.deviceIndependentSize();
    const QPointF topLeft(box.center().x() - shown.width() / 2 + offset,
                          box.center().y() - shown.height() / 2);
    painter.drawImage(topLeft, image);
}

void PictureViewerDialog::drawRing(QPainter &painter, int offset) {
    QRectF ring(0, 0, kRingSize, kRingSize);
    ring.moveCenter(QPointF(rect().center()) + QPointF(offset, 0));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 3));
    painter.drawEllipse(ring);
    painter.setPen(QPen(QColor::fromRgba(Theme::accent), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, -m_ringAngle * 16, 90 * 16);
    painter.restore();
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
    // The ring turns only while there is something to wait for.
    const bool loading = isLoading();
    // Without the isActive() test, each repaint during loading would restart the timer's interval.
    if (loading && !m_ring->isActive())
        m_ring->start();
    else if (!loading && m_ring->isActive())
        m_ring->stop();
}

void PictureViewerDialog::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPos = event->position().toPoint();
    // A slide still running would keep writing m_offset against the drag.
    m_slide->stop();
}

void PictureViewerDialog::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressed)
        return;
    m_offset = event->position().toPoint().x() - m_pressPos.x();
    update();
}

void PictureViewerDialog::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    // Only the net horizontal distance counts: a drag that returns to within 4 pixels of its start
    // is a tap as well.
    const int moved = event->position().toPoint().x() - m_pressPos.x();
    if (qAbs(moved) < 5) {
        reject(); // a tap
        return;
    }
    const int direction = moved < 0 ? 1 : -1;
    // The ends are tested here because step() returns silently past them, which would leave the
    // picture shifted. A swipe that is too short or leads past an end falls through and slides
    // back from where it was let go.
    if (qAbs(moved) >= swipeDistance && m_current + direction >= 0 && m_current + direction < m_urls.size()) {
        step(direction);
        return;
    }
    m_slide->stop();
    m_slide->setStartValue(m_offset);
    m_slide->setEndValue(0);
    m_slide->start();
}

void PictureViewerDialog::contextMenuEvent(QContextMenuEvent *event) {
    emit contextMenuRequested(event->globalPos());
    event->accept();
}

// Keys other than the two arrows go on to QDialog, which closes the viewer on Escape.
void PictureViewerDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Left)
        step(-1);
    else if (event->key() == Qt::Key_Right)
        step(1);
    else
        QDialog::keyPressEvent(event);
}
