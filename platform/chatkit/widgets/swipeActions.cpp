/*
 * Turns mouse events on an item view's viewport into a sideways slide of one row, and paints and
 * hit-tests the actions this uncovers. The event filter notes a press, turns moves into an offset
 * once they count as a drag, and on release settles the row open or shut, or reports the action
 * hit. Painting reads that state through offset(), while setOffset() and close() change it and
 * request the repaint.
 */
#include "swipeActions.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace chatkit {

SwipeActions::SwipeActions(QAbstractItemView &view, ActionsOf actionsOf, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_actionsOf(std::move(actionsOf))
    , m_viewport(view.viewport()) {
    m_viewport->installEventFilter(this);
    connect(m_view.verticalScrollBar(), &QScrollBar::valueChanged, this, &SwipeActions::close);
    // Rows that come, go or move take the open row's place: it closes.
    if (QAbstractItemModel *model = m_view.model()) {
        // Only the model present now is connected, so the view needs its model before this object
        // is created.
        connect(model, &QAbstractItemModel::rowsInserted, this, &SwipeActions::close);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &SwipeActions::close);
        connect(model, &QAbstractItemModel::rowsMoved, this, &SwipeActions::close);
        connect(model, &QAbstractItemModel::modelReset, this, &SwipeActions::close);
        connect(model, &QAbstractItemModel::layoutChanged, this, &SwipeActions::close);
    }
}

int SwipeActions::paneWidth(int rowWidth, int actions) {
    if (actions <= 0)
        return 0;
    // The cast drops the fraction: a row 310 wide gets 238 pixels for three actions and 155 for
    // two.
    return int(rowWidth * (actions >= 3 ? wideShare : narrowShare));
}

QRect SwipeActions::rowRect(int row) const {
    return m_view.visualRect(m_view.model()->index(row, 0));
}

int SwipeActions::paneOf(int row) const {
    return paneWidth(rowRect(row).width(), int(m_actionsOf(row).size()));
}

int SwipeActions::offset(int row) const {
    if (row != m_row || row < 0)
        return 0;
    // At rest the width is worked out afresh, so an open row still fits its pane after the view
    // was resized; m_offset counts only during a drag.
    return m_dragging ? m_offset : paneOf(row);
}

void SwipeActions::close() {
    if (m_row < 0 && !m_dragging)
        return;
    // The row number is kept aside because its rectangle still needs a repaint once the state is
    // cleared.
    const int row = m_row;
    m_row = -1;
    m_offset = 0;
    m_dragging = false;
    if (row >= 0)
        m_view.viewport()->update(rowRect(row));
}

void SwipeActions::setOffset(int row, int offset) {
    m_row = row;
    m_offset = offset;
    m_view.viewport()->update(rowRect(row));
}

int SwipeActions::actionAt(QPoint pos) const {
    if (!isOpen())
        return -1;
    const QRect row = rowRect(m_row);
    const int count = int(m_actionsOf(m_row).size());
    const int pane = paneWidth(row.width(), count);
    // QRect::right() is the last pixel inside the row, hence the + 1 to get the edge after it.
    const QRect paneRect(row.right() + 1 - pane, row.top(), pane, row.height());
    if (!paneRect.contains(pos) || count == 0)
        return -1;
    // Integer division turns the distance into the pane into an index: with three actions in 238
    // pixels, 100 gives 300 / 238 = 1.
    return std::min(count - 1, (pos.x() - paneRect.left()) * count / pane);
}

