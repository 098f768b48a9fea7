/*
 * Lays out and paints the workspace's picture grid. The viewport width decides the column count
 * and from it the cell size, and each cell holds a square thumbnail with a strip below for the
 * checkbox and the name. Painting and hit testing derive their rectangles from the same functions,
 * so a change in geometry moves both together.
 */
#include "pages/orderPages/manageImageGridDelegate.h"

#include "controls/theme.h"
#include "provider/workspace/manageImageTabModel.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {
constexpr int kNameMargin = 4;
constexpr int kLabelInset = 6;
} // namespace

int ManageImageGridDelegate::columnCount(int viewportWidth) {
    // The fewest columns that keep every cell at most 160 wide, gaps included.
    return qMax(1, int(std::ceil((viewportWidth + columnGap) / (maxCellWidth + columnGap))));
}

// The step covers a cell plus the gap to its right, while the height is worked out from the width
// without the gap. A viewport of 801 with 5 columns gives a step of 160, 800 in all. The minimum
// of 24 keeps the size usable when the viewport is tiny.
QSize ManageImageGridDelegate::gridSize(int viewportWidth) {
    const int columns = columnCount(viewportWidth);
    // A pixel to spare: a row exactly as wide as the viewport wraps its last cell.
    const int step = qMax(24, (viewportWidth - 1) / columns);
    const qreal width = step - columnGap;
    return {step, int(std::round(width / widthToHeight))};
}

QRectF ManageImageGridDelegate::contentRect(const QRect &step) {
    return QRectF(step.left(), step.top(), step.width() - columnGap, step.height());
}

QRect ManageImageGridDelegate::pictureRect(const QRect &cell) const {
    const QRectF content = contentRect(cell);
    // The picture is as high as the content is wide; what is left of the cell's height goes to the
    // name strip.
    const int side = int(content.width());
    return {cell.topLeft(), QSize(side, side)};
}

QRect ManageImageGridDelegate::nameRect(const QRect &cell) const {
    const QRect picture = pictureRect(cell);
    // bottom() is the last row inside the picture, hence the 1. A picture 150 high at y 0 ends at
    // 149, and the strip starts at 152.
    return QRect(QPoint(picture.left() + kNameMargin, picture.bottom() + 1 + kNameMargin / 2),
                 QPoint(picture.right() - kNameMargin, cell.bottom() - kNameMargin / 2));
}

QRect ManageImageGridDelegate::checkboxRect(const QRect &cell) const {
    const QRect name = nameRect(cell);
    // The 1 makes the checkbox's last row coincide with the strip's last row.
    return {name.left(), name.bottom() - checkboxSize + 1, checkboxSize, checkboxSize};
}

// The checkbox is tested first, so its enlarged area wins wherever it reaches into the picture.
// The rest of the name strip gives None.
ManageImageDelegate::Area ManageImageGridDelegate::areaAt(const QRect &cell, const QPoint &pos) const {
    // The checkbox takes a few pixels around it, it is small.
    if (checkboxRect(cell).adjusted(-3, -3, 3, 3).contains(pos))
        return Area::Checkbox;
    if (pictureRect(cell).contains(pos))
        return Area::Picture;
    return Area::None;
}

QFont ManageImageGridDelegate::nameFont() {
    QFont font = Theme::font();
    font.setPixelSize(10);
    return font;
}

// Breaks `text` into at most `lines` lines of `width` pixels, eliding the last if text remains.
// Empty text, or no room, gives an empty list.
QStringList ManageImageGridDelegate::wrappedLines(const QString &text, const QFont &font, int width,
                                                  int lines) {
    QStringList result;
    if (text.isEmpty() || width <= 0 || lines <= 0)
        return result;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (result.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's length is read, as it decides where the line
        // breaks.
        line.setLineWidth(width);
        const bool last = result.size() == lines - 1;
        const int start = line.textStart();
        // The last allowed line takes all remaining text and elides it. With two lines and "aaa
        // bbb ccc" breaking after each word, the second starts at 4, ends before 11, and so
        // becomes the elided form of "bbb ccc".
        if (last && start + line.textLength() < text.size()) {
            result << QFontMetrics(font).elidedText(text.mid(start), Qt::ElideRight, width);
            break;
        }
        // Trimming drops the space at the break, which would push the centred line off centre.
        result << text.mid(start, line.textLength()).trimmed();
    }
    layout.endLayout();
    return result;
}

QSize ManageImageGridDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return m_grid;
}

void ManageImageGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const {
    const auto *model = qobject_cast<const ManageImageTabModel *>(index.model());
    // An index without a picture behind it leaves its cell unpainted.
    const BaiduImageFile *picture = model ? model->picture(index.row()) : nullptr;
    if (!picture)
        return;
    const QRect cell = option.rect;
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool selected = index.data(ManageImageTabModel::SelectedRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(contentRect(cell), QColor::fromRgba(hovered ? 0xFF34343A : Theme::surfaceOpaque));

    const QRect thumbnail = pictureRect(cell);
    paintThumbnail(*painter, index, *picture, thumbnail, pixelRatio(option), 0);
    paintLabels(*painter, index, thumbnail.topLeft() + QPoint(kLabelInset, kLabelInset),
                thumbnail.right() - kLabelInset);
    // Drawn after the thumbnail, which would otherwise cover it. Selection takes precedence over
    // hover in both colour and thickness.
    if (selected || hovered) {
        painter->setPen(
            QPen(QColor::fromRgba(selected ? Theme::accent : Theme::accentHover), selected ? 2 : 1));
        painter->setBrush(Qt::NoBrush);
        // Half the pen's width, so that the whole border stays inside the content area.
        const qreal inset = selected ? 1 : 0.5;
        painter->drawRect(contentRect(cell).adjusted(inset, inset, -inset, -inset));
    }

    // The name, centred, kept clear of the checkbox on both sides so that it stays centred.
    const QRect name = nameRect(cell).adjusted(checkboxSize + 2, 0, -(checkboxSize + 2), 0);
    const QFont font = nameFont();
    const QFontMetrics metrics(font);
    // A strip 30 high with a line height of 12 has room for 2 lines. At least one is always tried,
    // and nameLines caps the number.
    const QStringList lines =
        wrappedLines(index.data(ManageImageTabModel::NameWithoutExtensionRole).toString(), font, name.width(),
                     qMin(nameLines, qMax(1, name.height() / metrics.height())));
    painter->setFont(font);
    painter->setPen(QColor::fromRgba(Theme::text));
    const int blockHeight = int(lines.size()) * metrics.height();
    // Centres the block vertically: one line of 12 in a strip of 30 starts 9 down. A block taller
    // than the strip starts at its top.
    int y = name.top() + qMax(0, (name.height() - blockHeight) / 2);
    for (const QString &line : lines) {
        painter->drawText(QRect(name.left(), y, name.width(), metrics.height()), Qt::AlignCenter, line);
        y += metrics.height();
    }
    paintCheckbox(*painter, checkboxRect(cell), selected);
    painter->restore();
}
