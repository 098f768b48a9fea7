#pragma once

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QTimer;

// Wraps a page element so that a right click, or pressing and holding the primary button, opens
// the given context menu at the pointer.
class CustomContextMenuArea : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `child`; `menu` stays the caller's (it may be shared by several areas).
    CustomContextMenuArea(QWidget *child, QMenu *menu, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    void setMenu(QMenu *menu) { m_menu = menu; }
    QMenu *menu() const { return m_menu; }
    // How long the primary button must stay down for a long press (the platform's hold time by
    // default).
    void setLongPressMs(int ms);
    int longPressMs() const;

signals:
    // Emitted before the menu opens, so owners can adjust its entries for this element.
    void menuRequested(const QPoint &globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QObject *object);
    void openMenu(const QPoint &globalPos);

    QWidget *m_child;
    QPointer<QMenu> m_menu;
    QTimer *m_longPress;
    QPoint m_pressGlobal;
};
