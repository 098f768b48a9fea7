/*
 * Builds the conversation records one user sees and changes that user's own place in a
 * conversation. Reading goes from ChatState through writeConversation, which serves both the
 * replies (conversationJson) and the pushed events (conversationEvent). The changing methods share
 * one order: look the conversation up with require, edit the caller's ChatMember, save it, then
 * send the event. The event has to come last, because its record and unread total are computed
 * from the state already changed. No state is kept here; everything lives in the shared ChatState.
 */
#include "chatConversations.h"

#include "chatState.h"
#include "core/jsonWriter.h"
#include "core/sandboxClock.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

int ChatConversations::totalUnread(const QString &userId) const {
    int total = 0;
    // Each id in ofUser needs an entry in conversations, as the iterator is dereferenced without a
    // check. Hidden conversations are summed too.
    for (qint64 id : m_state.ofUser.value(userId))
        total += m_state.unread(*m_state.conversations.constFind(id), userId);
    return total;
}

QJsonObject ChatConversations::lastMessageOf(const ChatConversation &conversation,
                                             const QString &userId) const {
    const ChatMember member = conversation.members.value(userId);
    // Empty for a conversation without messages and for a member who cleared up to the newest one.
    // With lastSeq 12 and clearSeq 12 nothing is shown; message 13 makes the preview appear again.
    if (conversation.lastSeq == 0 || conversation.lastSeq <= member.clearSeq)
        return {};
    return m_state.messageAt(conversation.id, conversation.lastSeq);
}

void ChatConversations::writeConversation(JsonWriter &out, const ChatConversation &conversation,
                                          const QString &userId, QByteArrayView lastMessage) const {
    // The member is a copy, and a default ChatMember when the user is not in the conversation, so
    // this method cannot change the stored state.
    const ChatMember member = conversation.members.value(userId);
    // The conversation id depends on who looks at it, so it is derived for this user.
    // draftTimestamp is in seconds while orderKey stays in milliseconds. orderKey is the same
    // maximum that conversationList sorts by, and the two have to change together.
    out.text("conversationID"_L1, m_state.conversationIdFor(conversation, userId))
        .number("type"_L1, conversation.type)
        .number("unreadCount"_L1, m_state.unread(conversation, userId))
        .boolean("isPinned"_L1, member.pinned)
        .number("recvOpt"_L1, 0)
        .text("draftText"_L1, member.draft)
        .number("draftTimestamp"_L1, member.draftMs / 1000)
        .number("orderKey"_L1, qMax(conversation.lastMs, member.draftMs))
        .json("lastMessage"_L1, lastMessage);
    if (conversation.type == 2) {
        // An unknown group gives a default ChatGroup, and showName then falls back to the group
        // id.
        const ChatGroup group = m_state.groups.value(conversation.groupId);
        out.text("groupID"_L1, conversation.groupId)
            .text("showName"_L1, group.name.isEmpty() ? conversation.groupId : group.name)
            .text("faceUrl"_L1, group.faceUrl)
            .text("groupType"_L1, group.type);
        // The mentions of this member the member has not read yet: 1 of them, 2 of everybody, 3 both.
        QJsonArray pending;
        for (const ChatMention &mention : conversation.mentions) {
            // Skips what the member has already seen and the member's own mentions.
            if (mention.seq <= member.seenSeq() || mention.sender == userId)
                continue;
            // The two bits combine: a message naming this user and everybody gives 1 | 2 = 3, and
            // one naming only other people gives 0 and is left out.
            const int atType =
                (mention.users.contains(userId) ? 1 : 0) | (mention.users.contains(chat::atAll) ? 2 : 0);
            if (atType != 0)
                pending.append(QJsonObject{{u"seq"_s, mention.seq}, {u"atType"_s, atType}});
        }
        // The key is absent, not an empty array, when no mention is pending.
        if (!pending.isEmpty())
            out.json("groupAtInfoList"_L1, QJsonDocument(pending).toJson(QJsonDocument::Compact));
    } else {
        // A one-to-one record describes the other side, so the two participants get different
        // names and pictures for the same conversation.
        const QString peer = conversation.userA == userId ? conversation.userB : conversation.userA;
        const ChatProfile profile = m_state.profiles.value(peer);
        out.text("userID"_L1, peer)
            .text("showName"_L1, profile.nickName.isEmpty() ? peer : profile.nickName)
            .text("faceUrl"_L1, profile.faceUrl);
    }
}

