/*
 * Lays out, hit-tests and paints one picture row of the list view. The rectangles build on each
 * other from both edges inwards: the picture starts from the checkbox on the left, the size column
 * from the time column on the right, and the name takes what remains between them. Painting and
 * areaAt use the same functions, so changing one rectangle moves what is drawn and what reacts to
 * a click together. The picture's data comes from ManageImageTabModel, partly through roles and
 * partly through direct calls, so rows of another model are left unpainted.
 */
#include "pages/orderPages/manageImageListDelegate.h"

#include "controls/icons/icons.h"
#include "controls/pictureLabels.h"
#include "controls/theme.h"
#include "provider/workspace/manageImageTabModel.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
constexpr int kGap = 12;

// The integer division rounds down: a side of 20 in a row 44 high starts 12 pixels below the row's
// top.
QRect centredSquare(int left, const QRect &row, int side) {
    return {left, row.top() + (row.height() - side) / 2, side, side};
}
} // namespace

QSize ManageImageListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return {option.rect.width(), rowHeight};
}

QRect ManageImageListDelegate::checkboxRect(const QRect &cell) const {
    return centredSquare(cell.left() + padding, cell, checkboxSize);
}

// QRect::right() is the last pixel inside, hence the + 1. In a cell starting at 0 the checkbox
// covers 16 to 31 and the thumbnail 44 to 63.
QRect ManageImageListDelegate::pictureRect(const QRect &cell) const {
    return centredSquare(checkboxRect(cell).right() + 1 + kGap, cell, thumbnailSize);
}

// Also corrects for the inclusive right(): in a cell of x 0 to 999 the column covers 824 to 983,
// which leaves 16 pixels of padding.
QRect ManageImageListDelegate::timeRect(const QRect &cell) const {
    return {cell.right() - padding - timeColumn + 1, cell.top(), timeColumn, cell.height()};
}

QRect ManageImageListDelegate::sizeRect(const QRect &cell) const {
    return {timeRect(cell).left() - sizeColumn, cell.top(), sizeColumn, cell.height()};
}

// With the same 1000-pixel cell the size column starts at 624, so the name starts at 76 and is 536
// wide. In a very narrow cell the difference goes negative and is held at 0.
QRect ManageImageListDelegate::nameRect(const QRect &cell) const {
    const int left = pictureRect(cell).right() + 1 + kGap;
    return {left, cell.top(), qMax(0, sizeRect(cell).left() - kGap - left), cell.height()};
}

ManageImageDelegate::Area ManageImageListDelegate::areaAt(const QRect &cell, const QPoint &pos) const {
    // The 16-pixel checkbox reacts over 24 pixels. With a gap of 12 its enlarged area still ends
    // before the picture's, which grows by 2.
    if (checkboxRect(cell).adjusted(-4, -4, 4, 4).contains(pos))
        return Area::Checkbox;
    if (pictureRect(cell).adjusted(-2, -2, 2, 2).contains(pos))
        return Area::Picture;
    // The name opens the viewer too, but not the free space after it.
    const QRect name = nameRect(cell);
    return name.contains(pos) ? Area::Picture : Area::None;
}

void ManageImageListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const {
    const auto *model = qobject_cast<const ManageImageTabModel *>(index.model());
    const BaiduImageFile *picture = model ? model->picture(index.row()) : nullptr;
    // Returns before save(), so that save() and restore() stay paired.
    if (!picture)
        return;
    const QRect row = option.rect;
    const bool selected = index.data(ManageImageTabModel::SelectedRole).toBool();
    painter->save();
    // Hover comes before selection: a selected row under the mouse gets the hover tint, and its
    // checkbox still shows the selection.
    if (option.state.testFlag(QStyle::State_MouseOver))
        painter->fillRect(row, QColor(255, 255, 255, 10));
    else if (selected)
        painter->fillRect(row, QColor::fromRgba(Theme::accent).darker(300));

    paintCheckbox(*painter, checkboxRect(row), selected);
    const QRect thumbnail = pictureRect(row);
    if (index.data(ManageImageTabModel::HasThumbnailRole).toBool())
        paintThumbnail(*painter, index, *picture, thumbnail, pixelRatio(option), 3);
    else
        Icons::paint(*painter, QRectF(thumbnail), Icon::Image, QColor::fromRgba(Theme::accent));

    // The name, then the labels right after it; the name gives way when both do not fit.
    const QRect nameBox = nameRect(row);
    int labelsWidth = 0;
    for (const ManageImagePageState::PictureLabel &label : model->labels(index.row()))
        labelsWidth += PictureLabelStyle::size(label.text).width() + PictureLabelStyle::spacing;
    const QFont font = Theme::font(10);
    const QFontMetrics metrics(font);
    // The name keeps at least a third of the box. For a box of 536, labels of 100 leave it 424,
    // while labels of 500 would leave 24 and it gets 178 instead.
    const int nameRoom = qMax(nameBox.width() / 3, nameBox.width() - labelsWidth - kGap);
    const QString name =
        metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, nameRoom);
    painter->setFont(font);
    painter->setPen(QColor::fromRgba(Theme::text));
    painter->drawText(QRect(nameBox.left(), row.top(), nameRoom, row.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, name);
    if (labelsWidth > 0) {
        // A one-character sample gives the label height needed to centre the labels in the row.
        const int labelHeight = PictureLabelStyle::size(u"摄"_s).height();
        // Starts after the width the elided name really takes, not after nameRoom, so labels stay
        // close to a short name.
        paintLabels(*painter, index,
                    QPoint(nameBox.left() + metrics.horizontalAdvance(name) + kGap,
                           row.top() + (row.height() - labelHeight) / 2),
                    nameBox.right());
    }

    painter->setFont(Theme::font(9.5));
    painter->setPen(QColor::fromRgba(Theme::secondaryText));
    painter->drawText(sizeRect(row), Qt::AlignRight | Qt::AlignVCenter,
                      index.data(ManageImageTabModel::SizeTextRole).toString());
    painter->drawText(timeRect(row), Qt::AlignRight | Qt::AlignVCenter,
                      index.data(ManageImageTabModel::TimeTextRole).toString());

    painter->setPen(QColor::fromRgba(Theme::divider));
    // bottom() is the last pixel line inside the row, so the divider stays within the area this
    // row paints.
    painter->drawLine(row.left() + padding, row.bottom(), row.right() - padding, row.bottom());
    painter->restore();
}
