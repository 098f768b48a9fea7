/*
 * Draws the cells of the transfer table and finds which painted button a point falls on. paint
 * sets up what the columns share, hands the cell to the code for its column and finishes with the
 * divider. buttonRects is the one place that lays out the buttons: painting, hovering and clicks
 * go through it with the font from cellFont, so a button reacts where it is drawn. A hit leaves as
 * actionTriggered, and the listener does the work.
 */
#include "pages/transferList/transferRowDelegate.h"

#include "controls/icons/icons.h"
#include "controls/theme.h"
#include "provider/transfer/transferListModel.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
constexpr int iconTextGap = 10;
constexpr int textBarGap = 6;
// Alpha comes first: 0x33 is 51 of 255, so this is white at 20 percent. It has to go through
// QColor::fromRgba, since the plain QColor constructor ignores alpha.
constexpr QRgb barTrack = 0x33FFFFFF;

// The sheet's mark says the kind, its colour says it again at a glance.
Icon fileIcon(TransferRows::FileKind kind) {
    switch (kind) {
    case TransferRows::FileKind::Archive:
        return Icon::FileArchive;
    case TransferRows::FileKind::Text:
        return Icon::FileText;
    case TransferRows::FileKind::Picture:
        return Icon::FileImage;
    case TransferRows::FileKind::Document:
        break;
    }
    return Icon::File;
}

// The same colours as sheetColour in transferFileIcon.cpp, so a change here is needed there too if
// the two are to match.
QColor fileColour(TransferRows::FileKind kind) {
    switch (kind) {
    case TransferRows::FileKind::Archive:
        return QColor(0xF5, 0xA6, 0x23);
    case TransferRows::FileKind::Text:
        return QColor(0x4A, 0x90, 0xE2);
    case TransferRows::FileKind::Picture:
        return QColor::fromRgba(Theme::accent);
    case TransferRows::FileKind::Document:
        break;
    }
    return QColor(0x9B, 0x9B, 0xA5);
}

} // namespace

// Used by paint, editorEvent and the page's hover test; another font in one of them would shift
// the button widths.
QFont TransferRowDelegate::cellFont(const QFont &base) {
    QFont font = base;
    font.setPointSizeF(10);
    return font;
}

QSize TransferRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return {0, rowHeight};
}

// Lays the buttons out from left to right, each as wide as its text. With a cell at 100 and texts
// 30 wide, the first starts at 112 and the second at 112 + 30 + 20 = 162. The extra 8 pixels of
// height make the target taller than the text. A status without actions gives an empty list.
QList<QRect> TransferRowDelegate::buttonRects(const QRect &cell, const QFont &font, int status) {
    const QFontMetrics metrics(font);
    QList<QRect> rects;
    int left = cell.left() + cellPadding;
    for (const TransferRows::RowAction &action : TransferRows::actionsFor(status)) {
        const int width = metrics.horizontalAdvance(action.text);
        const int height = metrics.height() + 8;
        rects << QRect(left, cell.center().y() - height / 2, width, height);
        left += width + buttonGap;
    }
    return rects;
}

// The two lists match by position, because buttonRects walks the same actionsFor list. A point in
// the gap between buttons hits none.
std::optional<TransferRows::Action> TransferRowDelegate::actionAt(const QRect &cell, const QFont &font,
                                                                  int status, QPoint position) {
    const QList<QRect> rects = buttonRects(cell, font, status);
    const QList<TransferRows::RowAction> actions = TransferRows::actionsFor(status);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(position))
            return actions[i].action;
    }
    return std::nullopt;
}

// In a 52-pixel row starting at 0, center().y() is 25, so the bar covers 28 to 31, while the text
// above it ends at 22.
QRect TransferRowDelegate::barRect(const QRect &cell) {
    return {cell.left() + cellPadding, cell.center().y() + textBarGap / 2, barWidth, barHeight};
}

void TransferRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
    // The view hands one painter to cell after cell, so the font, pen and brush set here must not
    // leak out.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, QColor(255, 255, 255, 10));
    painter->setFont(cellFont(option.font));
    switch (index.column()) {
    case TransferListModel::FileColumn:
        paintFile(*painter, option, index);
        break;
    case TransferListModel::StatusColumn:
        paintStatus(*painter, option, index);
        break;
    case TransferListModel::ActionColumn:
        paintActions(*painter, option, index);
        break;
    default: {
        painter->setPen(QColor::fromRgba(Theme::secondaryText));
        const QRect text = option.rect.adjusted(cellPadding, 0, -cellPadding, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        break;
    }
    }
    // The divider below the row.
    painter->setPen(QColor::fromRgba(Theme::divider));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

void TransferRowDelegate::paintFile(QPainter &painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const {
    const QRect cell = option.rect;
    const QRect icon(cell.left() + cellPadding, cell.center().y() - iconSize / 2, iconSize, iconSize);
    const auto kind = index.data(TransferListModel::FileKindRole).value<TransferRows::FileKind>();
    Icons::paint(painter, icon, fileIcon(kind), fileColour(kind));
    // For a cell 300 wide at 0, the icon covers 12 to 35 and the text starts at 45 with a width of
    // 242; a longer name ends in an ellipsis.
    const QRect text(icon.right() + iconTextGap, cell.top(),
                     cell.right() - icon.right() - iconTextGap - cellPadding, cell.height());
    painter.setPen(QColor::fromRgba(Theme::text));
    const QString name =
        painter.fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
}

void TransferRowDelegate::paintStatus(QPainter &painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const {
    const QRect cell = option.rect;
    const QVariant progress = index.data(TransferListModel::ProgressRole);
    painter.setPen(QColor::fromRgba(Theme::secondaryText));
    // Without progress there is just a text, centred over the full row height.
    if (!progress.isValid()) {
        painter.drawText(cell.adjusted(cellPadding, 0, -cellPadding, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         index.data().toString());
        return;
    }
    const QRect text(cell.left() + cellPadding, cell.top(), cell.width() - 2 * cellPadding,
                     cell.height() / 2 - textBarGap / 2);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom, index.data().toString());
    const QRect bar = barRect(cell);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(barTrack));
    painter.drawRoundedRect(bar, barHeight / 2.0, barHeight / 2.0);
    // Progress is a fraction: 0.375 of 100 pixels fills 37. Below one pixel the result is 0 and
    // just the track is drawn.
    const int filled = int(bar.width() * progress.toDouble());
    if (filled > 0) {
        painter.setBrush(QColor::fromRgba(Theme::accent));
        painter.drawRoundedRect(QRect(bar.topLeft(), QSize(filled, bar.height())), barHeight / 2.0,
                                barHeight / 2.0);
    }
}

void TransferRowDelegate::paintActions(QPainter &painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const {
    const int status = index.data(TransferListModel::StatusRole).toInt();
    const QList<TransferRows::RowAction> actions = TransferRows::actionsFor(status);
    const QList<QRect> rects = buttonRects(option.rect, painter.font(), status);
    // The style option tells that the mouse is over the cell but not where, so the cursor is read
    // and mapped to viewport coordinates, the ones option.rect uses.
    QPoint pointer;
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        pointer = view->viewport()->mapFromGlobal(QCursor::pos());
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const bool hovered = (option.state & QStyle::State_MouseOver) && rects[i].contains(pointer);
        painter.setPen(QColor::fromRgba(hovered ? Theme::accentHover : Theme::accent));
        painter.drawText(rects[i], Qt::AlignCenter, actions[i].text);
    }
}

bool TransferRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                      const QStyleOptionViewItem &option, const QModelIndex &index) {
    // Other events and columns keep the default handling. For a release in an action cell, true is
    // returned only when a button was hit.
    if (event->type() != QEvent::MouseButtonRelease || index.column() != TransferListModel::ActionColumn)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const int status = index.data(TransferListModel::StatusRole).toInt();
    const std::optional<TransferRows::Action> action =
        actionAt(option.rect, cellFont(option.font), status, mouse->position().toPoint());
    if (!action)
        return false;
    emit actionTriggered(index, *action);
    return true;
}
