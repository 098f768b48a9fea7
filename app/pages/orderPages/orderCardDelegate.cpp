/*
 * Computes the card geometry from the viewport width and paints the cards with it. The static
 * functions turn a width into a column count, a card size and a cell size. The size in use is
 * stored through setCardSize, and sizeHint, cardRect and paint work from that stored value, so it
 * must be updated when the width changes. Cover and avatar come from the shared image cache.
 */
#include "pages/orderPages/orderCardDelegate.h"

#include "controls/cardGrid.h"
#include "controls/theme.h"
#include "provider/order/manageOrderGridModel.h"

#include "imagecache/imagePlaceholders.h"
#include "imagecache/networkImageCache.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int kPadding = 12;

// The ratio goes along with the picture requests so they suit the screen's pixel density. An
// option without a widget counts as an ordinary 1.0 screen.
qreal pixelRatio(const QStyleOptionViewItem &option) {
    return option.widget ? option.widget->devicePixelRatioF() : 1.0;
}
} // namespace

OrderCardDelegate::OrderCardDelegate(NetworkImageCache &images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_images(images) {}

// Each card is counted with its gap, 200 + 16 = 216. A width of 1000 gives 4.63, rounded up to 5
// columns, and 1080 gives exactly 5.
int OrderCardDelegate::columnCount(int viewportWidth) {
    // The smallest number of columns that keeps every card at most 200 wide.
    const int columns = int(std::ceil(double(viewportWidth) / double(maxCardWidth + columnGap)));
    // A width of 0, as before the first layout, would give 0 columns and a division by zero in the
    // callers.
    return qMax(1, columns);
}

QSize OrderCardDelegate::cellSize(int viewportWidth) {
    const int columns = columnCount(viewportWidth);
    // Integer division rounds down, so the columns together do not exceed the viewport and the
    // last one is not pushed to the next row.
    const int cellWidth = qMax(1, viewportWidth / columns);
    const QSize card = cardSize(viewportWidth);
    return {cellWidth, card.height() + rowGap};
}

// At 1000 wide, 5 columns give 200 - 16 = 184, and 184 / 0.75 rounds to a height of 245; the cell
// is then 200 by 269. The lower bound of 60 keeps the size positive for tiny viewports, where
// subtracting the gap could go below zero.
QSize OrderCardDelegate::cardSize(int viewportWidth) {
    const int columns = columnCount(viewportWidth);
    const int width = qBound(60, viewportWidth / columns - columnGap, maxCardWidth);
    return {width, int(std::round(width / widthToHeight))};
}

QRect OrderCardDelegate::cardRect(const QRect &cell) const {
    QRect card(QPoint(), m_card);
    card.moveCenter(cell.center());
    // Replaces the vertical centring from the line above with a fixed 12 pixels, half the row gap,
    // and keeps the horizontal centring.
    card.moveTop(cell.top() + rowGap / 2);
    return card;
}

// Ignores the option and the index: all cards share one size, 200 by 266 until setCardSize is
// first called.
QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return m_card + QSize(columnGap, rowGap);
}

void OrderCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
    const QRect card = cardRect(option.rect);
    const qreal ratio = pixelRatio(option);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Cover: the top of the card, 4:3, cropped to fill.
    const QRect cover(card.topLeft(), QSize(card.width(), int(std::round(card.width() * 0.75))));
    CardGrid::paintCardAndCover(*painter, m_images, card, cover,
                                QUrl(index.data(ManageOrderGridModel::CoverUrlRole).toString()), hovered,
                                ratio);

    // Theme and counterpart as one block, centred in the space under the cover.
    const QFont themeFont = Theme::font(10.5, QFont::DemiBold);
    const QFontMetrics themeMetrics(themeFont);
    const QFont nameFont = Theme::font(9);
    const QFontMetrics nameMetrics(nameFont);
    const int rowHeight = qMax(avatarSize, nameMetrics.height());
    const int blockHeight = themeMetrics.height() + 10 + rowHeight;
    const int below = card.bottom() - cover.bottom();
    // Centres the block in the space left over, but keeps it at least 6 pixels below the cover
    // when large fonts leave little room.
    const QRect text(card.left() + kPadding, cover.bottom() + qMax(kPadding / 2, (below - blockHeight) / 2),
                     card.width() - 2 * kPadding, blockHeight);

    painter->setFont(themeFont);
    painter->setPen(QColor::fromRgba(Theme::text));
    const QString theme =
        themeMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
    const QRect themeRect(text.topLeft(), QSize(text.width(), themeMetrics.height()));
    painter->drawText(themeRect, Qt::AlignLeft | Qt::AlignVCenter, theme);

    // The counterpart: round 14-pixel avatar and name.
    const QRect row(text.left(), text.bottom() - rowHeight + 1, text.width(), rowHeight);
    const QRect avatar(row.left(), row.top() + (rowHeight - avatarSize) / 2, avatarSize, avatarSize);
    const QUrl avatarUrl(index.data(ManageOrderGridModel::CounterpartAvatarUrlRole).toString());
    QImage avatarImage = m_images.imageOrRequest({avatarUrl, avatar.size(), ImageFit::Crop, true, ratio});
    // The cache returned no picture yet, so a placeholder of the same size and ratio fills the
    // spot.
    if (avatarImage.isNull())
        avatarImage = ImagePlaceholders::placeholder(PlaceholderKind::Avatar, avatar.size(), ratio);
    painter->drawImage(avatar.topLeft(), avatarImage);
    painter->setFont(nameFont);
    painter->setPen(QColor::fromRgba(Theme::secondaryText));
    const QRect nameRect = row.adjusted(avatarSize + 6, 0, 0, 0);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(ManageOrderGridModel::CounterpartNameRole).toString(),
                                             Qt::ElideRight, nameRect.width()));

    // Drawn last so that the outline lies over the cover and the texts.
    if (hovered)
        CardGrid::paintHoverOutline(*painter, card);
    painter->restore();
}
