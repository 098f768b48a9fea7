/*
 * Presents the shared conversation list as a Qt model. Every changed() of the controller runs
 * refresh(), which filters the conversations into m_rows and reports either a reset or single
 * changed rows. data() derives the texts, time and badge from the stored conversation on each call
 * through the static helpers. The row actions pass the conversation ID to the controller and leave
 * m_rows alone, so their effect shows when the controller next signals a change.
 */
#include "provider/chat/conversationListState.h"

#include "provider/chat/conversationListController.h"
#include "provider/chat/customMessageKinds.h"
#include "utils/clock.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

using namespace Qt::StringLiterals;

ConversationListState::ConversationListState(ConversationListController &list, QObject *parent)
    : QAbstractListModel(parent)
    , m_list(list) {
    connect(&m_list, &ConversationListController::changed, this, &ConversationListState::refresh);
    // The controller is shared and may already hold conversations, for which no further signal
    // would come.
    refresh();
}

bool ConversationListState::isListed(const im::ImConversation &conversation) {
    return !conversation.groupID.isEmpty() || !conversation.userID.isEmpty();
}

ConversationListState::Badge ConversationListState::badgeOf(const im::ImConversation &conversation) {
    // Any recvOpt other than 0 counts as muted. With 5 unread, recvOpt 0 gives the number 5
    // without a dot, while recvOpt 2 gives 0, the dot and the muted mark. A negative count is
    // treated as 0.
    const bool muted = conversation.recvOpt != 0;
    const int unread = std::max(0, conversation.unreadCount);
    return {muted ? 0 : unread, muted && unread > 0, muted};
}

QString ConversationListState::summaryOf(const im::ImConversation &conversation) {
    // The order of the tests is the order of precedence: a draft hides the last message, and a
    // revoked message never reaches messageSummary().
    if (!conversation.draftText.isEmpty())
        return u"[草稿] "_s + conversation.draftText;
    if (!conversation.lastMessage)
        return {};
    const im::ImMessage &last = *conversation.lastMessage;
    if (last.status == im::ImMessageStatus::revoked)
        return last.isSelf ? u"您撤回了一条消息"_s
                           : (last.nickName.isEmpty() ? last.sender : last.nickName) + u"撤回了一条消息"_s;
    QString line = CustomMessageKinds::messageSummary(last);
    // Only a group line names its sender. Own messages and senders without a nickname stay
    // unprefixed.
    if (conversation.type == im::ImConversationType::group && !last.isSelf && !last.nickName.isEmpty())
        line = last.nickName + u"："_s + line;
    return line;
}

QString ConversationListState::mentionMark(const im::ImConversation &conversation) {
    bool me = false, everybody = false;
    for (const im::ImGroupAtInfo &at : conversation.groupAtInfoList) {
        // atType is read as bits, 1 for the user and 2 for everybody, so 3 sets both. The flags
        // gather over all entries, and a mention of the user wins over one of everybody.
        me = me || (at.atType & 1);
        everybody = everybody || (at.atType & 2);
    }
    return me ? u"[有人@我]"_s : everybody ? u"[@所有人]"_s : QString();
}

QString ConversationListState::timeText(qint64 seconds, const QDateTime &now) {
    if (seconds <= 0)
        return {};
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    const QDate today = now.toLocalTime().date();
    // Counts calendar days, not spans of 24 hours: a message from 23:59 reads "昨天" two minutes
    // later.
    const qint64 days = at.date().daysTo(today);
    if (days == 0)
        return at.toString(u"HH:mm"_s);
    if (days == 1)
        return u"昨天"_s;
    // Covers 2 to 6 days back. At 7 days the weekday would be the same as today's, so the full
    // date takes over; a date in the future gets it too.
    if (days > 1 && days < 7)
        return QLocale(QLocale::Chinese, QLocale::China).dayName(at.date().dayOfWeek(), QLocale::LongFormat);
    return at.toString(u"yyyy/M/d"_s);
}

QPoint ConversationListState::menuPosition(QPoint pos, QSize window) {
    // Limits the position at the right and bottom only. In a 400 by 600 window, (380, 590) becomes
    // (320, 470), while (10, 10) stays.
    return {std::min(pos.x(), window.width() - 80), std::min(pos.y(), window.height() - 130)};
}

