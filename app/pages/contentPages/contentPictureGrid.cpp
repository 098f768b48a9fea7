/*
 * Shows pictures as a wrapping grid of square cells that can be dragged, removed or opened. The
 * grid never changes the order or the set of pictures itself: mouse and drop events become signals
 * carrying row numbers, and setPictures() brings in the resulting list. Painting and hit testing
 * compute the picture's rectangle separately from cellSide(), gap and removeMarkRect(), so a
 * change to one must be made in the other.
 */
#include "pages/contentPages/contentPictureGrid.h"

#include "controls/icons/icons.h"

#include "models/content/contentImageData.h"

#include "imagecache/imagePlaceholders.h"
#include "imagecache/networkImageCache.h"

#include <QApplication>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Holds the picture's address on each item; setPictures() writes it and the delegate reads it.
constexpr int kUrlRole = Qt::UserRole + 1;

class PictureCellDelegate : public QStyledItemDelegate {
public:
    PictureCellDelegate(NetworkImageCache &images, ContentPictureGrid *grid)
        : QStyledItemDelegate(grid)
        , m_images(images)
        , m_grid(grid) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
        return {m_grid->cellSide(), m_grid->cellSide()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // The picture is smaller than its cell by the gap and anchored at the top left, so the
        // free pixels fall to the right and below.
        const int side = m_grid->cellSide() - ContentPictureGrid::gap;
        const QRect cell(option.rect.topLeft(), QSize(side, side));
        const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
        const QUrl url(index.data(kUrlRole).toString());
        // The image is null both while loading and after a failure; hasFailed() tells the two
        // apart and picks the placeholder.
        QImage image = m_images.imageOrRequest({url, cell.size(), ImageFit::Crop, false, ratio});
        if (image.isNull())
            image = ImagePlaceholders::placeholder(m_images.hasFailed(url) ? PlaceholderKind::Broken
                                                                           : PlaceholderKind::Picture,
                                                   cell.size(), ratio);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->drawImage(cell.topLeft(), image);
        // The remove mark: a dark disc with a white cross.
        const QRect mark = ContentPictureGrid::removeMarkRect(cell);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 160));
        painter->drawEllipse(mark);
        Icons::paint(*painter, QRectF(mark).adjusted(2, 2, -2, -2), Icon::X, Qt::white, Icons::boldStroke);
        painter->restore();
    }

private:
    NetworkImageCache &m_images;
    ContentPictureGrid *m_grid;
};

} // namespace

ContentPictureGrid::ContentPictureGrid(NetworkImageCache &images, QWidget *parent)
    : QListWidget(parent)
    , m_images(images) {
    setObjectName(QStringLiteral("pictureGrid"));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that comes and goes would change the width the cells are sized for.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setStyleSheet(QStringLiteral("QListWidget#pictureGrid { background: transparent; }"));
    setItemDelegate(new PictureCellDelegate(images, this));
    // A failure needs a repaint too, as it changes the placeholder from Picture to Broken.
    connect(&m_images, &NetworkImageCache::imageReady, viewport(), qOverload<>(&QWidget::update));
    connect(&m_images, &NetworkImageCache::imageFailed, viewport(), qOverload<>(&QWidget::update));
}

int ContentPictureGrid::cellSide() const {
    // Rounding the column count up keeps cells within maxCell. A viewport 500 wide needs 4 columns
    // (3.125 rounded up), and (500 - 2) / 4 gives cells of 124.
    const int width = qMax(1, viewport()->width());
    const int columns = qMax(1, int(std::ceil(double(width) / double(maxCell))));
    // A pixel to spare: the view wraps a row whose cells end exactly at its edge.
    return qMin(maxCell, (width - 2) / columns);
}

// For a cell 120 wide at x 0, right() is 119, so the mark starts at 96 and ends at 115, with 4
// pixels left over.
QRect ContentPictureGrid::removeMarkRect(const QRect &cell) {
    return {cell.right() - removeMark - 3, cell.bottom() - removeMark - 3, removeMark, removeMark};
}

// Items are appended in the order given, so a row number in the signals is also an index into this
// list.
void ContentPictureGrid::setPictures(const QList<ContentImageUrlData> &pictures) {
    clear();
    for (const ContentImageUrlData &picture : pictures) {
        auto *item = new QListWidgetItem(this);
        item->setData(kUrlRole, picture.compressedImageUrl);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
}

// The cell side depends on the viewport's width, so the grid step has to be set again on each
// resize.
void ContentPictureGrid::resizeEvent(QResizeEvent *event) {
    QListWidget::resizeEvent(event);
    setGridSize(QSize(cellSide(), cellSide()));
}

void ContentPictureGrid::dropEvent(QDropEvent *event) {
    // The state owns the order: report the move and let the new list replace the cells.
    const int from = currentRow();
    // A drop on empty space means the end: with 5 pictures it reports 4 as the target.
    QModelIndex target = indexAt(event->position().toPoint());
    const int to = target.isValid() ? target.row() : count() - 1;
    // After a drag that ends as a move, the view removes the dragged row itself. Reporting
    // IgnoreAction prevents that, so the cell stays until the new list comes.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // Nothing is reported when a cell is dropped on itself or when there is no current cell.
    if (from >= 0 && to >= 0 && from != to)
        emit moveRequested(from, to);
}

void ContentPictureGrid::mousePressEvent(QMouseEvent *event) {
    // Kept so that the release can tell a click from a drag.
    m_pressPos = event->position().toPoint();
    QListWidget::mousePressEvent(event);
}

void ContentPictureGrid::mouseReleaseEvent(QMouseEvent *event) {
    QListWidget::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton ||
        (pos - m_pressPos).manhattanLength() > QApplication::startDragDistance())
        return;
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    // Rebuilds the rectangle the delegate painted, in viewport coordinates like pos. A click
    // elsewhere in the cell, the gap included, opens the picture.
    const QRect rect = visualRect(index);
    const int side = cellSide() - gap;
    if (removeMarkRect(QRect(rect.topLeft(), QSize(side, side))).contains(pos))
        emit removeRequested(index.row());
    else
        emit viewRequested(index.row());
}
