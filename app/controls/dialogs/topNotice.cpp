/*
 * Slides a card with a title and one line of text down from above the window, holds it, slides it
 * back up and deletes it. One animation object serves both directions: show() runs it inwards, its
 * end starts the display timer, and the timer calls slideOut(), which runs it outwards. The flag
 * m_leaving tells the two runs apart, both when the animation finishes and when the window is
 * resized. With the header's times a notice lasts about 1000 + 1500 + 1000 = 3500 ms. Notices do
 * not stack: a second one takes the same place, raised above the first.
 */
#include "controls/dialogs/topNotice.h"

#include "controls/cardPainter.h"
#include "controls/icons/icons.h"
#include "controls/theme.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int shadowMargin = 14;
constexpr int cardHeight = 76;
constexpr int topGap = 10;
} // namespace

TopNotice *TopNotice::show(QWidget *context, const QString &title, const QString &message) {
    QWidget *window = context ? context->window() : QApplication::activeWindow();
    if (!window)
        return nullptr;
    auto *notice = new TopNotice(window, title, message);
    // Placed above the window's top edge before it is shown, so the card does not flash at a
    // default position.
    notice->setGeometry(notice->hiddenGeometry());
    notice->QWidget::show();
    notice->raise();
    notice->m_slide->setStartValue(notice->hiddenGeometry());
    notice->m_slide->setEndValue(notice->shownGeometry());
    notice->m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // The stay begins once the card is fully in.
    connect(notice->m_slide, &QPropertyAnimation::finished, notice, [notice] {
        // This connection stays in place for the outward run, whose end must not start the timer
        // again.
        if (!notice->m_leaving)
            notice->m_displayTimer->start();
    });
    notice->m_slide->start();
    return notice;
}

TopNotice::TopNotice(QWidget *window, const QString &title, const QString &message)
    : QWidget(window)
    , m_title(title)
    , m_message(message) {
    setObjectName(u"topNotice"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    // The card takes no clicks; they go to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_displayTimer = new QTimer(this);
    m_displayTimer->setObjectName(u"displayTimer"_s);
    m_displayTimer->setSingleShot(true);
    m_displayTimer->setTimerType(Qt::PreciseTimer);
    m_displayTimer->setInterval(displayMs);
    connect(m_displayTimer, &QTimer::timeout, this, &TopNotice::slideOut);
    m_slide = new QPropertyAnimation(this, "geometry", this);
    m_slide->setDuration(slideMs);
    window->installEventFilter(this);
}

// The card is at most 420 px wide and keeps 12 px free on each side of a narrow window. A window
// of 1000 px gives a widget 448 wide at x 276; one of 300 gives 304 at x -2, whose card spans 12
// to 288. The widget's y is 10 - 14 = -4, which puts the card's top at 10.
QRect TopNotice::shownGeometry() const {
    const QWidget *window = parentWidget();
    const int width = qMin(420, window->width() - 24) + 2 * shadowMargin;
    return {(window->width() - width) / 2, topGap - shadowMargin, width, cardHeight + 2 * shadowMargin};
}

QRect TopNotice::hiddenGeometry() const {
    const QRect shown = shownGeometry();
    // QRect::bottom() is the last row inside the rectangle, here -4 + 104 - 1 = 99. Moving up by
    // 100 makes the last row -1, just outside the window.
    return shown.translated(0, -shown.bottom() - 1);
}

void TopNotice::slideOut() {
    // Must be set before the animation runs again, as the handler connected in show() reads it
    // when that run ends.
    m_leaving = true;
    m_slide->stop();
    // Both ends are taken afresh, because the window may have been resized during the stay.
    m_slide->setStartValue(geometry());
    m_slide->setEndValue(hiddenGeometry());
    m_slide->setEasingCurve(QEasingCurve::InCubic);
    // Connected only now, so the end of the inward run does not delete the notice.
    connect(m_slide, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    m_slide->start();
}

bool TopNotice::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize &&
        m_slide->state() != QAbstractAnimation::Running)
        setGeometry(m_leaving ? hiddenGeometry() : shownGeometry());
    return QWidget::eventFilter(watched, event);
}

void TopNotice::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRectF card = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    CardPainter::paintCard(painter, card, 12, QColor::fromRgba(Theme::lightGrey), shadowMargin, 80);

    // An accent dot with a person glyph marks the card as a notification.
    painter.setRenderHint(QPainter::Antialiasing);
    // A 34 px dot, centred vertically by starting 17 px above the card's middle; the glyph inside
    // it gets 18 px.
    const QRectF dot(card.left() + 18, card.center().y() - 17, 34, 34);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(Theme::accent));
    painter.drawEllipse(dot);
    Icons::paint(painter, dot.adjusted(8, 8, -8, -8), Icon::User, Qt::white, Icons::boldStroke);

    const qreal textLeft = dot.right() + 14;
    // For a 420 px card the dot spans 32 to 66, the text starts at 80 and ends 16 px before the
    // card's right edge at 434, which leaves 338 px.
    const QRectF textArea(textLeft, card.top() + 11, card.right() - 16 - textLeft, card.height() - 22);
    const QFont titleFont = Theme::font(16, QFont::Bold);
    const QFont lineFont = Theme::font(10);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF lineMetrics(lineFont);
    const qreal contentHeight = titleMetrics.height() + 2 + lineMetrics.height();
    // Title, 2 px gap and message are centred as one block using the real font heights, so a
    // change of font keeps them centred. Both lines are elided to the text width and never wrap,
    // which the fixed card height depends on.
    qreal y = textArea.top() + (textArea.height() - contentHeight) / 2;
    painter.setPen(QColor::fromRgba(Theme::noticeText));
    painter.setFont(titleFont);
    painter.drawText(QRectF(textArea.left(), y, textArea.width(), titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, textArea.width()));
    y += titleMetrics.height() + 2;
    painter.setPen(QColor(0x66, 0x66, 0x66));
    painter.setFont(lineFont);
    painter.drawText(QRectF(textArea.left(), y, textArea.width(), lineMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     lineMetrics.elidedText(m_message, Qt::ElideRight, textArea.width()));
}
