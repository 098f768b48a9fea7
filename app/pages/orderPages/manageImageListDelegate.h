#pragma once

#include "pages/orderPages/manageImageDelegate.h"

// One row of the workspace's list: a checkbox, a 20 × 20 thumbnail (an image icon for formats
// without one), the file name, the labels, the original's size right-aligned in 200 pixels and
// the compressed copy's creation time right-aligned in 160, with a divider under the row.
class ManageImageListDelegate : public ManageImageDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 44;
    static constexpr int thumbnailSize = 20;
    static constexpr int checkboxSize = 16;
    static constexpr int sizeColumn = 200;
    static constexpr int timeColumn = 160;
    static constexpr int padding = 16;

    using ManageImageDelegate::ManageImageDelegate;

    Area areaAt(const QRect &cell, const QPoint &pos) const override;
    QRect checkboxRect(const QRect &cell) const override;
    // The thumbnail.
    QRect pictureRect(const QRect &cell) const override;
    // Where the name and the labels go.
    QRect nameRect(const QRect &cell) const;
    QRect sizeRect(const QRect &cell) const;
    QRect timeRect(const QRect &cell) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
