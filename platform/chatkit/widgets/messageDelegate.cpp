/*
 * Draws a message row and answers what lies under a point in it, both from one geometry function,
 * layoutFor. sizeHint takes the row height from that layout, paint fills its rectangles and
 * hitTest looks the pointer up in them, so a change to the layout reaches all three together. A
 * rectangle left null means the part is absent from the row. The element itself is measured and
 * drawn by the painter that m_painterFor picks, and elementSize caches the measured sizes because
 * layouts are recomputed on each call. The hovered row and the blink state are pushed in from
 * outside; the first adds hover buttons without changing the row's height.
 */
#include "chatkit/widgets/messageDelegate.h"

#include "chatkit/core/messageListModel.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace chatkit {

namespace {

constexpr int sideMargin = 12;
constexpr int avatarGap = 8;
constexpr int timeLineHeight = 28;
constexpr int bareSpacing = 10;
constexpr int chipHeight = 22;
// Used both between chips in a line and vertically, between the bubble and the chip lines.
constexpr int chipGap = 4;
constexpr int hoverButton = 22;
constexpr int bubblePadH = 12;
constexpr int bubblePadV = 10;

// A bubble whose corner on the sender's side is sharper.
QPainterPath bubblePath(const QRectF &rect, bool senderOnRight) {
    // The outline runs clockwise from the top edge, each quadTo using the true corner as its
    // control point. With senderOnRight false the top left corner gets 2 and the top right 8; the
    // two bottom corners stay at 8 on either side.
    constexpr qreal round = 8, sharp = 2;
    const qreal topLeft = senderOnRight ? round : sharp;
    const qreal topRight = senderOnRight ? sharp : round;
    QPainterPath path;
    path.moveTo(rect.left() + topLeft, rect.top());
    path.lineTo(rect.right() - topRight, rect.top());
    path.quadTo(rect.right(), rect.top(), rect.right(), rect.top() + topRight);
    path.lineTo(rect.right(), rect.bottom() - round);
    path.quadTo(rect.right(), rect.bottom(), rect.right() - round, rect.bottom());
    path.lineTo(rect.left() + round, rect.bottom());
    path.quadTo(rect.left(), rect.bottom(), rect.left(), rect.bottom() - round);
    path.lineTo(rect.left(), rect.top() + topLeft);
    path.quadTo(rect.left(), rect.top(), rect.left() + topLeft, rect.top());
    path.closeSubpath();
    return path;
}

// Measuring in layoutFor and drawing in paint both go through this text, so a chip is as wide as
// its label needs. Three users on one reaction give the id, a space and "3".
QString chipText(const im::ImReaction &reaction) {
    return reaction.reactionID + u' ' + QString::number(reaction.userIDs.size());
}

} // namespace

// painterFor is called without a check and must hold a function. Each callback in decorations may
// be left empty, as it is tested before use.
MessageDelegate::MessageDelegate(ChatKitStyle style, PainterFor painterFor, Decorations decorations,
                                 QObject *parent)
    : QStyledItemDelegate(parent)
    , m_style(std::move(style))
    , m_painterFor(std::move(painterFor))
    , m_decorations(std::move(decorations)) {}

// Gives null for any other model class, a proxy included, and the callers dereference the result
// directly. The delegate therefore has to sit straight on a MessageListModel.
const MessageListModel *MessageDelegate::modelOf(const QModelIndex &index) {
    return qobject_cast<const MessageListModel *>(index.model());
}

// Both times are turned into local time first, so "today" and "yesterday" are calendar days of the
// user's zone and not spans of 24 hours.
QString MessageDelegate::timeLineText(qint64 timestampSeconds, const QDateTime &now) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(timestampSeconds).toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QString clock = at.toString(u"HH:mm"_s);
    if (at.date() == today)
        return clock;
    // Tested before the year, so that on 1 January at 09:00 a message from 31 December 23:50 reads
    // "昨天 23:50" and not a full date.
    if (at.date() == today.addDays(-1))
        return u"昨天 "_s + clock;
    if (at.date().year() == today.year())
        return at.toString(u"M月d日 "_s) + clock;
    return at.toString(u"yyyy年M月d日 "_s) + clock;
}

