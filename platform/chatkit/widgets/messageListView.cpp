/*
 * Shows the message list and holds the reading position while rows are added or removed.
 * captureAnchor runs before a change, while the scroll bar still describes the old rows, and
 * restoreAnchor runs once the scroll bar's range has changed. m_followNewest takes precedence over
 * m_pinBottom, and with neither set the scroll value is left alone. Mouse events are resolved
 * through the delegate's hitTest and leave as signals.
 */
#include "chatkit/widgets/messageListView.h"

#include "chatkit/core/messageListModel.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace chatkit {

MessageListView::MessageListView(MessageListModel &model, MessageDelegate &delegate, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_delegate(delegate) {
    setObjectName(QStringLiteral("messageHistory"));
    setModel(&m_model);
    setItemDelegate(&m_delegate);
    // The delegate keeps a pointer to this view's blink state and one hovered row, so it can serve
    // one view at a time.
    m_delegate.setBlink(&m_blink);
    // The anchor distances and the oldest edge margin are in pixels, so the scroll bar has to
    // count pixels too.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(NoSelection);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events would come only with a button held and the hover bar would not
    // follow the pointer.
    setMouseTracking(true);
    setFrameShape(NoFrame);
    setResizeMode(Adjust);
    setUniformItemSizes(false);
    verticalScrollBar()->setSingleStep(24);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, m_delegate.style().listBackground);
    setPalette(palette);

    m_blinkTimer.setInterval(HighlightBlink::intervalMs);
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        // The repaint below also runs on the final tick, so the row is drawn once more after the
        // blinking ends.
        if (!m_blink.tick())
            m_blinkTimer.stop();
        viewport()->update();
    });
    connect(&m_model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int) { captureAnchor(first); });
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_followNewest = true; });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        // The edge is checked here as well because a range can change while the value stays put,
        // as in a list too short to scroll.
        restoreAnchor();
        checkOldestEdge();
    });
    // Emitted for the user's scrolling but not for setValue, and before the value changes, so the
    // handler below already sees the pin released.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        // The user scrolls: where the view is now is what the next changes keep.
        m_pinBottom = false;
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // While pinned, value changes may come from restoring the distance and must not switch
        // following on or off.
        if (!m_pinBottom)
            m_followNewest = isAtNewest();
        checkOldestEdge();
    });
}

QString MessageListView::idAt(const QModelIndex &index) const {
    return index.isValid() ? m_model.message(index.row()).msgID : QString();
}

// Four pixels of slack: with a maximum of 1000, 996 counts as the newest end and 995 does not. A
// list too short to scroll counts too.
bool MessageListView::isAtNewest() const {
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() >= bar->maximum() - 4;
}

// `first` is the first row about to change. Following goes on only if the view really is at the
// newest end at this moment.
void MessageListView::captureAnchor(int first) {
    m_followNewest = m_followNewest && isAtNewest();
    if (m_followNewest)
        return;
    const QModelIndex top = indexAt(QPoint(1, 1));
    if (top.isValid() && first <= top.row()) {
        // Rows above what is shown: the distance from the newest end is what stays.
        if (!m_pinBottom)
            m_bottomDistance = verticalScrollBar()->maximum() - verticalScrollBar()->value();
        m_pinBottom = true;
    } else if (m_pinBottom) {
        // Rows below: from now on the distance from the top is what stays.
        restoreAnchor();
        m_pinBottom = false;
    }
}

void MessageListView::restoreAnchor() {
    QScrollBar *bar = verticalScrollBar();
    if (m_followNewest)
        bar->setValue(bar->maximum());
    else if (m_pinBottom)
        bar->setValue(bar->maximum() - m_bottomDistance);
}

void MessageListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) {
    // Must precede the base call, while the old layout can still be asked for the top row.
    captureAnchor(start);
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

// Can fire many times while the view stays near the top, so the receiver has to cope with repeats.
void MessageListView::checkOldestEdge() {
    if (m_model.rowCount() > 0 && verticalScrollBar()->value() <= oldestEdgeMargin)
        emit oldestEdgeReached();
}

bool MessageListView::centerOn(const QString &msgID) {
    const int row = m_model.rowOf(msgID);
    if (row < 0)
        return false;
    // Both anchors are released first, or the next range change would pull the view away from the
    // message. If the jump ends at the newest end, the valueChanged handler turns following on
    // again.
    m_followNewest = false;
    m_pinBottom = false;
    scrollTo(m_model.index(row), PositionAtCenter);
    m_blink.start(msgID);
    m_blinkTimer.start();
    viewport()->update();
    return true;
}

void MessageListView::scrollToNewest() {
    // Following stays on, so rows laid out after this call still end with the view at the bottom.
    m_followNewest = true;
    m_pinBottom = false;
    scrollToBottom();
}

void MessageListView::mouseMoveEvent(QMouseEvent *event) {
    // Off the rows the index is invalid and its row is -1, which clears the hover bar.
    const int row = indexAt(event->position().toPoint()).row();
    if (row != m_hoveredRow) {
        m_hoveredRow = row;
        m_delegate.setHoveredRow(row);
        viewport()->update();
    }
    QListView::mouseMoveEvent(event);
}

void MessageListView::leaveEvent(QEvent *event) {
    m_hoveredRow = -1;
    m_delegate.setHoveredRow(-1);
    viewport()->update();
    QListView::leaveEvent(event);
}

void MessageListView::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    const QString id = idAt(index);
    // visualRect and pos are both in viewport coordinates, as hitTest needs.
    const MessageDelegate::Hit hit = m_delegate.hitTest(visualRect(index), index, pos);
    switch (hit.part) {
    case MessageDelegate::Part::Link:
        emit linkActivated(id, hit.detail);
        break;
    case MessageDelegate::Part::SendFailed:
        emit sendFailedClicked(id);
        break;
    case MessageDelegate::Part::Reaction:
        emit reactionClicked(id, hit.detail);
        break;
    case MessageDelegate::Part::Avatar:
        emit avatarClicked(id);
        break;
    case MessageDelegate::Part::Element:
        emit elementActivated(id);
        break;
    case MessageDelegate::Part::React:
    case MessageDelegate::Part::Reply:
    case MessageDelegate::Part::Forward:
    case MessageDelegate::Part::More:
        // The four buttons share one signal; the part tells them apart.
        emit actionRequested(id, hit.part, event->globalPosition().toPoint());
        break;
    default:
        break;
    }
    event->accept();
}

void MessageListView::contextMenuEvent(QContextMenuEvent *event) {
    const QModelIndex index = indexAt(event->pos());
    const MessageDelegate::Hit hit = m_delegate.hitTest(visualRect(index), index, event->pos());
    // For an invalid index hitTest returns Part::None, so a right click beside the rows emits
    // nothing.
    if (hit.part == MessageDelegate::Part::Element || hit.part == MessageDelegate::Part::Link)
        emit actionRequested(idAt(index), MessageDelegate::Part::More, event->globalPos());
}

} // namespace chatkit
