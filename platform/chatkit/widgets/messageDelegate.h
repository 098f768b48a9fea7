#pragma once

#include "chatkit/core/highlightBlink.h"
#include "chatkit/widgets/bubblePainter.h"
#include "chatkit/widgets/chatKitStyle.h"

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <array>
#include <functional>

namespace chatkit {

class MessageListModel;

enum class KitIcon { React, Reply, Forward, More, SendFailed };

// Paints every row of the message list: the time line above a message that follows a pause, the
// avatar, the sender's name in groups, the element in its bubble (through the painter chosen for
// the message), the reactions under it, the status column on its inner side and, for the row under
// the pointer, the hover bar. One painter per kind of element, no widget per message. An element's
// size is measured once per message revision and row width; a new width measures again.
class MessageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using PainterFor = std::function<const BubblePainter &(const im::ImMessage &)>;
    // What the list cannot know by itself, asked while painting.
    struct Decorations {
        // The sender's avatar at `size` pixels; a null pixmap paints the placeholder.
        std::function<QPixmap(const im::ImMessage &, int size)> avatar;
        // "已读", "未读" or nothing, for own messages that went out.
        std::function<QString(const im::ImMessage &)> statusText;
        // Whether the sender's name stands above the bubble (others' messages in groups).
        std::function<bool(const im::ImMessage &)> showsName;
        // Whether the hover bar offers "转发".
        std::function<bool(const im::ImMessage &)> forwardable;
        std::function<void(QPainter &, const QRectF &, KitIcon, const QColor &)> icon;
        // Percent uploaded while an own picture or file is being sent; nothing otherwise.
        std::function<std::optional<int>(const im::ImMessage &)> progress;
        // An own picture's copy from the user's disk; a null image when there is none.
        std::function<QImage(const im::ImMessage &)> preview;
    };

    enum class Part { None, Element, Link, Avatar, SendFailed, Reaction, React, Reply, Forward, More };
    struct Hit {
        Part part = Part::None;
        QString detail; // the link, or the reaction id
    };

    MessageDelegate(ChatKitStyle style, PainterFor painterFor, Decorations decorations,
                    QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // What lies under `pos` in the row at `rowRect`.
    Hit hitTest(const QRect &rowRect, const QModelIndex &index, QPoint pos) const;

    void setBlink(const HighlightBlink *blink) { m_blink = blink; }
    void setHoveredRow(int row) { m_hoveredRow = row; }
    const ChatKitStyle &style() const { return m_style; }
    // How many element sizes were measured so far (the cache's misses).
    int measurements() const { return m_measurements; }

    // Seconds between two messages after which a time line stands between them.
    static constexpr qint64 timeLineGapSeconds = 300;
    static QString timeLineText(qint64 timestampSeconds, const QDateTime &now);

private:
    struct Layout {
        BubblePainter::Frame frame = BubblePainter::Frame::Bubble;
        QRect timeLine, avatar, name, bubble, content, status, reactions;
        std::array<QRect, 4> hoverButtons{}; // react, reply, forward, more; empty when not offered
        QList<std::pair<QRect, QString>> reactionChips;
        int height = 0;
    };
    Layout layoutFor(const QRect &rowRect, const QModelIndex &index) const;
    QSize elementSize(const QModelIndex &index, const BubblePainter &painter, int maxWidth,
                      int rowWidth) const;
    bool hasTimeLine(const QModelIndex &index) const;
    static const MessageListModel *modelOf(const QModelIndex &index);

    ChatKitStyle m_style;
    PainterFor m_painterFor;
    Decorations m_decorations;
    const HighlightBlink *m_blink = nullptr;
    int m_hoveredRow = -1;

    struct Measured {
        quint64 revision = 0;
        QSize size;
    };
    mutable QHash<QString, Measured> m_sizes;
    mutable int m_measuredWidth = -1;
    mutable int m_measurements = 0;
};

} // namespace chatkit