void ConversationListState::refresh() {
    QList<im::ImConversation> listed;
    for (const im::ImConversation &conversation : m_list.conversations()) {
        if (isListed(conversation))
            listed.append(conversation);
    }
    // Compares the IDs row by row. The same conversations in another order count as different,
    // because the second loop below matches old and new by position.
    bool sameOrder = listed.size() == m_rows.size();
    for (qsizetype row = 0; sameOrder && row < listed.size(); ++row)
        sameOrder = listed.at(row).conversationID == m_rows.at(row).conversationID;
    // Anything that came, went or moved resets the whole model. The selection survives, as
    // m_current is kept apart from the rows and matched by ID.
    if (!sameOrder) {
        beginResetModel();
        m_rows = std::move(listed);
        endResetModel();
        return;
    }
    for (qsizetype row = 0; row < listed.size(); ++row) {
        const im::ImConversation &now = listed.at(row);
        const im::ImConversation &was = m_rows.at(row);
        // Worked out before the assignment below, since `was` refers to the very row that gets
        // overwritten.
        const bool same = now.unreadCount == was.unreadCount && now.isPinned == was.isPinned &&
                          now.recvOpt == was.recvOpt && now.showName == was.showName &&
                          now.faceUrl == was.faceUrl && now.draftText == was.draftText &&
                          now.draftTimestamp == was.draftTimestamp &&
                          now.lastMessage.has_value() == was.lastMessage.has_value() &&
                          (!now.lastMessage || (now.lastMessage->msgID == was.lastMessage->msgID &&
                                                now.lastMessage->status == was.lastMessage->status));
        // Stored even when no compared field differs, so later reads see the newest copy; views
        // are told only about a difference.
        m_rows[row] = now;
        if (!same)
            emit dataChanged(index(int(row)), index(int(row)));
    }
}

int ConversationListState::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConversationListState::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const im::ImConversation &conversation = m_rows.at(index.row());
    switch (role) {
    case ConversationIdRole:
        return conversation.conversationID;
    case Qt::DisplayRole:
    case NameRole:
        // Without a name the group ID is shown, and without that the user ID.
        return conversation.showName.isEmpty()
                   ? (conversation.groupID.isEmpty() ? conversation.userID : conversation.groupID)
                   : conversation.showName;
    case FaceUrlRole:
        return conversation.faceUrl;
    case IsGroupRole:
        return conversation.type == im::ImConversationType::group;
    case SummaryRole:
        return summaryOf(conversation);
    case TimeRole: {
        // A draft's own time counts only while there is draft text and its timestamp is positive.
        // With neither a draft time nor a last message the value is 0, which timeText() turns into
        // an empty text.
        const qint64 at = !conversation.draftText.isEmpty() && conversation.draftTimestamp > 0
                              ? conversation.draftTimestamp
                              : (conversation.lastMessage ? conversation.lastMessage->timestamp : 0);
        return timeText(at, Clock::instance().now());
    }
    case UnreadRole:
        return badgeOf(conversation).count;
    case DotRole:
        return badgeOf(conversation).dotOnly;
    case MutedRole:
        return badgeOf(conversation).bellOff;
    case PinnedRole:
        return conversation.isPinned;
    case SelectedRole:
        // Matched by conversation ID, so the mark follows the conversation when its row moves.
        return m_current && m_current->conversationID == conversation.conversationID;
    case MentionRole:
        return mentionMark(conversation);
    default:
        return {};
    }
}

void ConversationListState::select(int row) {
    if (row < 0 || row >= m_rows.size())
        return;
    // A copy, because m_current is overwritten on the next line while the old ID is still needed
    // to find the row that loses its mark.
    const std::optional<im::ImConversation> before = m_current;
    m_current = m_rows.at(row);
    if (before) {
        // The old conversation is searched by ID, since its row may have moved since it was
        // selected. If it is no longer listed, nothing is found and no signal goes out for it.
        for (int other = 0; other < m_rows.size(); ++other) {
            if (m_rows.at(other).conversationID == before->conversationID)
                emit dataChanged(index(other), index(other), {SelectedRole});
        }
    }
    emit dataChanged(index(row), index(row), {SelectedRole});
    emit currentChanged(*m_current);
}

QCoro::Task<void> ConversationListState::clearMessages(int row) {
    if (row < 0 || row >= m_rows.size())
        co_return;
    // The ID is read before the wait; during it a refresh may give this row number to another
    // conversation.
    auto task = m_list.clearHistory(m_rows.at(row).conversationID);
    co_await task;
}

QCoro::Task<void> ConversationListState::togglePinned(int row) {
    if (row < 0 || row >= m_rows.size())
        co_return;
    // Asks for the opposite of the state stored in this row. The row moves only once the
    // controller reports the new order.
    auto task = m_list.setPinned(m_rows.at(row).conversationID, !m_rows.at(row).isPinned);
    co_await task;
}

QCoro::Task<void> ConversationListState::remove(int row) {
    if (row < 0 || row >= m_rows.size())
        co_return;
    // No beginRemoveRows here: the row goes away through refresh() when the controller's list has
    // lost the conversation.
    auto task = m_list.deleteConversation(m_rows.at(row).conversationID);
    co_await task;
}

QCoro::Task<void> ConversationListState::reload() {
    auto task = m_list.reload();
    co_await task;
}

QCoro::Task<void> ConversationListState::loadMoreIfAtEnd(int lastShownRow) {
    // Compares with the filtered rows, not with the controller's full list. With 40 rows, 38 does
    // nothing and 39 loads the next page. The isLoading() test keeps repeated scroll reports from
    // asking twice.
    if (lastShownRow < m_rows.size() - 1 || !m_list.hasMore() || m_list.isLoading())
        co_return;
    auto task = m_list.loadMore();
    co_await task;
}
