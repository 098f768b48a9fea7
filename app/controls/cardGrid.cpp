#include "controls/cardGrid.h"

#include "pages/orderPages/orderCardDelegate.h"

#include <QAction>
#include <QActionGroup>
#include <QListView>
#include <QMenu>
#include <QScrollBar>

namespace CardGrid {

void setUp(QListView *grid) {
    grid->setViewMode(QListView::IconMode);
    grid->setMovement(QListView::Static);
    grid->setFlow(QListView::LeftToRight);
    grid->setWrapping(true);
    grid->setResizeMode(QListView::Adjust);
    grid->setUniformItemSizes(true);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setMouseTracking(true);
    grid->viewport()->setAttribute(Qt::WA_Hover); // cards light up under the pointer
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setCursor(Qt::PointingHandCursor);
}

std::optional<QSize> relayout(QListView *grid) {
    const int width = grid->viewport()->width();
    const QSize cell = OrderCardDelegate::cellSize(width);
    if (cell == grid->gridSize())
        return std::nullopt;
    grid->setGridSize(cell);
    grid->verticalScrollBar()->setSingleStep(cell.height() / 4);
    return OrderCardDelegate::cardSize(width);
}

QAction *addChoice(QMenu *menu, QActionGroup *group, const QString &text, const QVariant &value) {
    QAction *action = menu->addAction(text);
    action->setCheckable(true);
    action->setData(value);
    group->addAction(action);
    return action;
}

void check(QActionGroup *group, const QVariant &value) {
    for (QAction *action : group->actions())
        action->setChecked(action->data() == value);
}

} // namespace CardGrid