void SwipeActions::paintActions(QPainter &painter, const QRect &rowRect, int row, const QFont &font) const {
    const int shown = offset(row);
    if (shown <= 0)
        return;
    const QList<Action> actions = m_actionsOf(row);
    const int pane = paneWidth(rowRect.width(), int(actions.size()));
    painter.save();
    // The boxes are laid out for the full pane and the clip uncovers them from the right, so they
    // stay in place while the row slides.
    painter.setClipRect(QRect(rowRect.right() + 1 - shown, rowRect.top(), shown, rowRect.height()));
    painter.setFont(font);
    for (int i = 0; i < actions.size(); ++i) {
        // Both edges are derived from the whole pane, so rounding leaves no gaps: 238 pixels for
        // three actions split into 79, 79 and 80.
        const int left = rowRect.right() + 1 - pane + i * pane / int(actions.size());
        const int right = rowRect.right() + 1 - pane + (i + 1) * pane / int(actions.size());
        const QRect box(left, rowRect.top(), right - left, rowRect.height());
        painter.fillRect(box, actions.at(i).colour);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, actions.at(i).text);
    }
    painter.restore();
}

// Returning true keeps an event from the view, false lets the view handle it as usual.
bool SwipeActions::eventFilter(QObject *watched, QEvent *event) {
    // The viewport is compared by its address: events reach the filter while the view is being
    // destroyed too, when it can no longer be asked for anything.
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPoint pos = mouse->position().toPoint();
        const int row = m_view.indexAt(pos).row();
        m_pressPos = pos;
        m_pressRow = row;
        m_pressAction = -1;
        m_swallowRelease = false;
        // A press outside the rows gives row -1 and can't start a drag.
        m_pressed = row >= 0;
        m_startOffset = 0;
        if (!isOpen())
            return false;
        // With a row open, a press belongs to the swipe: an action, a drag of the open row, or
        // another row's, which closes the open one first (and is no tap of that row).
        m_swallowRelease = true;
        m_pressAction = actionAt(pos);
        if (m_pressAction >= 0)
            m_pressed = false;
        else if (row == m_row)
            m_startOffset = offset(row);
        else
            close();
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton))
            return m_swallowRelease;
        const QPoint pos = mouse->position().toPoint();
        // Positive when the pointer has moved left, the direction in which the offset grows.
        const int dx = m_pressPos.x() - pos.x();
        const int dy = m_pressPos.y() - pos.y();
        // The move must be long enough and more sideways than vertical: 8 left and 3 down starts a
        // drag, 8 left and 9 down doesn't.
        if (!m_dragging && std::abs(dx) >= dragThreshold && std::abs(dx) > std::abs(dy)) {
            // This must come before m_dragging is set, since close() clears that flag.
            if (m_row != m_pressRow)
                close();
            m_dragging = true;
            m_swallowRelease = true;
        }
        // Dragging an open row continues from its full pane: from 155, a move of 40 to the right
        // gives 115.
        if (m_dragging)
            setOffset(m_pressRow, std::clamp(m_startOffset + dx, 0, paneOf(m_pressRow)));
        return m_swallowRelease;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const bool swallow = m_swallowRelease;
        m_pressed = false;
        m_swallowRelease = false;
        if (m_pressAction >= 0) {
            const int row = m_row;
            const int action = std::exchange(m_pressAction, -1);
            // The release must hit the action that was pressed; sliding off it cancels and leaves
            // the row open. If the row closed in between, actionAt() gives -1 and nothing runs.
            if (actionAt(mouse->position().toPoint()) == action) {
                // Closing first means that receivers of the signal find no row open; row was
                // copied above because close() resets m_row.
                close();
                emit actionTriggered(row, action);
            }
            return true;
        }
        if (m_dragging) {
            // Past half of the pane it opens fully, else it slides back.
            const int row = m_pressRow;
            // With a pane of 155, an offset of 78 opens the row and 77 closes it. A row without
            // actions has a pane of 0 and closes.
            const bool open = m_offset * 2 > paneOf(row);
            m_dragging = false;
            if (open)
                setOffset(row, paneOf(row));
            else
                close();
            return true;
        }
        // The press met an open row but neither hit an action nor became a drag, so this plain
        // click just closes it.
        if (swallow)
            close();
        return swallow;
    }
    case QEvent::MouseButtonDblClick:
        // Qt sends this in place of the second press, so an open row has to hold it back from the
        // list as well.
        return isOpen();
    default:
        return false;
    }
}

} // namespace chatkit
