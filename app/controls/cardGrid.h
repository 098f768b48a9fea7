#pragma once

#include <QSize>
#include <QString>
#include <QVariant>

#include <optional>

class NetworkImageCache;
class QAction;
class QActionGroup;
class QListView;
class QMenu;
class QPainter;
class QRect;
class QUrl;

// What the list pages' card grids share: how the view is set up, the card layout for its width
// (cards at most 200 wide, 16 apart, rows 24 apart, 3:4), the card's background, cover and hover
// outline, and the checkable choices of their menus (the sort buttons are SortMenus).
namespace CardGrid {

// Wrapping rows of equal cells, no selection or editing, pixel scrolling, hover, context-menu
// requests and the pointing hand.
void setUp(QListView *grid);
// Fits the cells to the viewport's width; the new card size when it changed.
std::optional<QSize> relayout(QListView *grid);

// A checkable menu entry in `group` carrying `value`.
QAction *addChoice(QMenu *menu, QActionGroup *group, const QString &text, const QVariant &value);
// Checks the entry of `group` that carries `value`.
void check(QActionGroup *group, const QVariant &value);

// A card's rounded background (lighter under the pointer) with the picture at `coverUrl`
// cropped into `cover`, or its placeholder while it loads and when it failed.
void paintCardAndCover(QPainter &painter, NetworkImageCache &images, const QRect &card, const QRect &cover,
                       const QUrl &coverUrl, bool hovered, qreal pixelRatio);
// The accent outline of the card under the pointer, drawn over everything else of the card.
void paintHoverOutline(QPainter &painter, const QRect &card);

} // namespace CardGrid
