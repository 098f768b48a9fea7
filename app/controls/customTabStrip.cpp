/*
 * Lays out, paints and scrolls the tab row, while titles, count, width limits and the current
 * index are read from the view on each use. Geometry derives from tabWidth and the scroll offset,
 * which painting and hit testing share, so both agree during an animation. Clicks go back to the
 * view, which in turn calls moveMarkerTo and ensureVisible. Each change of the scroll offset emits
 * scrollChanged, which lets the view refresh its scroll buttons.
 */
#include "controls/customTabStrip.h"

#include "controls/customTabView.h"
#include "controls/theme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

CustomTabStrip::CustomTabStrip(CustomTabView *view)
    : QWidget(view)
    , m_view(view)
    , m_markerAnimation(new QVariantAnimation(this))
    , m_scrollAnimation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("tabStrip"));
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFont(Theme::font(10));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(CustomTabView::stripHeight);
    m_markerAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_markerAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_markerPos = value.toReal();
        update();
    });
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scroll = value.toInt();
        update();
        emit scrollChanged();
    });
}

void CustomTabStrip::setAnimationDuration(int ms) {
    m_markerAnimation->setDuration(ms);
    m_scrollAnimation->setDuration(ms);
}

// Shares the row equally, then clamps to the view's limits. With limits 80 to 240, three tabs in
// 600 pixels get 200 each; ten would get 60, are raised to 80 and need 800, which leaves 200
// pixels of scrolling. Zero means there are no tabs.
int CustomTabStrip::tabWidth() const {
    const int count = m_view->count();
    if (count == 0)
        return 0;
    return qBound(m_view->minimumTabWidth(), width() / count, m_view->maximumTabWidth());
}

int CustomTabStrip::contentWidth() const {
    return tabWidth() * m_view->count();
}

bool CustomTabStrip::overflows() const {
    return contentWidth() > width();
}

int CustomTabStrip::maxScroll() const {
    return qMax(0, contentWidth() - width());
}

QRect CustomTabStrip::tabRect(int index) const {
    if (index < 0 || index >= m_view->count())
        return {};
    const int w = tabWidth();
    return {index * w - m_scroll, 0, w, height()};
}

// Inverse of tabRect: with 80 pixel tabs scrolled by 200, x = 30 gives 230 / 80 = 2. The width
// check guards the division, and positions outside the row or past the last tab give -1.
int CustomTabStrip::tabAt(const QPoint &pos) const {
    const int w = tabWidth();
    if (w == 0 || pos.x() < 0 || pos.x() >= width())
        return -1;
    const int index = (pos.x() + m_scroll) / w;
    return index < m_view->count() ? index : -1;
}

