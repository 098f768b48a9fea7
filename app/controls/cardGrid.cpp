/*
 * Turns a QListView into a wrapping grid of cards and paints the parts of a card that delegates
 * share. Nothing is stored here: the cell size lives in the view, a choice's value in its action
 * and the pictures in the image cache. relayout() relies on the pixel scrolling chosen by setUp(),
 * and check() on the data stored by addChoice().
 */
#include "controls/cardGrid.h"

#include "controls/theme.h"
#include "pages/orderPages/orderCardDelegate.h"

#include "imagecache/imagePlaceholders.h"
#include "imagecache/networkImageCache.h"

#include <QAction>
#include <QActionGroup>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace CardGrid {

namespace {
constexpr qreal cardRadius = 10;
}

void setUp(QListView *grid) {
    grid->setViewMode(QListView::IconMode);
    // Icon mode lets items be dragged about by default; Static pins the cards to their cells.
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
    // The view's grid size serves as the record of the last layout, so resizes that leave the cell
    // unchanged cost nothing.
    if (cell == grid->gridSize())
        return std::nullopt;
    grid->setGridSize(cell);
    // One scroll step is a quarter of a row: a cell 320 high gives 80 pixels.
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

// A value that no entry carries leaves them all unchecked. setChecked() emits toggled but not
// triggered, so slots on triggered stay quiet.
void check(QActionGroup *group, const QVariant &value) {
    for (QAction *action : group->actions())
        action->setChecked(action->data() == value);
}

void paintCardAndCover(QPainter &painter, NetworkImageCache &images, const QRect &card, const QRect &cover,
                       const QUrl &coverUrl, bool hovered, qreal pixelRatio) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card), cardRadius, cardRadius);
    painter.fillPath(shape, QColor::fromRgba(hovered ? 0xFF34343A : Theme::surfaceOpaque));
    QImage coverImage = images.imageOrRequest({coverUrl, cover.size(), ImageFit::Crop, false, pixelRatio});
    if (coverImage.isNull())
        coverImage = ImagePlaceholders::placeholder(images.hasFailed(coverUrl) ? PlaceholderKind::Broken
                                                                               : PlaceholderKind::Picture,
                                                    cover.size(), pixelRatio);
    // The clip rounds the cover's corners where they meet the card's; restoring drops it again, so
    // later drawing is not cut off.
    painter.save();
    painter.setClipPath(shape);
    painter.drawImage(cover.topLeft(), coverImage);
    painter.restore();
}

void paintHoverOutline(QPainter &painter, const QRect &card) {
    painter.setPen(QPen(QColor::fromRgba(Theme::accent), 1.2));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so insetting by 0.6, half of 1.2, keeps the whole stroke
    // inside the card.
    painter.drawRoundedRect(QRectF(card).adjusted(0.6, 0.6, -0.6, -0.6), cardRadius, cardRadius);
}

} // namespace CardGrid
