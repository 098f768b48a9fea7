#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class QAbstractItemView;
class QPainter;

namespace chatkit {

// Swiping a row of a painted list sideways: a drag to the left slides the row and reveals its
// actions on the right; a click on a revealed action runs it. Only one row is open at a time;
// scrolling, a change of the rows or a click anywhere else closes it. No widget per row: the
// list's delegate asks offset() and paints the pane with paintActions().
class SwipeActions : public QObject {
    Q_OBJECT
public:
    struct Action {
        QString text;
        QColor colour;
    };
    // The actions of a row, left to right.
    using ActionsOf = std::function<QList<Action>(int row)>;

    // A drag shorter than this does not count as a swipe.
    static constexpr int dragThreshold = 8;
    // The pane takes this share of the row's width with three actions or more, else the smaller one.
    static constexpr double wideShare = 0.77;
    static constexpr double narrowShare = 0.5;

    // Watches `view`'s viewport; `view` must outlive this object.
    SwipeActions(QAbstractItemView &view, ActionsOf actionsOf, QObject *parent = nullptr);

    // The open or dragged row, -1 for none.
    int openRow() const { return m_row; }
    bool isOpen() const { return m_row >= 0 && !m_dragging && m_offset > 0; }
    // How far `row` is slid to the left, in pixels.
    int offset(int row) const;
    void close();

    // The pane width for a row of `rowWidth` pixels with `actions` actions.
    static int paneWidth(int rowWidth, int actions);
    // The action under `pos` (viewport coordinates) of the open row; -1 for none.
    int actionAt(QPoint pos) const;
    // Paints the revealed part of `row`'s pane inside `rowRect`.
    void paintActions(QPainter &painter, const QRect &rowRect, int row, const QFont &font) const;

signals:
    void actionTriggered(int row, int action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect rowRect(int row) const;
    int paneOf(int row) const;
    void setOffset(int row, int offset);

    QAbstractItemView &m_view;
    ActionsOf m_actionsOf;
    QObject *m_viewport;
    int m_row = -1;
    int m_offset = 0;
    // The press being followed: where it started, on which row, the row's offset then.
    bool m_pressed = false;
    bool m_dragging = false;
    // A press that closes the open row or hits its pane is not the list's: its release is eaten.
    bool m_swallowRelease = false;
    int m_pressAction = -1;
    QPoint m_pressPos;
    int m_pressRow = -1;
    int m_startOffset = 0;
};

} // namespace chatkit