// The pause is measured from the message directly before, not from the last time line. Timestamps
// 1000 and 1299 give no line, 1000 and 1300 do, and a long chat with a message every 200 seconds
// gets none after its first row.
bool MessageDelegate::hasTimeLine(const QModelIndex &index) const {
    const MessageListModel *model = modelOf(index);
    const im::ImMessage &message = model->message(index.row());
    if (index.row() == 0)
        return true;
    const im::ImMessage &previous = model->message(index.row() - 1);
    return message.timestamp - previous.timestamp >= timeLineGapSeconds;
}

QSize MessageDelegate::elementSize(const QModelIndex &index, const BubblePainter &painter, int maxWidth,
                                   int rowWidth) const {
    const MessageListModel *model = modelOf(index);
    const im::ImMessage &message = model->message(index.row());
    const quint64 revision = model->revision(index.row());
    // Within one row width a message always gets the same room, so the row width keys the cache.
    if (m_measuredWidth != rowWidth) {
        // Sizes for another width are worthless, so going from 800 to 801 pixels drops them all
        // and each message is measured again when next laid out.
        m_sizes.clear();
        m_measuredWidth = rowWidth;
    }
    // A changed revision counts as a miss, and the insert below then replaces the old entry, so
    // there is at most one size per message id. maxWidth is not part of the key: layoutFor must
    // keep deriving it from the row width, the fixed style and the message alone.
    const auto cached = m_sizes.constFind(message.msgID);
    if (cached != m_sizes.cend() && cached->revision == revision)
        return cached->size;
    ++m_measurements;
    const QSize size = painter.size(message, maxWidth, m_style);
    m_sizes.insert(message.msgID, {revision, size});
    return size;
}

