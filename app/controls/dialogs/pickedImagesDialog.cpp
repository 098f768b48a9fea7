/*
 * Shows the progress of a PickedImagesProcessing in a dialog and offers to cancel it or, once it
 * is done, to start the upload. Each changed signal leads to showState(), which derives every
 * visible part from the current phase, so no progress is kept in the dialog. ProcessingMark draws
 * the matching symbol and runs its timer only while it spins.
 */
#include "controls/dialogs/pickedImagesDialog.h"

#include "controls/dialogs/customSnackbar.h"
#include "controls/icons/icons.h"
#include "controls/theme.h"
#include "services/upload/pickedImagesProcessing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// A full turn takes 360 / 8 = 45 steps of 16 ms, about 0.7 seconds.
constexpr int spinnerStepMs = 16;
constexpr int spinnerStepDegrees = 8;
constexpr int cardWidth = 320;
} // namespace

PickedImagesDialog::PickedImagesDialog(QWidget *context, AppEvents &events,
                                       PickedImagesProcessing &processing)
    : OverlayDialog(context)
    , m_context(context)
    , m_events(events)
    , m_processing(processing) {
    setObjectName(u"pickedImagesDialog"_s);
    // Esc, clicks beside the card and window closing are all ignored, so the dialog ends only
    // through its two buttons.
    setBarrierDismissible(false);
    setCardColor(Qt::white);
    const int width = contentWidthLimit(cardWidth);

    auto *title = new QLabel(u"处理中..."_s, card());
    title->setObjectName(u"dialogTitle"_s);
    title->setFont(Theme::font(12, QFont::DemiBold));
    title->setStyleSheet(u"color: #333333;"_s);
    cardLayout()->addWidget(title);

    m_mark = new ProcessingMark(card());
    m_mark->setObjectName(u"processingMark"_s);
    cardLayout()->addWidget(m_mark, 0, Qt::AlignHCenter);
    m_progress = new QProgressBar(card());
    m_progress->setObjectName(u"processingProgress"_s);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->setStyleSheet(u"QProgressBar { background: #E6E8F5; border: none; border-radius: 3px; }"
                              "QProgressBar::chunk { background: #7E91FA; border-radius: 3px; }"_s);
    cardLayout()->addWidget(m_progress);

    m_message = new QLabel(card());
    m_message->setObjectName(u"processingMessage"_s);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(Theme::font(10.5));
    m_message->setStyleSheet(u"color: #333333;"_s);
    // A wrapping label has no natural width of its own; fixing it keeps the card from changing
    // width as messages change.
    m_message->setFixedWidth(width);
    cardLayout()->addWidget(m_message);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"取消"_s, card());
    m_cancel->setObjectName(u"cancelButton"_s);
    m_start = new QPushButton(u"开始上传"_s, card());
    m_start->setObjectName(u"startUploadButton"_s);
    for (QPushButton *button : {m_cancel, m_start}) {
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    cardLayout()->addLayout(buttons);
    card()->setStyleSheet(
        u"QPushButton { min-width: 76px; min-height: 32px; border-radius: 8px; padding: 0 16px; }"
        "QPushButton#startUploadButton { background: #7E91FA; color: white; border: none; }"
        "QPushButton#startUploadButton:hover { background: #93A3FB; }"
        "QPushButton#cancelButton { background: #FFFFFF; color: #333333;"
        " border: 1px solid #DCDCE0; }"_s);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Processing is told to stop before the dialog closes and the awaiting caller resumes.
        m_processing.cancel();
        finishWith(false);
    });
    connect(m_start, &QPushButton::clicked, this, [this] {
        // The dialog closes first, but this object stays usable for the next line because run()
        // deletes it with deleteLater(). The toast is shown for the context, not for the closing
        // dialog.
        finishWith(true);
        customSnackbar::uploadToast(m_context, m_events);
    });
    connect(&m_processing, &PickedImagesProcessing::changed, this, &PickedImagesDialog::showState);
    // Processing may have moved on before the connection existed, so the current state is read
    // once here.
    showState();
}