QByteArray ChatConversations::lastMessageBytes(const ChatConversation &conversation,
                                               const QString &userId) const {
    const QJsonObject message = lastMessageOf(conversation, userId);
    // An empty byte array stands for no message; serialising the empty object would give {}
    // instead, which reads as a message without fields.
    return message.isEmpty() ? QByteArray() : chat::compact(message);
}

QJsonObject ChatConversations::conversationJson(const ChatConversation &conversation,
                                                const QString &userId) const {
    JsonWriter out;
    out.beginObject();
    writeConversation(out, conversation, userId, lastMessageBytes(conversation, userId));
    out.endObject();
    // Parses the written text back into an object, so that replies and events share the one field
    // list in writeConversation.
    return QJsonDocument::fromJson(out.take()).object();
}

QByteArray ChatConversations::conversationEvent(QLatin1StringView name, const ChatConversation &conversation,
                                                const QString &userId, QByteArrayView lastMessage) const {
    JsonWriter out;
    out.beginObject().text("event"_L1, name).beginObject("data"_L1).beginObject("conversation"_L1);
    writeConversation(out, conversation, userId, lastMessage);
    // The first endObject closes "conversation", so totalUnreadCount lands beside it inside
    // "data"; the other two close "data" and the event itself.
    out.endObject().number("totalUnreadCount"_L1, totalUnread(userId)).endObject().endObject();
    return out.take();
}

void ChatConversations::notifyConversation(const ChatConversation &conversation, const QString &userId) {
    m_state.deliver(userId, conversationEvent("conversationChanged"_L1, conversation, userId,
                                              lastMessageBytes(conversation, userId)));
}

QJsonObject ChatConversations::conversationList(const QString &userId, int offset, int count) const {
    // Holds pointers into m_state.conversations to avoid copying conversations while sorting; that
    // container must not change until the page is built.
    QList<const ChatConversation *> visible;
    for (qint64 id : m_state.ofUser.value(userId)) {
        const ChatConversation &conversation = *m_state.conversations.constFind(id);
        if (!conversation.members.value(userId).hidden)
            visible.append(&conversation);
    }
    // Pinned first, then the latest activity (message or draft); the id breaks ties so pages are stable.
    std::sort(visible.begin(), visible.end(),
              [&userId](const ChatConversation *a, const ChatConversation *b) {
                  // The pin and draft belong to this user's membership, so the same conversations
                  // can sort differently for another user.
                  const ChatMember ma = a->members.value(userId), mb = b->members.value(userId);
                  const qint64 ka = qMax(a->lastMs, ma.draftMs), kb = qMax(b->lastMs, mb.draftMs);
                  if (ma.pinned != mb.pinned)
                      return ma.pinned;
                  if (ka != kb)
                      return ka > kb;
                  return a->id > b->id;
              });
    offset = qMax(0, offset);
    // A count of 0 becomes 1 and 500 becomes 100; a negative offset was raised to 0 above.
    count = std::clamp(count, 1, 100);
    QJsonArray list;
    for (qsizetype i = offset; i < qMin<qsizetype>(visible.size(), offset + count); ++i)
        list.append(conversationJson(*visible[i], userId));
    // The position after the last returned entry, capped at the list size. With 250 visible,
    // offset 100 and count 100 give next 200, not finished; offset 200 gives 250, finished. An
    // offset past the end returns an empty, finished page.
    const qsizetype next = qMin<qsizetype>(visible.size(), offset + count);
    return {{u"conversationList"_s, list},
            {u"nextSeq"_s, QString::number(next)},
            {u"isFinished"_s, next >= visible.size()}};
}