void CustomTabStrip::animateScrollTo(int target) {
    // Clamping here lets callers pass any target, such as a wheel step past either end.
    target = qBound(0, target, maxScroll());
    m_scrollAnimation->stop();
    if (target == m_scroll)
        return;
    // Without a duration, or while hidden, the offset jumps, so the strip is already in place when
    // it appears. The signal is then emitted by hand because no animation step will do it.
    if (m_scrollAnimation->duration() <= 0 || !isVisible()) {
        m_scroll = target;
        update();
        emit scrollChanged();
        return;
    }
    m_scrollAnimation->setStartValue(m_scroll);
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

void CustomTabStrip::scrollBy(int delta) {
    // Steps add up from where a running animation is heading, not from where it is now: two quick
    // steps of 80 from 0 end at 160.
    const int base = m_scrollAnimation->state() == QAbstractAnimation::Running
                         ? m_scrollAnimation->endValue().toInt()
                         : m_scroll;
    animateScrollTo(base + delta);
}

// Scrolls just far enough to show the whole tab. With 80 pixel tabs, a 600 pixel row and no
// scroll, tab 8 spans 640 to 720, so the target is 120; a tab already in full view causes no
// movement.
void CustomTabStrip::ensureVisible(int index) {
    const int w = tabWidth();
    const int left = index * w;
    if (left < m_scroll)
        animateScrollTo(left);
    else if (left + w > m_scroll + width())
        animateScrollTo(left + w - width());
}

void CustomTabStrip::moveMarkerTo(int index, bool animated) {
    m_markerAnimation->stop();
    if (!animated || m_markerAnimation->duration() <= 0 || !isVisible()) {
        m_markerPos = index;
        update();
        return;
    }
    // Starts from the drawn position, so a new selection during a slide continues without a jump.
    m_markerAnimation->setStartValue(m_markerPos);
    m_markerAnimation->setEndValue(qreal(index));
    m_markerAnimation->start();
}

QSize CustomTabStrip::sizeHint() const {
    // An empty strip still asks for the room of one tab.
    return {qMax(1, m_view->count()) * m_view->maximumTabWidth(), CustomTabView::stripHeight};
}

QSize CustomTabStrip::minimumSizeHint() const {
    return {m_view->minimumTabWidth(), CustomTabView::stripHeight};
}

void CustomTabStrip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int count = m_view->count();
    const int current = m_view->currentIndex();
    const QFontMetrics metrics(font());
    for (int i = 0; i < count; ++i) {
        const QRect r = tabRect(i);
        if (r.right() < 0 || r.left() > width())
            continue;
        if (i == m_hovered && i != current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 16));
            painter.drawRoundedRect(QRectF(r).adjusted(3, 4, -3, -5), 6, 6);
        }
        QFont tabFont = font();
        tabFont.setWeight(i == current ? QFont::DemiBold : QFont::Normal);
        painter.setFont(tabFont);
        painter.setPen(QColor::fromRgba(i == current ? Theme::text : Theme::secondaryText));
        const QRect textRect = r.adjusted(10, 0, -10, -2);
        painter.drawText(
            textRect, Qt::AlignCenter,
            QFontMetrics(tabFont).elidedText(m_view->tabTitle(i), Qt::ElideRight, textRect.width()));
    }
    if (count > 0 && current >= 0) {
        // The marker is as wide as the title, but at least 24 pixels and at most the tab width
        // less 24. In an 80 pixel tab a 100 pixel title gives 56, centred with 12 pixels on each
        // side.
        const int w = tabWidth();
        const qreal markerWidth =
            qMin<qreal>(w - 24, qMax(24, metrics.horizontalAdvance(m_view->tabTitle(current))));
        const qreal x = m_markerPos * w - m_scroll + (w - markerWidth) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(Theme::accent));
        painter.drawRoundedRect(QRectF(x, height() - 3, markerWidth, 3), 1.5, 1.5);
    }
}

void CustomTabStrip::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int index = tabAt(event->position().toPoint());
    // Goes through selectByUser rather than setCurrentIndex, so the view also emits tabSelected.
    if (index >= 0)
        m_view->selectByUser(index);
}

void CustomTabStrip::mouseMoveEvent(QMouseEvent *event) {
    const int hovered = tabAt(event->position().toPoint());
    if (hovered != m_hovered) {
        m_hovered = hovered;
        setCursor(hovered >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void CustomTabStrip::leaveEvent(QEvent *) {
    m_hovered = -1;
    update();
}

void CustomTabStrip::wheelEvent(QWheelEvent *event) {
    if (!overflows())
        return QWidget::wheelEvent(event);
    const QPoint delta = event->angleDelta();
    // The larger axis wins, so vertical wheels and sideways gestures both work. The sign is
    // reversed because turning the wheel down gives negative angles: -120 scrolls 60 pixels
    // towards the later tabs.
    scrollBy(-(std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y()) / 2);
    event->accept();
}

void CustomTabStrip::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The running animation's end value was clamped for the old width and could lie beyond the new
    // maximum.
    m_scrollAnimation->stop();
    m_scroll = qBound(0, m_scroll, maxScroll());
    // Emitted even when the offset is unchanged, since the new width alone can alter whether the
    // scroll buttons are needed.
    emit scrollChanged();
}
