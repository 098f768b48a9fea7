/*
 * Turns users and topics found by a search into one common row form and paints those rows in a
 * list. userRow and topicRow flatten both kinds into Row, setRows tells the view which rows
 * changed, and the delegate reads a row back through the model's roles while painting. Both kinds
 * share the same text column, so switching between them does not shift the titles. An avatar the
 * cache cannot supply yet is painted as a placeholder.
 */
#include "controls/postContent/postSuggestionList.h"

#include "controls/postContent/postBodyHighlighter.h"
#include "services/format/formatCount.h"

#include "imagecache/imagePlaceholders.h"
#include "imagecache/networkImageCache.h"

#include <QFontMetrics>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb titleColor = 0xFF222222;
constexpr QRgb detailColor = 0xFF999999;
constexpr QRgb hoverColor = 0xFFF2F3F5;
constexpr QRgb iconTile = 0xFFE8F1FF;
constexpr int padding = 12;

QFont rowFont(int pixelSize) {
    QFont font = PostBodyHighlighter::plainFont();
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

PostSuggestionListModel::Row PostSuggestionListModel::userRow(const SearchUserListData &user) {
    return {user.name, FormatCount::simpleCount(user.numFans) + u" 粉丝"_s, QUrl(user.avatarUrl), true};
}

// The empty URL and the false flag send paint() down the tile branch, so no picture is requested
// for a topic.
PostSuggestionListModel::Row PostSuggestionListModel::topicRow(const ContentTopicListData &topic) {
    return {topic.topic, u" "_s + FormatCount::simpleCount(topic.numViews) + u"次浏览"_s, {}, false};
}

// An equal list returns without any signal. A list that extends the current one is announced as an
// insertion: with 3 rows held and 5 given whose first 3 match, rows 3 to 4 are inserted.
// Everything else, including the first fill and a shorter list, is a reset, which makes the view
// drop its current row.
void PostSuggestionListModel::setRows(const QList<Row> &rows) {
    if (rows == m_rows)
        return;
    const qsizetype kept = m_rows.size();
    // The size test must come before first(kept), which requires at least `kept` elements.
    if (kept > 0 && rows.size() > kept && rows.first(kept) == m_rows) {
        beginInsertRows({}, int(kept), int(rows.size() - 1));
        m_rows = rows;
        endInsertRows();
        return;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// A flat list has no children, so a valid parent reports zero rows.
int PostSuggestionListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PostSuggestionListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case DetailRole:
        return row.detail;
    case AvatarUrlRole:
        return row.avatarUrl;
    case IsUserRole:
        return row.isUser;
    default:
        return {};
    }
}

PostSuggestionDelegate::PostSuggestionDelegate(NetworkImageCache &images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_images(images) {}

QSize PostSuggestionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return {option.rect.width(), rowHeight};
}

void PostSuggestionDelegate::paintTopicIcon(QPainter *painter, const QRect &rect) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(iconTile));
    painter->drawRoundedRect(QRectF(rect), 6, 6);
    QFont font = rowFont(15);
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(QColor::fromRgba(PostBodyHighlighter::markColor));
    painter->drawText(rect, Qt::AlignCenter, u"#"_s);
    painter->restore();
}

void PostSuggestionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const {
    const QRect row = option.rect;
    painter->save();
    // Hovered and selected rows share one colour, so a row reached by keyboard looks like one
    // under the mouse.
    if (option.state.testAnyFlags(QStyle::State_MouseOver | QStyle::State_Selected))
        painter->fillRect(row, QColor::fromRgba(hoverColor));

    int x = row.left() + padding;
    if (index.data(PostSuggestionListModel::IsUserRole).toBool()) {
        // Centred vertically: (40 - 30) / 2 leaves 5 pixels above and below.
        const QRect avatar(x, row.top() + (row.height() - avatarSize) / 2, avatarSize, avatarSize);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QUrl url = index.data(PostSuggestionListModel::AvatarUrlRole).toUrl();
        // The ratio asks for a picture sharp enough for the screen being painted on. A null result
        // means there is nothing to draw yet.
        QImage image = m_images.imageOrRequest({url, avatar.size(), ImageFit::Crop, true, ratio});
        if (image.isNull())
            image = ImagePlaceholders::placeholder(PlaceholderKind::Avatar, avatar.size(), ratio);
        painter->drawImage(avatar.topLeft(), image);
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1. Text starts at
        // 12 + 30 + 10 = 52 here and in the topic branch.
        x = avatar.right() + 1 + 10;
    } else {
        // The 24-pixel tile is centred in the 30-pixel avatar slot, 3 pixels in from its left
        // edge.
        const QRect icon(x + (avatarSize - iconSize) / 2, row.top() + (row.height() - iconSize) / 2, iconSize,
                         iconSize);
        paintTopicIcon(painter, icon);
        x += avatarSize + 10;
    }

    // The title takes what it needs, the count follows it in grey; a long title gives way.
    const QFont titleFont = rowFont(14);
    const QFont detailFont = rowFont(12);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics detailMetrics(detailFont);
    const QString detail = index.data(PostSuggestionListModel::DetailRole).toString();
    const int right = row.right() - padding;
    const int detailWidth = detailMetrics.horizontalAdvance(detail);
    // The detail text keeps its full width and the title gets the rest. In a 360-pixel row
    // starting at 0, a 60-pixel detail leaves 347 - 52 - 60 - 4 = 231 pixels. qMax stops a very
    // long detail from making that negative.
    const QString title = titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                  qMax(0, right - x - detailWidth - 4));
    // Measured after eliding, so the detail follows the text actually drawn.
    const int titleWidth = titleMetrics.horizontalAdvance(title);
    painter->setFont(titleFont);
    painter->setPen(QColor::fromRgba(titleColor));
    painter->drawText(QRect(x, row.top(), titleWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter->setFont(detailFont);
    painter->setPen(QColor::fromRgba(detailColor));
    painter->drawText(QRect(x + titleWidth + 4, row.top(), detailWidth, row.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, detail);
    painter->restore();
}
