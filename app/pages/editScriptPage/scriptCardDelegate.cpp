/*
 * Works out the size of a shot's card for a given viewport width and paints the card in one of two
 * layouts, editor or history. The static size functions give the view its cell and the delegate
 * its card, and both have to come from the same layout and width. cardRect() then places the card
 * in its cell, and the painting and the edit icon's area are both derived from it. Texts, picture
 * addresses and the ticked state are read from the model's roles, and pictures come from the
 * shared cache or a placeholder.
 */
#include "pages/editScriptPage/scriptCardDelegate.h"

#include "controls/cardGrid.h"
#include "controls/theme.h"
#include "pages/editScriptPage/scriptIcons.h"
#include "provider/script/scriptCards.h"

#include "imagecache/imagePlaceholders.h"
#include "imagecache/networkImageCache.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {
constexpr int kPadding = 12;
constexpr int kRadius = 10;
constexpr int kIconSide = 14;
} // namespace

// Until setCardSize() is called, the card has the layout's widest size.
ScriptCardDelegate::ScriptCardDelegate(Layout layout, NetworkImageCache &images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_layout(layout)
    , m_images(images)
    , m_card(maxCardWidth(layout), int(maxCardWidth(layout) / widthToHeight(layout))) {}

QSize ScriptCardDelegate::cardSize(Layout layout, int viewportWidth) {
    const int widest = maxCardWidth(layout);
    // Keeps the room at least 1 for a viewport that has no width yet.
    const int room = qMax(1, viewportWidth - 1);
    // The editor: as many columns as needed to keep every card within its widest. The history:
    // as many whole cards of the widest as fit, so that its tags keep their texts.
    const int columns = layout == Layout::Editor
                            ? qMax(1, (room + widest + columnGap - 1) / (widest + columnGap))
                            : qMax(1, room / (widest + columnGap));
    const int narrowest = layout == Layout::Editor ? 320 : 160;
    // The lower bound also holds in a very narrow viewport, where the card can then be wider than
    // its share of the room.
    const int width = qBound(narrowest, room / columns - columnGap, widest);
    return {width, int(width / widthToHeight(layout))};
}

// Counts the columns the finished card allows and spreads the spare width over the cells. If card
// and gap took 210 in a viewport of 800, the room of 799 would hold 3 columns of 266, together
// 798, so the third still fits.
QSize ScriptCardDelegate::cellSize(Layout layout, int viewportWidth) {
    const QSize card = cardSize(layout, viewportWidth);
    const int room = qMax(1, viewportWidth - 1);
    const int columns = qMax(1, room / (card.width() + columnGap));
    // A row wraps once its cells pass the viewport's last pixel, hence the one pixel less.
    return {qMax(card.width() + columnGap, room / columns), card.height() + rowGap};
}

// The card sits half a gap in from the cell's left and top. When cellSize() has widened the cell,
// the extra width is left on the right.
QRect ScriptCardDelegate::cardRect(const QRect &cell) const {
    QRect card(QPoint(), m_card);
    card.moveLeft(cell.left() + columnGap / 2);
    card.moveTop(cell.top() + rowGap / 2);
    return card;
}

// A 28 by 28 area, larger than the icon itself: paint() shrinks it by 5 on each side and draws
// within 18 by 18.
QRect ScriptCardDelegate::editIconRect(const QRect &cell) const {
    const QRect card = cardRect(cell);
    return {card.right() - kPadding - 24, card.top() + kPadding - 4, 28, 28};
}

QSize ScriptCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return m_card + QSize(columnGap, rowGap);
}

// Fills the rounded box first, so something is visible behind a picture with transparent parts. An
// empty address never reaches the cache; it gets a picture icon inset by a fifth of the box on
// each side.
void ScriptCardDelegate::paintPicture(QPainter &painter, const QRect &box, const QString &url,
                                      qreal ratio) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(box), 6, 6);
    painter.fillPath(shape, QColor(255, 255, 255, 18));
    if (url.isEmpty()) {
        ScriptIcons::picture(painter,
                             QRectF(box).adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2,
                                                  -box.height() * 0.2),
                             QColor::fromRgba(Theme::disabledText));
        return;
    }
    const QUrl address(url);
    QImage image = m_images.imageOrRequest({address, box.size(), ImageFit::Crop, false, ratio});
    if (image.isNull())
        image = ImagePlaceholders::placeholder(m_images.hasFailed(address) ? PlaceholderKind::Broken
                                                                           : PlaceholderKind::Picture,
                                               box.size(), ratio);
    // The clip rounds the picture's corners, and restoring the painter keeps it from cutting off
    // what is drawn next.
    painter.save();
    painter.setClipPath(shape);
    painter.drawImage(box.topLeft(), image);
    painter.restore();
}

void ScriptCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
    const QRect card = cardRect(option.rect);
    // The option may come without a widget, in which case a ratio of 1 is used.
    const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool editor = m_layout == Layout::Editor;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card), kRadius, kRadius);
    // History cards lie on the sheet, which has the editor cards' colour.
    const QRgb fill = editor ? Theme::surfaceOpaque : 0xFF3A3A40;
    painter->fillPath(shape, QColor::fromRgba(hovered ? 0xFF44444B : fill));

    int top = card.top() + kPadding;
    if (editor) {
        painter->setFont(Theme::font(11, QFont::Bold));
        painter->setPen(QColor::fromRgba(Theme::text));
        painter->drawText(QRect(card.left() + kPadding, top, card.width() / 2, 22),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(ScriptCards::TitleRole).toString());
        ScriptIcons::edit(*painter, QRectF(editIconRect(option.rect)).adjusted(5, 5, -5, -5),
                          QColor::fromRgba(Theme::secondaryText));
        // Makes room for the title line, which the history lacks, so its pictures start directly
        // at the padding.
        top += 26;
    }

    const QRect reference(card.left() + kPadding, top, referenceSide, referenceSide);
    paintPicture(*painter, reference, index.data(ScriptCards::ReferenceUrlRole).toString(), ratio);
    // The lighting and scene tiles, each under its group icon.
    const int tilesLeft = reference.right() + 8;
    const std::pair<int, bool> tiles[] = {{ScriptCards::LightUrlRole, true},
                                          {ScriptCards::SceneUrlRole, false}};
    int tileTop = top;
    for (const auto &[role, isLight] : tiles) {
        const QRect tile(tilesLeft, tileTop, tileSide, tileSide - 2);
        const QString url = index.data(role).toString();
        // A tile without a picture stays bare apart from its dimmed group icon, unlike the
        // reference picture, which gets an empty box.
        if (!url.isEmpty())
            paintPicture(*painter, tile, url, ratio);
        const QRectF icon(tile.left() + 2, tile.top() + 2, kIconSide, kIconSide);
        // The dark backing keeps the light icon readable on whatever picture lies under it.
        if (!url.isEmpty()) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0, 0, 0, 120));
            painter->drawRoundedRect(icon.adjusted(-1, -1, 1, 1), 3, 3);
        }
        const QColor iconColour = QColor::fromRgba(url.isEmpty() ? Theme::disabledText : Theme::text);
        isLight ? ScriptIcons::light(*painter, icon, iconColour)
                : ScriptIcons::scene(*painter, icon, iconColour);
        // Tiles are tileSide - 2 tall but step by tileSide + 2, which leaves 4 between them.
        tileTop += tileSide + 2;
    }

    // The four tags: beside the pictures on the editor's wide card, below them in the history.
    const QString tags[] = {u"焦段："_s + index.data(ScriptCards::FocalLengthRole).toString(),
                            u"时长："_s + index.data(ScriptCards::DurationRole).toString(),
                            u"视角："_s + index.data(ScriptCards::CameraPositionRole).toString(),
                            u"景别："_s + index.data(ScriptCards::ShootingScaleRole).toString()};
    const QFont tagFont = Theme::font(8.5);
    const QFontMetrics metrics(tagFont);
    painter->setFont(tagFont);
    const int tagHeight = metrics.height() + 6;
    // Beside the pictures, one tag a line, on the editor's wide card; below them, two a line, in
    // the history.
    const int perLine = editor ? 1 : 2;
    const QRect tagArea = editor ? QRect(tilesLeft + tileSide + 12, top,
                                         card.right() - kPadding - tilesLeft - tileSide - 12, referenceSide)
                                 : QRect(card.left() + kPadding, top + referenceSide + 8,
                                         card.width() - 2 * kPadding, 2 * (tagHeight + 4));
    // Takes the gaps between pills off before dividing. A history card 200 wide has a tag area of
    // 176, so each slot gets (176 - 4) / 2 = 86, while the editor's single slot takes the full
    // width.
    const int slotWidth = (tagArea.width() - (perLine - 1) * 4) / perLine;
    for (int n = 0; n < 4; ++n) {
        // The 12 is the pill's inner margin, 6 at either end. A long text is cut to the slot less
        // that margin; a short one gets a pill that is narrower than the slot.
        const QString shown = metrics.elidedText(tags[n], Qt::ElideRight, slotWidth - 12);
        // Remainder and quotient give column and row: the last tag, n = 3, lands in column 1 of
        // row 1 in the history and in row 3 of the editor's single column.
        const QRect pill(tagArea.left() + (n % perLine) * (slotWidth + 4),
                         tagArea.top() + (n / perLine) * (tagHeight + 4),
                         qMin(slotWidth, metrics.horizontalAdvance(shown) + 12), tagHeight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x7E, 0x91, 0xFA, 40));
        painter->drawRoundedRect(pill, tagHeight / 2.0, tagHeight / 2.0);
        painter->setPen(QColor::fromRgba(Theme::text));
        painter->drawText(pill, Qt::AlignCenter, shown);
    }

    if (!editor) {
        // "说明：" in at most two lines, then the selection mark's corner.
        painter->setPen(QColor::fromRgba(Theme::secondaryText));
        painter->setFont(Theme::font(8.5));
        const QFontMetrics noteMetrics(painter->font());
        const QRect notes(card.left() + kPadding, tagArea.bottom() + 6, card.width() - 2 * kPadding,
                          2 * noteMetrics.height());
        const QString text = u"说明："_s + index.data(ScriptCards::NotesRole).toString();
        // elidedText() measures a single line, so the text is allowed two line widths less one
        // line height, a reserve for the space lost where words wrap. At a width of 176 and a line
        // height of 14 that is 338.
        painter->drawText(
            notes, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
            noteMetrics.elidedText(text, Qt::ElideRight, notes.width() * 2 - noteMetrics.height()));
        // Drawn after the notes, so the mark lies over them in the card's lower left corner.
        if (index.data(ScriptCards::SelectedRole).toBool())
            ScriptIcons::selectedMark(*painter, QRectF(card.left() + 8, card.bottom() - 34, 26, 26));
    }
    // Comes last so that nothing on the card covers the outline.
    if (hovered)
        CardGrid::paintHoverOutline(*painter, card);
    painter->restore();
}