// Only the left, top and width of rowRect are read; the height is a result. All rectangles come
// out in rowRect's coordinates, so painting and hit-testing must pass the row's real place in the
// viewport.
MessageDelegate::Layout MessageDelegate::layoutFor(const QRect &rowRect, const QModelIndex &index) const {
    Layout layout;
    const im::ImMessage &message = modelOf(index)->message(index.row());
    const BubblePainter &painter = m_painterFor(message);
    // This width also bounds the bubble. With a share of 0.6, an avatar of 36 and a status column
    // of 40, a row of 500 allows min(300, 348) = 300, while a row of 200 would leave min(120, 48)
    // = 48 and is raised to 60.
    const int width = rowRect.width();
    int top = rowRect.top();
    if (hasTimeLine(index)) {
        layout.timeLine = QRect(rowRect.left(), top, width, timeLineHeight);
        top += timeLineHeight;
    }
    layout.frame = painter.frame(message);
    // The width elements are measured for is that of the row, so that all rows share one cache.
    const int bubbleMax = std::max(
        60, std::min(int(width * m_style.bubbleWidthShare),
                     width - 2 * (sideMargin + m_style.avatarSize + avatarGap) - m_style.statusColumn));
    // A bare element is centred in the row and takes no avatar, name, chips, status or hover bar.
    // Those rectangles stay null, so paint and hitTest pass over them. In a row of 400 the element
    // may use 352, and one 100 wide starts at 150.
    if (layout.frame == BubblePainter::Frame::Bare) {
        const QSize size = elementSize(index, painter, width - 2 * sideMargin - 2 * bubblePadH, width);
        layout.content = QRect(rowRect.left() + (width - size.width()) / 2, top + bareSpacing, size.width(),
                               size.height());
        layout.bubble = layout.content;
        // QRect::bottom() is the last pixel inside the rectangle, hence the + 1. An element 20
        // high without a time line makes a row of 10 + 20 + 10 = 40.
        layout.height = layout.content.bottom() + 1 + bareSpacing - rowRect.top();
        return layout;
    }
    const bool own = message.isSelf;
    const int avatar = m_style.avatarSize;
    // The + 1 makes up for right() being inclusive: in a row from 0 to 399 an avatar of 36 starts
    // at 352 and ends at 387, leaving the 12 pixels of margin.
    layout.avatar = own ? QRect(rowRect.right() - sideMargin - avatar + 1, top, avatar, avatar)
                        : QRect(rowRect.left() + sideMargin, top, avatar, avatar);
    int bubbleTop = top;
    if (m_decorations.showsName && m_decorations.showsName(message)) {
        const QFontMetrics metrics(m_style.font);
        const int nameWidth = std::min(int(width / 1.7), bubbleMax);
        layout.name =
            own ? QRect(layout.avatar.left() - avatarGap - nameWidth, top, nameWidth, metrics.height())
                : QRect(layout.avatar.right() + 1 + avatarGap, top, nameWidth, metrics.height());
        // Only the bubble moves down for the name; the avatar stays level with the name's top.
        bubbleTop += metrics.height() + 2;
    }
    // Frames other than Bubble get no padding, so their bubble and content rectangles coincide.
    const bool framed = layout.frame == BubblePainter::Frame::Bubble;
    const int padH = framed ? bubblePadH : 0;
    const int padV = framed ? bubblePadV : 0;
    // The padding is taken off before measuring, so that the bubble with its padding stays within
    // bubbleMax if the painter keeps to the width it is given.
    const QSize size = elementSize(index, painter, bubbleMax - 2 * padH, width);
    const QSize bubbleSize(size.width() + 2 * padH, size.height() + 2 * padV);
    const int left =
        own ? layout.avatar.left() - avatarGap - bubbleSize.width() : layout.avatar.right() + 1 + avatarGap;
    layout.bubble = QRect(QPoint(left, bubbleTop), bubbleSize);
    layout.content = QRect(layout.bubble.topLeft() + QPoint(padH, padV), size);
    int bottom = layout.bubble.bottom();

    if (!message.reactions.isEmpty()) {
        const QFontMetrics metrics(m_style.font);
        // Chips are first placed from x = 0, because the shift for own messages depends on the
        // widest line, known only after the loop.
        int x = 0, y = bottom + 1 + chipGap, widest = 0;
        for (const im::ImReaction &reaction : message.reactions) {
            if (reaction.userIDs.isEmpty())
                continue;
            const int chipWidth = metrics.horizontalAdvance(chipText(reaction)) + 12;
            // The x > 0 test lets a chip wider than bubbleMax stand alone without leaving an empty
            // line before it. With bubbleMax 100 and three chips of 40, the second starts at 44,
            // and the third would end at 128 and so starts the next line, 26 lower; widest is then
            // 84.
            if (x > 0 && x + chipWidth > bubbleMax) {
                x = 0;
                y += chipHeight + chipGap;
            }
            layout.reactionChips.append({QRect(x, y, chipWidth, chipHeight), reaction.reactionID});
            x += chipWidth + chipGap;
            widest = std::max(widest, x - chipGap);
        }
        // The chips line up with the bubble's outer edge.
        const int shift = own ? layout.bubble.right() + 1 - widest : layout.bubble.left();
        // All lines move by the same shift, so for own messages the widest line ends at the
        // bubble's right edge and shorter ones start level with it.
        for (auto &chip : layout.reactionChips) {
            chip.first.translate(shift, 0);
            bottom = std::max(bottom, chip.first.bottom());
        }
    }
    // The column is reserved on the side facing the middle of the row for others' messages too,
    // where it keeps the hover bar at the same distance from the bubble.
    const int statusLeft = own ? layout.bubble.left() - m_style.statusColumn : layout.bubble.right() + 1;
    layout.status = QRect(statusLeft, layout.bubble.top(), m_style.statusColumn, layout.bubble.height());
    if (index.row() == m_hoveredRow) {
        // Without a forwardable callback the button is offered.
        const bool forward = !m_decorations.forwardable || m_decorations.forwardable(message);
        const int count = forward ? 4 : 3;
        const int barWidth = count * hoverButton;
        int x = own ? layout.status.left() - barWidth : layout.status.right() + 1;
        for (int button = 0; button < 4; ++button) {
            // Skipping Forward does not advance x, so More moves up beside Reply. Its slot stays
            // null, and the indices keep their meaning for the tables in paint and hitTest.
            if (button == 2 && !forward)
                continue;
            layout.hoverButtons[button] = QRect(x, layout.bubble.top(), hoverButton, hoverButton);
            x += hoverButton;
        }
    }
    // A bubble lower than the avatar must not cut the avatar off: with an avatar of 36 and a
    // bubble of 30, the row is 36 plus the spacing.
    bottom = std::max(bottom, layout.avatar.bottom());
    layout.height = bottom + 1 + m_style.rowSpacing - rowRect.top();
    return layout;
}

