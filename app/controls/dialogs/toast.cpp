/*
 * Draws short notices over a window and takes them through their life: built fully transparent,
 * placed in a stack, faded in, timed, faded out and deleted. Each toast is a direct child of its
 * window, and that child list is the only record of what is showing, so relayout() finds the stack
 * through activeToasts() instead of keeping a list. Showing, dismissing and resizing the window
 * all go through relayout(), which places every toast not yet dismissed. The timer and the action
 * button both end in dismiss(), whose flag takes the toast out of the stack before its fade-out
 * begins.
 */
#include "controls/dialogs/toast.h"

#include "controls/cardPainter.h"
#include "controls/icons/icons.h"
#include "controls/theme.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each widget is 12 px larger than its painted card on all sides, so layout margins, stacking and
// painting all have to count this border in.
constexpr int shadowMargin = 12;
constexpr int bottomGap = 40;
constexpr int stackGap = 8;
constexpr int fadeMs = 160;

QWidget *targetWindow(QWidget *context) {
    if (context)
        return context->window();
    return QApplication::activeWindow();
}

} // namespace

Toast *Toast::show(QWidget *context, Kind kind, const QString &text, int durationMs,
                   const QString &actionText) {
    QWidget *window = targetWindow(context);
    if (!window)
        return nullptr;
    auto *toast = new Toast(window, kind, text, durationMs, actionText);
    // The new toast is already a child of the window, so this places it before its first paint and
    // moves the others to make room.
    relayout(window);
    // The static show() hides the one inherited from QWidget, hence the qualified call.
    toast->QWidget::show();
    toast->raise();
    auto *fadeIn = new QPropertyAnimation(toast->m_opacity, "opacity", toast);
    fadeIn->setDuration(fadeMs);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    // The time runs from the start of the fade-in. With 3000 ms the toast is opaque from about 160
    // ms, starts to fade at 3000 and is deleted at about 3160.
    toast->m_lifeTimer->start();
    return toast;
}

QList<Toast *> Toast::activeToasts(QWidget *window) {
    QList<Toast *> toasts;
    if (!window)
        return toasts;
    // Only direct children count, so a toast belonging to a nested widget is not mixed into this
    // window's stack.
    for (Toast *toast : window->findChildren<Toast *>(Qt::FindDirectChildrenOnly))
        if (!toast->m_dismissed)
            toasts.append(toast);
    return toasts;
}

Toast::Toast(QWidget *window, Kind kind, const QString &text, int durationMs, const QString &actionText)
    : QWidget(window)
    , m_kind(kind) {
    setObjectName(u"toast"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_StyledBackground, false);

    auto *row = new QHBoxLayout(this);
    row->setSpacing(10);
    if (kind == Kind::Plain) {
        row->setContentsMargins(shadowMargin + 24, shadowMargin + 12, shadowMargin + 24, shadowMargin + 12);
    } else {
        row->setContentsMargins(shadowMargin + 16, shadowMargin + 11, shadowMargin + 18, shadowMargin + 11);
        // Top alignment keeps the icon beside the first line when the text wraps.
        row->addWidget(new NoticeIcon(kind, this), 0, Qt::AlignTop);
    }

    m_text = new QLabel(text, this);
    m_text->setObjectName(u"toastText"_s);
    // Markup in the text is shown literally instead of being interpreted as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(Theme::font(10));
    m_text->setStyleSheet(kind == Kind::Plain ? u"color: #FFFFFF; background: transparent;"_s
                                              : u"color: #333333; background: transparent;"_s);
    if (kind == Kind::Plain)
        m_text->setAlignment(Qt::AlignCenter);
    row->addWidget(m_text, 1, Qt::AlignVCenter);

    if (!actionText.isEmpty()) {
        // Stays null without an action text; relayout() relies on that to decide whether to
        // reserve room for the link.
        m_action = new QPushButton(actionText, this);
        m_action->setObjectName(u"toastAction"_s);
        m_action->setCursor(Qt::PointingHandCursor);
        m_action->setFlat(true);
        m_action->setStyleSheet(u"QPushButton { color: #7E91FA; background: transparent; border: none;"
                                u" padding: 0; font-weight: 600; }"
                                u"QPushButton:hover { color: #6A7EEB; text-decoration: underline; }"_s);
        row->addSpacing(6);
        row->addWidget(m_action, 0, Qt::AlignVCenter);
        connect(m_action, &QPushButton::clicked, this, [this] {
            // Emitted before dismiss(), so directly connected slots run while the toast still
            // counts as showing. A slot that dismisses the toast itself does no harm, as the
            // second call returns at once.
            emit actionTriggered();
            dismiss();
        });
    }

    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(0.0);
    setGraphicsEffect(m_opacity);

    m_lifeTimer = new QTimer(this);
    m_lifeTimer->setObjectName(u"lifeTimer"_s);
    m_lifeTimer->setSingleShot(true);
    m_lifeTimer->setTimerType(Qt::PreciseTimer);
    m_lifeTimer->setInterval(durationMs);
    connect(m_lifeTimer, &QTimer::timeout, this, &Toast::dismiss);

    // The toast watches its window because a child widget gets no event of its own when the parent
    // is resized.
    window->installEventFilter(this);
}

