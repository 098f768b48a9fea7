#pragma once

#include "pages/orderPages/manageImageDelegate.h"

#include <QSize>

// One cell of the workspace's grid: the compressed copy as a square cropped to fill with the
// labels over its top-left corner, below it the file name without extension in small centred
// text of at most three lines and a small checkbox at the lower left of the name. Cells are at
// most 160 pixels wide, 0.8 wide to 1 high, 0.8 pixels apart in a row and not apart at all
// between rows.
class ManageImageGridDelegate : public ManageImageDelegate {
    Q_OBJECT
public:
    static constexpr int maxCellWidth = 160;
    static constexpr qreal widthToHeight = 0.8;
    static constexpr qreal columnGap = 0.8;
    static constexpr int nameLines = 3;
    static constexpr int checkboxSize = 12;

    using ManageImageDelegate::ManageImageDelegate;

    static int columnCount(int viewportWidth);
    // The grid's step for a view `viewportWidth` wide (a cell and its share of the gap).
    static QSize gridSize(int viewportWidth);
    // What a cell shows of its step: the step less the column gap.
    static QRectF contentRect(const QRect &step);

    void setGridSize(QSize size) { m_grid = size; }

    Area areaAt(const QRect &cell, const QPoint &pos) const override;
    QRect checkboxRect(const QRect &cell) const override;
    QRect pictureRect(const QRect &cell) const override;
    QRect nameRect(const QRect &cell) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // `text` broken into at most `lines` lines of `width`, the last one elided when it goes on.
    static QStringList wrappedLines(const QString &text, const QFont &font, int width, int lines);
    static QFont nameFont();

private:
    QSize m_grid{maxCellWidth, int(maxCellWidth / widthToHeight)};
};
