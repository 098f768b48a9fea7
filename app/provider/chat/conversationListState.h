#pragma once

#include "im/imTypes.h"

#include <QAbstractListModel>
#include <QPoint>
#include <QSize>

#include <QCoro/QCoroTask>

class ConversationListController;

// The conversation list beside the chat: the shared list's conversations that have a group id or
// a peer (others are never listed), in the list's order, the conversation last tapped, each row's
// texts and marks, and the row actions. A Qt model the painted list shows; rows change in place
// when the shared list changes without reordering.
class ConversationListState : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ConversationIdRole = Qt::UserRole + 1,
        NameRole,
        FaceUrlRole,
        IsGroupRole,
        SummaryRole, // the draft ("[草稿] …") or the last message's line
        TimeRole,    // the draft's or the last message's time, in the list's form
        UnreadRole,  // the count on the badge (none while notifications are off)
        DotRole,     // notifications off with unread messages: a dot without a number
        MutedRole,   // notifications off: the bell-off mark
        PinnedRole,
        SelectedRole,
        MentionRole, // "[有人@我]", "[@所有人]" or empty
    };

    // `list` must outlive the state.
    explicit ConversationListState(ConversationListController &list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const im::ImConversation &conversation(int row) const { return m_rows.at(row); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The conversation last tapped, kept for the whole run.
    const std::optional<im::ImConversation> &current() const { return m_current; }
    void select(int row);

    // The row actions of the swipe pane and the menu.
    QCoro::Task<void> clearMessages(int row);
    QCoro::Task<void> togglePinned(int row);
    QCoro::Task<void> remove(int row);
    QCoro::Task<void> reload();
    // The next page once the last row is shown and more are there.
    QCoro::Task<void> loadMoreIfAtEnd(int lastShownRow);

    // Where the row menu opens for a click at `pos`: at most 80 pixels from the right edge and
    // 130 from the bottom of the window.
    static QPoint menuPosition(QPoint pos, QSize window);
    // Whether a conversation is listed at all.
    static bool isListed(const im::ImConversation &conversation);
    // The badge on a row's avatar: the unread count, or for a conversation with notifications off
    // a dot without a number (and the bell-off mark beside the summary).
    struct Badge {
        int count = 0;
        bool dotOnly = false;
        bool bellOff = false;
    };
    static Badge badgeOf(const im::ImConversation &conversation);
    // The second line of a row.
    static QString summaryOf(const im::ImConversation &conversation);
    // What stands in red before the summary while the user has unread mentions: "[有人@我]" when
    // one names the user, else "[@所有人]"; empty without.
    static QString mentionMark(const im::ImConversation &conversation);
    // The list's time form: "HH:mm" today, "昨天", the weekday within a week, else "yyyy/M/d".
    static QString timeText(qint64 seconds, const QDateTime &now);

signals:
    void currentChanged(const im::ImConversation &conversation);

private:
    void refresh();

    ConversationListController &m_list;
    QList<im::ImConversation> m_rows;
    std::optional<im::ImConversation> m_current;
};