QString Toast::text() const {
    return m_text->text();
}

int Toast::durationMs() const {
    return m_lifeTimer->interval();
}

// Later calls do nothing, so the timer and a click cannot start two fades or emit dismissed()
// twice. The flag must be set before relayout(): the remaining toasts then close the gap while
// this one fades where it stands. The object lives until the fade has finished, and a slot on
// dismissed() must not delete it directly, since the fade is set up on it afterwards.
void Toast::dismiss() {
    if (m_dismissed)
        return;
    m_dismissed = true;
    m_lifeTimer->stop();
    // Clicks during the fade reach the page below, and the action cannot be triggered again.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    relayout(parentWidget());
    emit dismissed();
    auto *fadeOut = new QPropertyAnimation(m_opacity, "opacity", this);
    fadeOut->setDuration(fadeMs);
    // Starting from the current opacity avoids a jump when the toast is dismissed during its
    // fade-in, for example from 0.5 down to 0.
    fadeOut->setStartValue(m_opacity->opacity());
    fadeOut->setEndValue(0.0);
    connect(fadeOut, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    fadeOut->start();
}

void Toast::relayout(QWidget *window) {
    if (!window)
        return;
    const QList<Toast *> toasts = activeToasts(window);
    // A window 1000 px wide gives 460, one of 300 gives 268, and below 232 the floor of 200 takes
    // over.
    const int maxWidth = qMax(200, qMin(460, window->width() - 32));
    // Adding the margin back puts the card's edge, not the widget's, 40 px above the window's
    // bottom. In a window 800 px high a toast 64 px high ends at 772 and its card spans 720 to
    // 760. The next widget ends at 772 - 64 + 24 - 8 = 724, so its card ends at 712, 8 px above
    // the first.
    int bottom = window->height() - bottomGap + shadowMargin;
    // Newest at the bottom, older ones pushed upwards.
    for (auto it = toasts.crbegin(); it != toasts.crend(); ++it) {
        Toast *toast = *it;
        // A word-wrapping label asks for a narrow width; give it the width of its text so short
        // notices stay on one line and long ones wrap at the card's maximum.
        const int maxTextWidth = maxWidth - 2 * shadowMargin - 80 - (toast->m_action ? 90 : 0);
        const int naturalWidth = toast->m_text->fontMetrics().horizontalAdvance(toast->m_text->text()) + 2;
        // At the full 460 px the text gets at most 356 px, or 266 beside an action. Even at the
        // floor of 200 with an action 6 px remain, so the width is never negative.
        toast->m_text->setFixedWidth(qMin(naturalWidth, maxTextWidth));
        toast->adjustSize();
        const QSize size = toast->sizeHint().boundedTo(QSize(maxWidth, window->height()));
        toast->setGeometry((window->width() - size.width()) / 2, bottom - size.height(), size.width(),
                           size.height());
        toast->raise();
        // The next card ends `stackGap` above this card's top; the shadow margins overlap.
        bottom = bottom - size.height() + 2 * shadowMargin - stackGap;
    }
}

bool Toast::eventFilter(QObject *watched, QEvent *event) {
    // A fading toast ignores the resize. The event is only observed, and the base call lets the
    // window go on to handle it.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !m_dismissed)
        relayout(parentWidget());
    return QWidget::eventFilter(watched, event);
}

void Toast::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRectF card = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    if (m_kind == Kind::Plain) {
        // The plain kind is a flat translucent box and returns before the card painting used by
        // the other two kinds.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 115)); // black at 45 %
        painter.drawRoundedRect(card, 25, 25);
        return;
    }
    CardPainter::paintCard(painter, card, 10, QColor::fromRgba(Theme::noticeCard), shadowMargin, 70);
}

NoticeIcon::NoticeIcon(Toast::Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind) {
    setFixedSize(20, 20);
    setAttribute(Qt::WA_TranslucentBackground);
}

void NoticeIcon::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves an 18 px circle in the 20 px widget, and the glyph below gets the inner 14
    // px. Every kind other than Error is drawn as a success.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(m_kind == Toast::Kind::Error ? Theme::error : Theme::success));
    painter.drawEllipse(circle);
    Icons::paint(painter, circle.adjusted(2, 2, -2, -2), m_kind == Toast::Kind::Error ? Icon::X : Icon::Check,
                 Qt::white, Icons::boldStroke);
}
