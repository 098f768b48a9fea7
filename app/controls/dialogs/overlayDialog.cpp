/*
 * Covers a window with a dimmed dialog and reports its answer to a coroutine. Buttons, clicks
 * beside the card, Esc and window closing all lead to finishWith(), which stores the answer before
 * QDialog emits finished; run() picks it up from there through an AnswerSlot. The owner's moves
 * and resizes arrive through an event filter, so the dialog stays on top of it.
 */
#include "controls/dialogs/overlayDialog.h"

#include "controls/cardPainter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoro/QCoroSignal>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Falls back from the context's window to the active one, then to some visible top-level window
// that is not a dialog. The result is null when none exists, so the dialog must cope without an
// owner.
QWidget *ownerWindow(QWidget *context) {
    if (context)
        return context->window();
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && !qobject_cast<QDialog *>(top))
            return top;
    return nullptr;
}

// Carries one answer from the dialog to the awaiting coroutine. It lives in the coroutine's
// frame, so it outlives the dialog even when the dialog dies with its window.
class AnswerSlot : public QObject {
    Q_OBJECT
public:
    // Both finished and destroyed can report for the same dialog; only the first counts. The value
    // is set before ready(), since the waiting coroutine reads it on resuming.
    void deliver(std::optional<bool> answer) {
        if (delivered)
            return;
        delivered = true;
        value = answer;
        emit ready();
    }
    bool delivered = false;
    std::optional<bool> value;

signals:
    void ready();
};

} // namespace

OverlayDialog::OverlayDialog(QWidget *context)
    : QDialog(ownerWindow(context), Qt::Dialog | Qt::FramelessWindowHint)
    , m_owner(parentWidget())
    , m_cardColor(0xFF555555) {
    setAttribute(Qt::WA_TranslucentBackground);
    // This must come before setModal(true), which picks application modality if none has been set
    // yet.
    setWindowModality(Qt::WindowModal);
    setModal(true);

    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("dialogCard"));
    m_card->setAttribute(Qt::WA_TranslucentBackground);
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(24, 22, 24, 18);
    m_cardLayout->setSpacing(16);
    outer->addWidget(m_card, 0, 0, Qt::AlignCenter);

    if (m_owner)
        m_owner->installEventFilter(this);
}

// Subtracts both layouts' margins from the owner's width. With the default margins an owner 300
// wide leaves 300 - 48 - 48 = 204, so a preferred 320 becomes 204; the result does not drop below
// 120. `preferred` must be at least 120, as qBound() needs ordered bounds.
int OverlayDialog::contentWidthLimit(int preferred) const {
    if (!m_owner)
        return preferred;
    const QMargins outer = layout()->contentsMargins();
    const QMargins inner = m_cardLayout->contentsMargins();
    const int room = m_owner->width() - outer.left() - outer.right() - inner.left() - inner.right();
    return qBound(120, room, preferred);
}

void OverlayDialog::setCardAlignment(Qt::Alignment alignment) {
    layout()->setAlignment(m_card, alignment);
}

void OverlayDialog::setCardColor(const QColor &color) {
    m_cardColor = color;
    update();
}

void OverlayDialog::setCardRadius(int radius) {
    m_cardRadius = radius;
    update();
}

void OverlayDialog::setEdgeToEdge() {
    m_edgeToEdge = true;
    layout()->setContentsMargins(0, 0, 0, 0);
    // Item 0 is the card, the only item of the outer layout. Without an alignment it stretches
    // over its cell; setting this on the item does not mark the layout dirty, hence the
    // invalidate().
    layout()->itemAt(0)->setAlignment({});
    layout()->invalidate();
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    update();
}

void OverlayDialog::finishWith(std::optional<bool> answer) {
    if (m_finished)
        return;
    // Set before closing, because closing can come back through closeEvent() or reject(). The base
    // versions are called explicitly, as this class's reject() would refuse to close a dialog that
    // is not dismissible.
    m_finished = true;
    m_answer = answer;
    if (answer.value_or(false))
        QDialog::accept();
    else
        QDialog::reject();
}

void OverlayDialog::reject() {
    // Esc and the window manager's close land here.
    if (m_barrierDismissible)
        finishWith(std::nullopt);
}

QCoro::Task<std::optional<bool>> OverlayDialog::run(OverlayDialog *dialog) {
    AnswerSlot slot;
    QPointer<OverlayDialog> guard(dialog);
    connect(dialog, &QDialog::finished, &slot, [&slot, dialog] { slot.deliver(dialog->answer()); });
    // By now the dialog is only a bare QObject, so its answer can no longer be read.
    connect(dialog, &QObject::destroyed, &slot, [&slot] { slot.deliver(std::nullopt); });
    dialog->open();
    // If the dialog has already closed, ready() has been emitted and awaiting it would never
    // complete.
    if (!slot.delivered)
        co_await qCoro(&slot, &AnswerSlot::ready);
    // The coroutine may resume inside the dialog's own finished signal, so deletion has to wait
    // for the event loop. The guard is null if the dialog died with its window.
    if (guard)
        guard->deleteLater();
    co_return slot.value;
}

void OverlayDialog::coverOwner() {
    if (m_owner && m_owner->isVisible()) {
        setGeometry(m_owner->geometry());
        return;
    }
    // No visible owner (a notice raised while the window is hidden): a card-sized dialog in the
    // middle of the screen.
    const QSize size = sizeHint().expandedTo(QSize(360, 200));
    const QRect screen = (m_owner ? m_owner->screen() : QApplication::primaryScreen())->availableGeometry();
    setGeometry(QRect(screen.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void OverlayDialog::showEvent(QShowEvent *event) {
    // The owner may have moved while the dialog was hidden, when eventFilter() ignores it.
    coverOwner();
    QDialog::showEvent(event);
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_owner && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        isVisible())
        coverOwner();
    return QDialog::eventFilter(watched, event);
}

void OverlayDialog::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (m_edgeToEdge) {
        painter.fillRect(rect(), m_cardColor);
        return;
    }
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
    CardPainter::paintCard(painter, QRectF(m_card->geometry()), m_cardRadius, m_cardColor, 18, 90);
}

void OverlayDialog::mousePressEvent(QMouseEvent *event) {
    if (!m_card->geometry().contains(event->position().toPoint())) {
        if (m_barrierDismissible)
            finishWith(std::nullopt);
        // Accepted even when nothing closes, so a click beside a forced dialog ends here.
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void OverlayDialog::closeEvent(QCloseEvent *event) {
    // Refuses a window close that would leave a non-dismissible dialog without an answer; once
    // finishWith() has run, closing goes through.
    if (!m_finished && !m_barrierDismissible) {
        event->ignore();
        return;
    }
    if (!m_finished)
        finishWith(std::nullopt);
    QDialog::closeEvent(event);
}

#include "overlayDialog.moc"