// Completes when the dialog has closed, whichever button was used: the answer is dropped. `events`
// and `processing` are held by reference and must stay valid while the dialog is open.
QCoro::Task<void> PickedImagesDialog::show(QWidget *context, AppEvents &events,
                                           PickedImagesProcessing &processing) {
    auto *dialog = new PickedImagesDialog(context, events, processing);
    co_await OverlayDialog::run(dialog);
}

void PickedImagesDialog::showState() {
    using Phase = PickedImagesProcessing::Phase;
    const Phase phase = m_processing.phase();
    m_message->setText(m_processing.message());
    m_progress->setVisible(phase == Phase::Counting);
    // A range of 0 to 0 would turn the bar into a busy indicator, so an unknown total of 0 becomes
    // 0 to 1. The range comes before the value, since QProgressBar ignores values outside its
    // range: 3 of 12 shows a quarter.
    m_progress->setRange(0, qMax(1, m_processing.total()));
    m_progress->setValue(m_processing.count());
    switch (phase) {
    case Phase::Waiting:
        m_mark->setKind(ProcessingMark::Kind::Spinner);
        break;
    case Phase::Counting:
        // The bar replaces the mark while counting; None also stops the spinner's timer.
        m_mark->setKind(ProcessingMark::Kind::None);
        break;
    case Phase::Done:
        m_mark->setKind(ProcessingMark::Kind::Done);
        break;
    case Phase::Failed:
        m_mark->setKind(ProcessingMark::Kind::Failed);
        break;
    }
    m_mark->setVisible(phase != Phase::Counting);
    // Cancel stays available after a failure, where it is the only way to close the dialog.
    m_cancel->setVisible(phase != Phase::Done);
    m_start->setVisible(phase == Phase::Done);
    if (phase == Phase::Done)
        m_start->setDefault(true);
}

ProcessingMark::ProcessingMark(QWidget *parent)
    : QWidget(parent) {
    setFixedSize(sizeHint());
}

// showState() calls this on every change, so an unchanged kind returns early without a repaint. A
// nonzero m_timer means the timer is running, which keeps a second one from being started.
void ProcessingMark::setKind(Kind kind) {
    if (kind == m_kind)
        return;
    m_kind = kind;
    if (kind == Kind::Spinner && !m_timer)
        m_timer = startTimer(spinnerStepMs);
    if (kind != Kind::Spinner && m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    update();
}

void ProcessingMark::timerEvent(QTimerEvent *event) {
    // Timers other than the spinner's belong to the base class.
    if (event->timerId() != m_timer)
        return QWidget::timerEvent(event);
    // Keeps the angle below a full turn: 352 + 8 wraps to 0.
    m_angle = (m_angle + spinnerStepDegrees) % 360;
    update();
}

void ProcessingMark::paintEvent(QPaintEvent *) {
    if (m_kind == Kind::None)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The spinner's pen is 4 wide and reaches 2 beyond its path, so an inset of 3 keeps the stroke
    // and its smoothed edge inside the widget.
    const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
    switch (m_kind) {
    case Kind::Spinner:
        painter.setPen(QPen(QColor::fromRgba(Theme::accent), 4, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts in sixteenths of a degree, anticlockwise. The negated start makes the
        // arc turn clockwise as the angle grows: 8 degrees starts at -128, and the arc spans three
        // quarters of the circle.
        painter.drawArc(circle, -m_angle * 16, 270 * 16);
        break;
    case Kind::Done:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(Theme::success));
        painter.drawEllipse(circle);
        // The symbol is inset by 4 more on each side, leaving a coloured rim around it.
        Icons::paint(painter, circle.adjusted(4, 4, -4, -4), Icon::Check, Qt::white, Icons::boldStroke);
        break;
    case Kind::Failed:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(Theme::error));
        painter.drawEllipse(circle);
        Icons::paint(painter, circle.adjusted(4, 4, -4, -4), Icon::X, Qt::white, Icons::boldStroke);
        break;
    case Kind::None:
        break;
    }
}
