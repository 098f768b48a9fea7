#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPoint>

class QAbstractItemView;
class QTimer;

// A long press on an item of `view`: the left button held `ms` on one item without moving
// further than a drag would start. The click that ends a long press still arrives; fired() tells
// the view's click handler to leave it alone.
class ItemLongPress : public QObject {
    Q_OBJECT
public:
    ItemLongPress(QAbstractItemView *view, int ms);

    // The press now ending was a long press.
    bool fired() const { return m_fired; }

signals:
    // `position` in the view's viewport.
    void longPressed(const QModelIndex &index, const QPoint &position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_view;
    QObject *m_viewport;
    QTimer *m_timer;
    QPoint m_pressPos;
    bool m_fired = false;
};
