/*
 * Opens one menu from two triggers: a context menu event that reaches the wrapper, and a
 * single-shot timer started by a left press anywhere in the watched subtree. The event filter
 * starts and stops that timer, and both triggers end in openMenu, which announces the request
 * before showing the menu.
 */
#include "controls/customContextMenuArea.h"

#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

CustomContextMenuArea::CustomContextMenuArea(QWidget *child, QMenu *menu, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_menu(menu)
    , m_longPress(new QTimer(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(m_longPress, &QTimer::timeout, this, [this] { openMenu(m_pressGlobal); });
    watch(child);
}

void CustomContextMenuArea::setLongPressMs(int ms) {
    m_longPress->setInterval(ms);
}

int CustomContextMenuArea::longPressMs() const {
    return m_longPress->interval();
}

void CustomContextMenuArea::watch(QObject *object) {
    // Presses land on the innermost widget, so the whole subtree is watched, including widgets
    // added later.
    object->installEventFilter(this);
    for (QObject *child : object->children())
        if (child->isWidgetType())
            watch(child);
}

void CustomContextMenuArea::contextMenuEvent(QContextMenuEvent *event) {
    openMenu(event->globalPos());
    event->accept();
}

bool CustomContextMenuArea::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject *added = static_cast<QChildEvent *>(event)->child();
        // Filtering the new widget is enough for what it gains later, since its own ChildAdded
        // events then arrive here too.
        if (added->isWidgetType())
            watch(added);
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressGlobal = mouse->globalPosition().toPoint();
            m_longPress->start();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Small jitter keeps the press alive; moving beyond the platform's drag distance means a
        // drag, not a hold.
        if (m_longPress->isActive() && (mouse->globalPosition().toPoint() - m_pressGlobal).manhattanLength() >
                                           QApplication::startDragDistance())
            m_longPress->stop();
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::Hide:
        m_longPress->stop();
        break;
    default:
        break;
    }
    // The base filter consumes nothing, so the watched widgets still receive their presses and
    // clicks.
    return QWidget::eventFilter(watched, event);
}

void CustomContextMenuArea::openMenu(const QPoint &globalPos) {
    // A right click during a pending hold must not lead to a second opening when the timer runs
    // out.
    m_longPress->stop();
    // The emptiness check comes after the signal, so a slot may fill or replace the menu.
    emit menuRequested(globalPos);
    if (m_menu && !m_menu->isEmpty())
        m_menu->popup(globalPos);
}
