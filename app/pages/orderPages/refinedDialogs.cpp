/*
 * Fills two white overlay cards with centred dark text: a spinner with a message, and a title with
 * a text and one button. Both put their widgets into the card and layout that OverlayDialog
 * provides. The spinner dialog has no control that finishes it, while the alert finishes through
 * its button and can be awaited through its static show.
 */
#include "pages/orderPages/refinedDialogs.h"

#include "controls/dialogs/pickedImagesDialog.h"
#include "controls/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// The colour is fixed because these labels sit on white cards and must not take the light text
// colour used on dark surfaces.
QLabel *darkLabel(const QString &text, QWidget *parent, qreal pointSize, int weight = QFont::Normal) {
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(Theme::font(pointSize, weight));
    label->setStyleSheet(u"color: #333333;"_s);
    return label;
}

} // namespace

SyncProgressDialog::SyncProgressDialog(QWidget *context, const QString &text)
    : OverlayDialog(context) {
    setObjectName(u"syncProgressDialog"_s);
    setBarrierDismissible(false);
    setCardColor(Qt::white);
    auto *mark = new ProcessingMark(card());
    mark->setObjectName(u"syncRing"_s);
    mark->setKind(ProcessingMark::Kind::Spinner);
    cardLayout()->addWidget(mark, 0, Qt::AlignHCenter);
    m_message = darkLabel(text, card(), 10.5);
    m_message->setObjectName(u"syncMessage"_s);
    // The height of a word-wrapped label depends on its width, so a fixed width gives the layout a
    // definite height.
    m_message->setFixedWidth(contentWidthLimit(200));
    cardLayout()->addWidget(m_message);
}

TitledAlertDialog::TitledAlertDialog(QWidget *context, const QString &title, const QString &text,
                                     const QString &button)
    : OverlayDialog(context) {
    setObjectName(u"titledAlertDialog"_s);
    setCardColor(Qt::white);
    // Title and text share one width, so both wrap at the same edges.
    const int width = contentWidthLimit(300);
    auto *heading = darkLabel(title, card(), 12, QFont::DemiBold);
    heading->setObjectName(u"dialogTitle"_s);
    heading->setFixedWidth(width);
    cardLayout()->addWidget(heading);
    auto *message = darkLabel(text, card(), 10.5);
    message->setObjectName(u"dialogText"_s);
    message->setFixedWidth(width);
    cardLayout()->addWidget(message);
    auto *ok = new QPushButton(button, card());
    ok->setObjectName(u"dialogButton"_s);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(u"QPushButton { background: #7E91FA; color: white; border: none; min-width: 96px;"
                      " min-height: 32px; border-radius: 8px; }"_s);
    cardLayout()->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, [this] { finishWith(true); });
}

// A coroutine keeps its value parameters in its own frame, so the strings do not depend on the
// caller's temporaries while it waits. The value passed to finishWith is dropped: the caller
// learns that the dialog has finished, not how.
QCoro::Task<void> TitledAlertDialog::show(QWidget *context, QString title, QString text, QString button) {
    auto running = OverlayDialog::run(new TitledAlertDialog(context, title, text, button));
    co_await running;
}
