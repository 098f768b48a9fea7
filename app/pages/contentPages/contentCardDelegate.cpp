/*
 * Paints a card for a grid cell: cover, exposure count on a pill, title and, under the mouse, an
 * outline. cardRect() places the card in its cell and sizeHint() reserves the gaps around it, so
 * the two must agree on the card size and the gaps. The colours and fonts come from the theme,
 * while the cover and the outline are drawn by CardGrid.
 */
#include "pages/contentPages/contentCardDelegate.h"

#include "controls/cardGrid.h"
#include "controls/icons/icons.h"
#include "controls/theme.h"
#include "pages/orderPages/orderCardDelegate.h"
#include "provider/content/manageContentGridModel.h"

#include "imagecache/networkImageCache.h"

#include <QPainter>
#include <QTextLayout>

namespace {
constexpr int kPadding = 10;

// The title in at most two lines, the second cut with an ellipsis.
void drawTitle(QPainter *painter, const QRect &area, const QString &title) {
    const QFontMetrics metrics(painter->font());
    QTextLayout layout(title, painter->font());
    // Lines can be created only between beginLayout() and endLayout(), and a line's text length is
    // known only after its width is set.
    layout.beginLayout();
    QStringList lines;
    for (int count = 0; count < 2; ++count) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        lines << title.mid(line.textStart(), line.textLength());
        // The second line is elided from its start through the end of the title, since
        // elidedText() adds the ellipsis only to text that is too wide. With 50 characters broken
        // at 20 and 40, characters 20 to 49 are passed.
        if (count == 1 && line.textStart() + line.textLength() < title.size())
            lines.last() = metrics.elidedText(title.mid(line.textStart()), Qt::ElideRight, area.width());
    }
    layout.endLayout();
    for (qsizetype index = 0; index < lines.size(); ++index)
        painter->drawText(
            QRect(area.left(), area.top() + int(index) * metrics.height(), area.width(), metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, lines.at(index));
}

} // namespace

// Starts with the order grid's largest card, its height derived from the ratio, until
// setCardSize() gives another size.
ContentCardDelegate::ContentCardDelegate(NetworkImageCache &images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_images(images)
    , m_card(OrderCardDelegate::maxCardWidth,
             int(OrderCardDelegate::maxCardWidth / OrderCardDelegate::widthToHeight)) {}

// Centres the card across the cell and leaves half the row gap above it; with the cell height from
// sizeHint() the other half falls below, so cards in neighbouring rows are one full gap apart.
QRect ContentCardDelegate::cardRect(const QRect &cell) const {
    QRect card(QPoint(), m_card);
    card.moveCenter(cell.center());
    card.moveTop(cell.top() + OrderCardDelegate::rowGap / 2);
    return card;
}

QSize ContentCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return m_card + QSize(OrderCardDelegate::columnGap, OrderCardDelegate::rowGap);
}

void ContentCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
    const QRect card = cardRect(option.rect);
    // Without a widget in the option there is no screen to ask, so the ratio falls back to 1.
    const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The cover: square, as wide as the card (200 at most), cropped to fill.
    const int side = qMin(card.width(), coverSide);
    // A card 240 wide leaves 20 pixels on each side of the cover; a card narrower than 200 shrinks
    // the cover to its own width.
    const QRect cover(card.left() + (card.width() - side) / 2, card.top(), side, side);
    CardGrid::paintCardAndCover(*painter, m_images, card, cover,
                                QUrl(index.data(ManageContentGridModel::CoverUrlRole).toString()), hovered,
                                ratio);

    // Exposures at the cover's bottom-right corner, on a dark pill so they read on any picture.
    const QFont countFont = Theme::font(8.5);
    const QFontMetrics countMetrics(countFont);
    const QString views = index.data(ManageContentGridModel::ViewsRole).toString();
    const int eyeWidth = 16;
    // The pill grows with the number. For a text 30 pixels wide it is 16 + 4 + 30 + 12 = 62; the
    // text starts 24 pixels in, which leaves 8 at the right end.
    const int pillWidth = eyeWidth + 4 + countMetrics.horizontalAdvance(views) + 12;
    const int pillHeight = countMetrics.height() + 4;
    const QRect pill(cover.right() - pillWidth - 6, cover.bottom() - pillHeight - 6, pillWidth, pillHeight);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 140));
    painter->drawRoundedRect(pill, pillHeight / 2.0, pillHeight / 2.0);
    Icons::paint(*painter, QRectF(pill.left() + 5, pill.center().y() - eyeWidth / 2.0, eyeWidth, eyeWidth),
                 Icon::Eye, Qt::white);
    painter->setPen(Qt::white);
    painter->setFont(countFont);
    painter->drawText(pill.adjusted(5 + eyeWidth + 3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, views);

    painter->setFont(Theme::font(10));
    painter->setPen(QColor::fromRgba(Theme::text));
    // drawTitle() uses only the left, top and width of this rectangle, so its height does not
    // limit the number of lines.
    const QRect title(card.left() + kPadding, cover.bottom() + 8, card.width() - 2 * kPadding,
                      card.bottom() - cover.bottom() - 10);
    drawTitle(painter, title, index.data(Qt::DisplayRole).toString());

    // Comes last so that the outline lies over the cover and the text.
    if (hovered)
        CardGrid::paintHoverOutline(*painter, card);
    painter->restore();
}
