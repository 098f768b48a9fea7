/*
 * Displays one picture of a list at a time and makes the widget as tall as that picture. Paging,
 * resizing and the cache's imageReady signal all end in followPicture(), which asks the cache for
 * the current picture, adapts the height and schedules a repaint. Painting goes through the same
 * currentImage() request, so the height and the drawn picture agree. Until a picture is there, a
 * fixed height and a placeholder take its place.
 */
#include "pages/editScriptPage/pagedPictureStrip.h"

#include "controls/theme.h"

#include "imagecache/imagePlaceholders.h"
#include "imagecache/networkImageCache.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {
constexpr int kArrow = 28;
}

PagedPictureStrip::PagedPictureStrip(NetworkImageCache &images, QStringList urls, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
    , m_urls(std::move(urls)) {
    setObjectName(u"pagedPictureStrip"_s);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The signal's arguments are not looked at: whichever picture arrived, the current one is
    // simply asked for again.
    connect(&images, &NetworkImageCache::imageReady, this, [this] { followPicture(); });
    followPicture();
}

QSize PagedPictureStrip::sizeHint() const {
    return {320, m_height};
}

// Clamps instead of wrapping, so callers may pass m_current - 1 or m_current + 1 unchecked. With
// three pictures, page 3 becomes 2 and page -1 becomes 0.
void PagedPictureStrip::showPage(int page) {
    if (m_urls.isEmpty())
        return;
    m_current = qBound(0, page, int(m_urls.size()) - 1);
    followPicture();
}

// Returns a null image for an empty list or before the strip has a width. Otherwise the picture is
// fitted into the strip's width and maxHeight, at the screen's pixel ratio.
QImage PagedPictureStrip::currentImage() const {
    if (m_urls.isEmpty() || width() <= 0)
        return {};
    return m_images.imageOrRequest({QUrl(m_urls.at(m_current)), QSize(width(), maxHeight), ImageFit::Contain,
                                    false, devicePixelRatioF()});
}

void PagedPictureStrip::followPicture() {
    const QImage image = currentImage();
    // The image's height is in device pixels, the widget's is not: 840 pixels at a ratio of 2 make
    // a height of 420.
    const int height = image.isNull() ? emptyHeight : int(image.height() / image.devicePixelRatio());
    if (height != m_height) {
        // Stored before setFixedHeight(), because that can cause a resize that calls
        // followPicture() again; the nested call then finds the height unchanged and stops there.
        m_height = height;
        setFixedHeight(m_height);
        updateGeometry();
    }
    update();
}

void PagedPictureStrip::resizeEvent(QResizeEvent *) {
    followPicture();
}

void PagedPictureStrip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_urls.isEmpty()) {
        painter.setPen(QColor::fromRgba(Theme::secondaryText));
        painter.drawText(rect(), Qt::AlignCenter, u"暂无图片"_s);
        return;
    }
    QImage image = currentImage();
    const QUrl url(m_urls.at(m_current));
    if (image.isNull())
        image = ImagePlaceholders::placeholder(m_images.hasFailed(url) ? PlaceholderKind::Broken
                                                                       : PlaceholderKind::Picture,
                                               QSize(emptyHeight, emptyHeight), devicePixelRatioF());
    // The size without the pixel ratio is what centring needs, as width() and height() are in the
    // same units.
    const QSizeF shown = image.deviceIndependentSize();
    painter.drawImage(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), image);
    if (m_urls.size() < 2)
        return;
    // The arrows and the page number over the picture.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 120));
    const QRectF left(4, height() / 2.0 - kArrow / 2.0, kArrow, kArrow);
    const QRectF right(width() - kArrow - 4, height() / 2.0 - kArrow / 2.0, kArrow, kArrow);
    painter.drawEllipse(left);
    painter.drawEllipse(right);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawText(left, Qt::AlignCenter, u"‹"_s);
    painter.drawText(right, Qt::AlignCenter, u"›"_s);
    const QString page = u"%1/%2"_s.arg(m_current + 1).arg(m_urls.size());
    const QRectF badge(width() / 2.0 - 22, height() - 24, 44, 18);
    painter.setPen(Qt::NoPen);
    // Still filled with the translucent black brush set for the arrow circles.
    painter.drawRoundedRect(badge, 9, 9);
    painter.setPen(Qt::white);
    painter.setFont(Theme::font(8));
    painter.drawText(badge, Qt::AlignCenter, page);
}

// The outer thirds turn the page, not just the drawn arrows. On a strip 300 wide, a press at 90
// goes back, one at 210 goes forward and one at 150 does nothing.
void PagedPictureStrip::mousePressEvent(QMouseEvent *event) {
    const qreal x = event->position().x();
    if (x < width() / 3.0)
        showPage(m_current - 1);
    else if (x > width() * 2 / 3.0)
        showPage(m_current + 1);
}

void PagedPictureStrip::wheelEvent(QWheelEvent *event) {
    const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : 0;
    if (delta == 0) {
        event->ignore(); // vertical wheel scrolls the dialog
        return;
    }
    // A negative sideways delta goes to the next picture, a positive one to the previous; one
    // event moves one page whatever its size.
    showPage(m_current + (delta < 0 ? 1 : -1));
}

void PagedPictureStrip::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Left)
        showPage(m_current - 1);
    else if (event->key() == Qt::Key_Right)
        showPage(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}