QSize MessageDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // Rows are as wide as the viewport, whatever rectangle the view hands in while it lays out.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    // The row is laid out at the origin with no height, since only the resulting height matters
    // here. Widths below 200 are laid out as 200.
    const QRect row(0, 0, std::max(width, 200), 0);
    return {row.width(), layoutFor(row, index).height};
}

// The view's painter is shared between rows, so each way out of this method has to restore it, the
// early return for bare elements included.
void MessageDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const {
    const im::ImMessage &message = modelOf(index)->message(index.row());
    const BubblePainter &element = m_painterFor(message);
    const Layout layout = layoutFor(option.rect, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(m_style.font);
    if (!layout.timeLine.isNull()) {
        QFont small = m_style.font;
        small.setPointSizeF(9);
        painter->setFont(small);
        painter->setPen(m_style.tipText);
        painter->drawText(layout.timeLine, Qt::AlignCenter,
                          timeLineText(message.timestamp, QDateTime::currentDateTime()));
        // Later text and the element's painter start from the normal font, so the small one must
        // not linger.
        painter->setFont(m_style.font);
    }
    // The blink reaches the element through its state and, for framed messages, also through the
    // bubble's fill below. A bare element has just the state.
    const bool lit = m_blink && m_blink->isLit(message.msgID);
    const BubbleState state{m_style, lit,
                            m_decorations.progress ? m_decorations.progress(message) : std::nullopt,
                            m_decorations.preview ? m_decorations.preview(message) : QImage()};
    if (layout.frame == BubblePainter::Frame::Bare) {
        element.paint(*painter, layout.content, message, state);
        painter->restore();
        return;
    }
    const QPixmap avatar =
        m_decorations.avatar ? m_decorations.avatar(message, m_style.avatarSize) : QPixmap();
    QPainterPath avatarClip;
    avatarClip.addRoundedRect(layout.avatar, 3, 3);
    if (avatar.isNull()) {
        painter->fillPath(avatarClip, QColor(0xFFD8D8D8));
    } else {
        // An inner save keeps the clip to the avatar alone; otherwise the name, bubble and chips
        // would be cut to it.
        painter->save();
        painter->setClipPath(avatarClip);
        painter->drawPixmap(layout.avatar, avatar);
        painter->restore();
    }
    if (!layout.name.isNull()) {
        painter->setPen(m_style.nameText);
        const QFontMetrics metrics(m_style.font);
        const QString name = message.nickName.isEmpty() ? message.sender : message.nickName;
        painter->drawText(layout.name, (message.isSelf ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                          metrics.elidedText(name, Qt::ElideRight, layout.name.width()));
    }
    if (layout.frame == BubblePainter::Frame::Bubble) {
        // Highlighting wins over the own and other colours while the message is lit.
        const QColor fill = lit              ? m_style.highlightBubble
                            : message.isSelf ? m_style.selfBubble
                                             : m_style.otherBubble;
        painter->fillPath(bubblePath(layout.bubble, message.isSelf), fill);
    }
    element.paint(*painter, layout.content, message, state);

    for (const auto &[rect, id] : layout.reactionChips) {
        // The chips were built from this same list at the start of the call, so the id is found
        // and the result is dereferenced without a check. Ids are expected to be unique within a
        // message.
        const auto reaction = std::find_if(message.reactions.cbegin(), message.reactions.cend(),
                                           [&](const im::ImReaction &r) { return r.reactionID == id; });
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 40));
        painter->drawRoundedRect(rect, chipHeight / 2.0, chipHeight / 2.0);
        painter->setPen(QColor(0xFFE0E0E0));
        painter->drawText(rect, Qt::AlignCenter, chipText(*reaction));
    }
    if (message.isSelf) {
        // The failure mark takes the place of the status text. If no icon callback is set, a
        // failed message falls through to the text.
        if (message.status == im::ImMessageStatus::failed && m_decorations.icon) {
            const QRectF mark(layout.status.center().x() - 9.0, layout.status.center().y() - 9.0, 18, 18);
            m_decorations.icon(*painter, mark, KitIcon::SendFailed, m_style.errorIcon);
        } else if (m_decorations.statusText) {
            const QString status = m_decorations.statusText(message);
            if (!status.isEmpty()) {
                QFont small = m_style.font;
                small.setPointSizeF(9);
                painter->setFont(small);
                painter->setPen(m_style.statusText);
                // A group's "N人已读" is wider than the column: it grows away from the bubble.
                painter->drawText(layout.status.adjusted(-4, 0, -4, 0),
                                  Qt::AlignRight | Qt::AlignBottom | Qt::TextDontClip, status);
                painter->setFont(m_style.font);
            }
        }
    }
    QRect bar;
    // Uniting with a null rectangle changes nothing, so a missing Forward is ignored, and a row
    // that is not hovered leaves the bar null.
    for (const QRect &button : layout.hoverButtons)
        bar |= button;
    if (!bar.isNull()) {
        painter->setPen(m_style.hoverBarBorder);
        painter->setBrush(QColor(0xFFFFFFFF));
        // Half a pixel inwards centres the one-pixel border on whole pixels, which keeps it sharp
        // under antialiasing.
        painter->drawRoundedRect(QRectF(bar).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        // The order has to match the slots filled in layoutFor and the parts in hitTest, or a
        // click would trigger another button than the one drawn.
        constexpr std::array icons{KitIcon::React, KitIcon::Reply, KitIcon::Forward, KitIcon::More};
        QRect previous;
        for (std::size_t button = 0; button < icons.size(); ++button) {
            const QRect rect = layout.hoverButtons[button];
            if (rect.isNull())
                continue;
            // The divider belongs to the left edge of each offered button after the first, so it
            // stays right when Forward is left out.
            if (!previous.isNull())
                painter->drawLine(rect.left(), rect.top() + 5, rect.left(), rect.bottom() - 5);
            if (m_decorations.icon)
                m_decorations.icon(*painter, QRectF(rect).adjusted(4, 4, -4, -4), icons[button],
                                   m_style.hoverBarIcon);
            previous = rect;
        }
    }
    painter->restore();
}

// The first match wins, so the order of the tests decides which part a shared point belongs to.
// The name, the time line and empty space give Part::None, as does an invalid index.
MessageDelegate::Hit MessageDelegate::hitTest(const QRect &rowRect, const QModelIndex &index,
                                              QPoint pos) const {
    if (!index.isValid())
        return {};
    const im::ImMessage &message = modelOf(index)->message(index.row());
    const Layout layout = layoutFor(rowRect, index);
    constexpr std::array parts{Part::React, Part::Reply, Part::Forward, Part::More};
    for (std::size_t button = 0; button < parts.size(); ++button) {
        if (layout.hoverButtons[button].contains(pos))
            return {parts[button], {}};
    }
    if (message.isSelf && message.status == im::ImMessageStatus::failed && layout.status.contains(pos))
        return {Part::SendFailed, {}};
    for (const auto &[rect, id] : layout.reactionChips) {
        if (rect.contains(pos))
            return {Part::Reaction, id};
    }
    if (layout.avatar.contains(pos))
        return {Part::Avatar, {}};
    if (layout.content.contains(pos)) {
        // The painter gets the point relative to the content's corner and the same size it was
        // painted at. An empty answer falls through, so plain text counts as the element.
        const QString link = m_painterFor(message).linkAt(message, layout.content.size(),
                                                          pos - layout.content.topLeft(), m_style);
        if (!link.isEmpty())
            return {Part::Link, link};
    }
    // Tested after the links because the content lies inside the bubble; this also makes the
    // padding clickable.
    if (layout.bubble.contains(pos))
        return {Part::Element, {}};
    return {};
}

} // namespace chatkit
