/*
 * Fills the card inherited from OverlayDialog with one of two contents: a question with a cancel
 * and a confirm button, or a plain message without buttons. The constructors build and style the
 * widgets and fit the text to the owner window's width. Both buttons end in finishWith(), and the
 * base class does the opening, dismissing and handing back of the answer.
 */
#include "controls/dialogs/confirmDialog.h"

#include "controls/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The selectors use the object names the constructor gives the two buttons, so renaming one there
// drops its colours here. Only the cancel button depends on the look.
QString buttonStyle(ConfirmDialog::Look look) {
    const QString secondary =
        look == ConfirmDialog::Look::Dark
            ? u"QPushButton#cancelButton { background: rgba(255,255,255,0.10); color: #F2F2F5;"
              u" border: 1px solid rgba(255,255,255,0.16); }"
              u"QPushButton#cancelButton:hover { background: rgba(255,255,255,0.18); }"_s
            : u"QPushButton#cancelButton { background: #FFFFFF; color: #333333;"
              u" border: 1px solid #DCDCE0; }"
              u"QPushButton#cancelButton:hover { background: #F0F0F3; }"_s;
    return u"QPushButton { min-width: 76px; min-height: 32px; border-radius: 8px; padding: 0 16px;"
           u" font-size: 10pt; }"
           u"QPushButton#confirmButton { background: #7E91FA; color: white; border: none; font-weight: 600; }"
           u"QPushButton#confirmButton:hover { background: #93A3FB; }"
           u"QPushButton#confirmButton:pressed { background: #6A7EEB; }"_s +
           secondary;
}

// A word-wrapping label asks for a narrow width; short texts should stay on one line and long
// ones wrap at `maxWidth`.
void fitWrappedLabel(QLabel *label, int minWidth, int maxWidth) {
    // The widest single line decides, since explicit line breaks stay. The font must already be
    // set, because the measurement uses the label's own metrics.
    int natural = 0;
    for (const QString &line : label->text().split(QLatin1Char('\n')))
        natural = qMax(natural, label->fontMetrics().horizontalAdvance(line) + 2);
    // With limits 260 and 380, a text 120 wide gets 260, one of 300 gets 300, and one of 900 gets
    // 380 and wraps.
    label->setMinimumWidth(qBound(minWidth, natural, maxWidth));
    label->setMaximumWidth(maxWidth);
}

} // namespace

ConfirmDialog::ConfirmDialog(QWidget *context, const QString &text, const QString &cancelText,
                             const QString &confirmText, Look look)
    : OverlayDialog(context) {
    const bool dark = look == Look::Dark;
    setCardColor(QColor::fromRgba(dark ? Theme::dialogGrey : Theme::noticeCard));

    m_text = new QLabel(text, card());
    m_text->setObjectName(u"dialogText"_s);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFont(Theme::font(11));
    const int maxWidth = contentWidthLimit(380);
    // In a narrow window the limit can fall to 120, so the lower bound is cut to it as well.
    // Otherwise the minimum passed to qBound would exceed the maximum.
    fitWrappedLabel(m_text, qMin(260, maxWidth), maxWidth);
    m_text->setStyleSheet(dark ? u"color: #F2F2F5;"_s : u"color: #333333;"_s);
    cardLayout()->addWidget(m_text);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_cancel = new QPushButton(cancelText, card());
    m_cancel->setObjectName(u"cancelButton"_s);
    m_confirm = new QPushButton(confirmText, card());
    m_confirm->setObjectName(u"confirmButton"_s);
    // Enter presses this button unless another button has the focus.
    m_confirm->setDefault(true);
    for (QPushButton *button : {m_cancel, m_confirm})
        button->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    cardLayout()->addLayout(buttons);
    card()->setStyleSheet(buttonStyle(look));

    connect(m_cancel, &QPushButton::clicked, this, [this] { finishWith(false); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { finishWith(true); });
}

// With the barrier off, the base class ignores Esc, clicks beside the card and close requests, so
// the confirm button is the user's remaining way out.
void ConfirmDialog::setForced(bool forced) {
    m_cancel->setVisible(!forced);
    setBarrierDismissible(!forced);
}

SimpleAlertDialog::SimpleAlertDialog(QWidget *context, const QString &text)
    : OverlayDialog(context) {
    setCardColor(Qt::white);
    setCardRadius(10);
    // Set before contentWidthLimit() runs below, as that subtracts these margins. A 400 wide owner
    // leaves 400 - 48 - 40 = 312 for the text.
    cardLayout()->setContentsMargins(20, 16, 20, 16);
    m_text = new QLabel(text, card());
    m_text->setObjectName(u"dialogText"_s);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setFont(Theme::font(9.5));
    // A lower bound of 0 lets the card shrink around a short message.
    fitWrappedLabel(m_text, 0, contentWidthLimit(360));
    m_text->setStyleSheet(u"color: black;"_s);
    cardLayout()->addWidget(m_text);
}