QJsonObject ChatConversations::conversation(const QString &userId, const QString &conversationId) const {
    const ChatConversation *conversation = m_state.find(userId, conversationId);
    // The pointer is dereferenced right below, so refuse has to leave the method.
    if (!conversation)
        chat::refuse(ChatCode::invalidParameters, u"conversation not found: "_s + conversationId);
    return conversationJson(*conversation, userId);
}

void ChatConversations::markRead(const QString &userId, const QString &conversationId) {
    ChatConversation &conversation = m_state.require(userId, conversationId);
    ChatMember &member = conversation.members[userId];
    // Reading again what is already read saves nothing and sends no events, so repeated calls do
    // not flood the other members with receipts.
    if (member.readSeq >= conversation.lastSeq)
        return;
    member.readSeq = conversation.lastSeq;
    m_state.saveMember(conversation, userId);
    notifyConversation(conversation, userId);
    // The other members learn the new read position. The id is computed for each recipient, since
    // the reader's own conversation id may not be the one they know.
    for (const QString &other : conversation.members.keys()) {
        if (other == userId)
            continue;
        m_state.event(other, u"readReceipts"_s,
                      QJsonObject{{u"conversationID"_s, m_state.conversationIdFor(conversation, other)},
                                  {u"reader"_s, userId},
                                  {u"readSeq"_s, member.readSeq}});
    }
}

void ChatConversations::setDraft(const QString &userId, const QString &conversationId, const QString &text) {
    ChatConversation &conversation = m_state.require(userId, conversationId);
    ChatMember &member = conversation.members[userId];
    // Cuts to 4096 UTF-16 units without reporting it.
    member.draft = text.left(4096);
    // An empty text resets the time to 0, so orderKey falls back to the last message and the
    // conversation returns to its place by activity.
    member.draftMs = text.isEmpty() ? 0 : m_state.clock.nowMs();
    m_state.saveMember(conversation, userId);
    notifyConversation(conversation, userId);
}

void ChatConversations::pin(const QString &userId, const QString &conversationId, bool pinned) {
    ChatConversation &conversation = m_state.require(userId, conversationId);
    // Changes the flag for this user alone; the other members keep their own order and get no
    // event.
    conversation.members[userId].pinned = pinned;
    m_state.saveMember(conversation, userId);
    notifyConversation(conversation, userId);
}

void ChatConversations::clearHistory(const QString &userId, const QString &conversationId) {
    ChatConversation &conversation = m_state.require(userId, conversationId);
    // Moves this user's clear position to the newest message. The messages stay for the others,
    // and the conversation stays in the list with an empty lastMessage.
    conversation.members[userId].clearSeq = conversation.lastSeq;
    m_state.saveMember(conversation, userId);
    notifyConversation(conversation, userId);
}

void ChatConversations::deleteConversation(const QString &userId, const QString &conversationId) {
    ChatConversation &conversation = m_state.require(userId, conversationId);
    ChatMember &member = conversation.members[userId];
    // Resets the draft, the pin and the other member fields first; the positions and the hidden
    // flag must be set afterwards or the reset would wipe them.
    member = ChatMember{};
    // Both positions move to the end, so the old messages count as read and cleared, and
    // lastMessageOf finds nothing until a newer message arrives.
    member.readSeq = member.clearSeq = conversation.lastSeq;
    member.hidden = true;
    m_state.saveMember(conversation, userId);
    // Sends the id instead of a changed record, because the conversation has left the list. The
    // total is taken after the reset and so no longer counts what was unread here.
    m_state.event(
        userId, u"conversationDeleted"_s,
        QJsonObject{{u"conversationIDs"_s, QJsonArray{m_state.conversationIdFor(conversation, userId)}},
                    {u"totalUnreadCount"_s, totalUnread(userId)}});
}
