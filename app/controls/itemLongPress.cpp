/*
 * Watches a view's viewport through an event filter and turns a left press held for the set time
 * into longPressed. The press starts a single-shot timer; a release, or a move beyond the drag
 * distance, stops it. The filter returns false throughout, so the view still handles the events
 * itself.
 */
#include "controls/itemLongPress.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

ItemLongPress::ItemLongPress(QAbstractItemView *view, int ms)
    : QObject(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(ms);
    connect(m_timer, &QTimer::timeout, this, [this] {
        const QModelIndex index = m_view->indexAt(m_pressPos);
        // A press on empty space has no valid index, so it does not count as a long press.
        if (!index.isValid())
            return;
        m_fired = true;
        emit longPressed(index, m_pressPos);
    });
    m_viewport->installEventFilter(this);
}

bool ItemLongPress::eventFilter(QObject *watched, QEvent *event) {
    // Compared with the viewport kept at the start: the view may be half destroyed by now.
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Reset by the next press and not by the release, so fired() still holds while the
            // closing click is handled.
            m_fired = false;
            m_pressPos = mouse->position().toPoint();
            m_timer->start();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_timer->isActive() &&
            (mouse->position().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance())
            m_timer->stop();
        break;
    }
    case QEvent::MouseButtonRelease:
        m_timer->stop();
        break;
    default:
        break;
    }
    return false;
}
