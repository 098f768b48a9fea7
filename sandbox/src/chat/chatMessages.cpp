/*
 * Stores messages, numbers them within their conversation, and pushes them and later changes to
 * the members. send validates everything, writes the row and the member flags in one savepoint,
 * then updates the conversation in memory, and only after that writes the frames from it. The
 * number, seq, ties the rest together: history, missed messages and receipts all compare it with
 * positions kept per member. revoke and react go through locate, which also checks membership, and
 * tell all members; sendOnline bypasses storage altogether.
 */
#include "chatMessages.h"

#include "chatConversations.h"
#include "chatFiles.h"
#include "chatGroups.h"
#include "chatState.h"
#include "core/apiError.h"
#include "core/jsonWriter.h"
#include "core/sandboxClock.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Two minutes; the refusal text in revoke names the same limit and has to change with it.
constexpr qint64 revokeWindowMs = 120'000;
// Counts UTF-8 bytes over all the content fields of a message together, not characters and not
// each field alone.
constexpr int maxTextBytes = 12 * 1024;
constexpr int missedPerConversation = 1000;

// Turns one row per user and reaction into one object per reaction with its users. The rows (a,
// u1), (a, u2), (b, u1) become a with [u1, u2] and b with [u1]. This works in a single pass only
// because the query sorts by reaction id.
QJsonArray reactionsOf(const QSqlDatabase &db, const QString &msgId) {
    QSqlQuery query = runSql(db,
                             u"SELECT reaction_id, user_id FROM chat_reactions WHERE msg_id = ?"
                             " ORDER BY reaction_id, time_ms"_s,
                             {msgId});
    QJsonArray reactions;
    QJsonObject current;
    QJsonArray users;
    while (query.next()) {
        // A new id closes the previous group. `current` is still empty at the first row, when
        // there is nothing to close.
        if (current.value(u"reactionID"_s).toString() != query.value(0).toString()) {
            if (!current.isEmpty()) {
                current[u"userIDs"_s] = users;
                reactions.append(current);
            }
            current = {{u"reactionID"_s, query.value(0).toString()}};
            users = {};
        }
        users.append(query.value(1).toString());
    }
    // No change of id follows the last group, so it is closed here; without rows the result stays
    // empty.
    if (!current.isEmpty()) {
        current[u"userIDs"_s] = users;
        reactions.append(current);
    }
    return reactions;
}

// A place as sent: a description ("name/////address") and coordinates in range.
QJsonObject locationElem(const QJsonObject &elem) {
    const QJsonValue latitude = elem.value(u"latitude"_s);
    const QJsonValue longitude = elem.value(u"longitude"_s);
    if (!latitude.isDouble() || !longitude.isDouble() || qAbs(latitude.toDouble()) > 90 ||
        qAbs(longitude.toDouble()) > 180)
        chat::refuse(ChatCode::invalidParameters, u"locationElem needs latitude and longitude in range"_s);
    // The element is built anew from the known keys, so anything else the sender put into it is
    // dropped.
    return {{u"desc"_s, elem.value(u"desc"_s).toString().left(500)},
            {u"latitude"_s, latitude.toDouble()},
            {u"longitude"_s, longitude.toDouble()}};
}

// A sticker as sent: the package number and the sticker's name (a line of at most 200 characters).
QJsonObject faceElem(const QJsonObject &elem) {
    static const QRegularExpression namePattern(u"^[^\\x00-\\x1f\\x7f]{1,200}$"_s);
    const QString data = elem.value(u"data"_s).toString();
    // toInt() would make 0 of a missing index, so its presence is checked separately.
    if (!elem.value(u"index"_s).isDouble() || !namePattern.match(data).hasMatch())
        chat::refuse(ChatCode::invalidParameters, u"faceElem needs an index and a name"_s);
    return {{u"index"_s, elem.value(u"index"_s).toInt()}, {u"data"_s, data}};
}

} // namespace

// Checks the people a message mentions and returns them without duplicates, in the order given. An
// empty list is accepted for every kind of conversation because it is answered before the type is
// looked at.
QStringList ChatMessages::mentionsOf(const ChatConversation &conversation, const QString &sender,
                                     const QJsonArray &atUserList) const {
    if (atUserList.isEmpty())
        return {};
    if (conversation.type != 2)
        chat::refuse(ChatCode::invalidParameters, u"atUserList is for group messages"_s);
    // Counts the entries as sent, before duplicates are removed.
    if (atUserList.size() > 100)
        chat::refuse(ChatCode::invalidParameters, u"atUserList names at most 100 members"_s);
    QStringList users;
    for (const QJsonValue &value : atUserList) {
        const QString user = value.toString();
        // toString() gives an empty string for a value that is no string, hence the explicit type
        // test.
        if (!value.isString() || (user != chat::atAll && !conversation.members.contains(user)))
            chat::refuse(ChatCode::invalidParameters, u"atUserList names someone outside the group"_s);
        if (!users.contains(user))
            users.append(user);
    }
    // The role is looked up only if everybody is mentioned. The owner passes whatever their role
    // says, others need a role of at least 300; a sender without a member row is refused.
    if (users.contains(chat::atAll)) {
        QSqlQuery role =
            runSql(m_state.db, u"SELECT role FROM chat_members WHERE user_id = ? AND conversation = ?"_s,
                   {sender, conversation.id});
        const bool mayMentionAll = m_state.groups.value(conversation.groupId).owner == sender ||
                                   (role.next() && role.value(0).toInt() >= 300);
        if (!mayMentionAll)
            chat::refuse(ChatCode::permissionDenied, u"only the owner and admins mention everybody"_s);
    }
    return users;
}

// All refusals happen before the message row is written. The message is answered to the caller and
// also delivered to every member, the sender included.
QJsonObject ChatMessages::send(const QString &sender, const QJsonObject &target, const QJsonObject &elem,
                               const QString &clientMsgId, const QString &cloudCustomData,
                               const QJsonArray &atUserList) {
    static const QRegularExpression idPattern(u"^[A-Za-z0-9_-]{1,64}$"_s);
    if (!clientMsgId.isEmpty() && !idPattern.match(clientMsgId).hasMatch())
        chat::refuse(ChatCode::invalidParameters,
                     u"clientMsgID must be 1 to 64 letters, digits, '-' or '_'"_s);
    // Makes sending repeatable: a client that missed the answer can send again with the same id
    // and gets the stored message back, with no second row and no second event. The new content is
    // not compared with the stored one.
    if (!clientMsgId.isEmpty()) {
        // Nearly every send is new: a one-column look-up tells, the whole row is read for a repeat.
        QSqlQuery &existing =
            m_state.statements.run(u"SELECT sender FROM chat_messages WHERE msg_id = ?"_s, {clientMsgId});
        // The value is copied out before finish(), which gives up the current row of the shared
        // statement.
        const std::optional<QString> repeatedSender =
            existing.next() ? std::optional(existing.value(0).toString()) : std::nullopt;
        existing.finish();
        if (repeatedSender) {
            // An id taken by somebody else is refused instead of answered, since the answer would
            // hand over their message.
            if (*repeatedSender != sender)
                chat::refuse(ChatCode::invalidParameters, u"clientMsgID already used"_s);
            QSqlQuery stored = runSql(
                m_state.db, u"SELECT "_s + chat::messageColumns() + u" WHERE m.msg_id = ?"_s, {clientMsgId});
            if (stored.next())
                return chat::messageFromRow(stored);
        }
    }
    // A missing type reads as 0 and ends in the default branch.
    const int elemType = elem.value(u"elemType"_s).toInt();
    QString text, customData, customDesc, customExt;
    QJsonObject elemData; // pictures, files and places
    switch (elemType) {
    case 1:
        // Only text is refused when empty; the three fields of a custom message may all be empty.
        text = elem.value(u"textElem"_s).toObject().value(u"text"_s).toString();
        if (text.isEmpty())
            chat::refuse(ChatCode::invalidParameters, u"empty text message"_s);
        break;
    case 2: {
        const QJsonObject custom = elem.value(u"customElem"_s).toObject();
        customData = custom.value(u"data"_s).toString();
        customDesc = custom.value(u"desc"_s).toString();
        customExt = custom.value(u"extension"_s).toString();
        break;
    }
    case 3:
        // Only the upload's id is taken from the message; the sender goes along so that the
        // uploader can be checked.
        elemData =
            m_files.imageElem(sender, elem.value(u"imageElem"_s).toObject().value(u"fileID"_s).toString());
        break;
    case 6:
        elemData =
            m_files.fileElem(sender, elem.value(u"fileElem"_s).toObject().value(u"fileID"_s).toString());
        break;
    case 7:
        elemData = locationElem(elem.value(u"locationElem"_s).toObject());
        break;
    case 8:
        elemData = faceElem(elem.value(u"faceElem"_s).toObject());
        break;
    default:
        chat::refuse(
            ChatCode::invalidParameters,
            u"elemType must be 1 (text), 2 (custom), 3 (image), 6 (file), 7 (location) or 8 (face)"_s);
    }
    // Text and custom messages leave the element column empty instead of storing "{}".
    const QByteArray elemBytes = elemData.isEmpty() ? QByteArray() : chat::compact(elemData);
    // A Chinese character usually takes three bytes, so 4096 of them make exactly 12288 bytes and
    // pass, while one more is refused.
    if ((text + customData + customDesc + customExt + cloudCustomData).toUtf8().size() + elemBytes.size() >
        maxTextBytes)
        chat::refuse(ChatCode::invalidParameters, u"message larger than 12 KB"_s);

    ChatConversation *conversation = nullptr;
    const QString groupId = target.value(u"groupID"_s).toString();
    const QString receiver = target.value(u"receiver"_s).toString();
    // If the target names both a group and a receiver, the group wins.
    if (!groupId.isEmpty()) {
        // An order may have been placed since the last sync, so its group is created on demand;
        // the second look-up then decides whether it exists.
        if (!m_state.groups.contains(groupId) && ChatGroups::isOrderGroup(groupId))
            m_groups.syncOrderGroups();
        if (!m_state.groups.contains(groupId))
            chat::refuse(ChatCode::groupNotFound, u"group not found: "_s + groupId);
        conversation = m_state.find(sender, u"group_"_s + groupId);
        if (!conversation)
            chat::refuse(ChatCode::permissionDenied, u"not a member of "_s + groupId);
    } else {
        if (receiver.isEmpty() || receiver == sender || !m_state.isKnownUser(receiver))
            chat::refuse(ChatCode::invalidParameters, u"unknown receiver: "_s + receiver);
        // This branch ends with an object in every case, so `conversation` is not null from here
        // on.
        conversation = &m_state.c2c(sender, receiver);
    }

    // Mentions can only be checked now, because they depend on the type and the members of the
    // conversation.
    const QStringList mentioned = mentionsOf(*conversation, sender, atUserList);
    const QString atUsers =
        mentioned.isEmpty()
            ? QString()
            : QString::fromUtf8(
                  QJsonDocument(QJsonArray::fromStringList(mentioned)).toJson(QJsonDocument::Compact));

    // Only a candidate until the commit: lastSeq in memory moves afterwards, so a failed insert
    // leaves the number free for the next message.
    const qint64 seq = conversation->lastSeq + 1;
    // Keeps times from running backwards within a conversation: with the clock at 1000 and the
    // last message at 1500, the new one gets 1500.
    const qint64 now = qMax(m_state.clock.nowMs(), conversation->lastMs);
    const QString msgId = clientMsgId.isEmpty() ? QUuid::createUuid().toString(QUuid::Id128) : clientMsgId;
    // Name and picture are copied into the row as they are at the moment of sending.
    const ChatProfile profile = m_state.profiles.value(sender);
    QStringList revealed;
    {
        // The message, the sender's read position and the hidden flags are written together or not
        // at all.
        ChatSavepoint transaction(m_state.statements);
        m_state.statements.run(
            u"INSERT INTO chat_messages (conversation, seq, msg_id, sender, nick_name, face_url, time_ms,"
            " elem_type, text, custom_data, custom_desc, custom_ext, cloud_custom_data, elem_data, at_users)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {conversation->id, seq, msgId, sender, chat::notNull(profile.nickName),
             chat::notNull(profile.faceUrl), now, elemType, chat::notNull(text), chat::notNull(customData),
             chat::notNull(customDesc), chat::notNull(customExt), chat::notNull(cloudCustomData),
             chat::notNull(QString::fromUtf8(elemBytes)), chat::notNull(atUsers)});
        // The sender has read everything up to their own message, so unread counts never include it.
        m_state.statements.run(
            u"UPDATE chat_members SET read_seq = ?, hidden = 0 WHERE user_id = ? AND conversation = ?"_s,
            {seq, sender, conversation->id});
        // A new message brings the conversation back for members who had hidden it. They are
        // remembered because their frame reports it as new; the sender is left out, being covered
        // by the update above and by senderWasHidden.
        for (auto it = conversation->members.cbegin(); it != conversation->members.cend(); ++it) {
            if (it->hidden && it.key() != sender)
                revealed << it.key();
        }
        // Usually nobody has hidden the conversation, and then this write is saved.
        if (!revealed.isEmpty()) {
            m_state.statements.run(u"UPDATE chat_members SET hidden = 0 WHERE conversation = ?"_s,
                                   {conversation->id});
        }
        transaction.commit();
    }
    // Must be read before the loop below clears the flags, as it chooses the name of the sender's
    // event.
    const bool senderWasHidden = conversation->members[sender].hidden;
    conversation->lastSeq = seq;
    conversation->lastMs = now;
    // From here the memory catches up with what was committed. It has to be done before the frames
    // are written, since they take the conversation from it.
    for (ChatMember &member : conversation->members)
        member.hidden = false;
    conversation->members[sender].readSeq = seq;
    if (!mentioned.isEmpty())
        conversation->mentions.append({seq, sender, mentioned});

    // Built from the values just stored, without reading the row back. The time is given in
    // milliseconds and in whole seconds.
    QJsonObject message{{u"msgID"_s, msgId},
                        {u"seq"_s, seq},
                        {u"sender"_s, sender},
                        {u"nickName"_s, profile.nickName},
                        {u"faceUrl"_s, profile.faceUrl},
                        {u"timeMs"_s, now},
                        {u"timestamp"_s, now / 1000},
                        {u"elemType"_s, elemType},
                        {u"cloudCustomData"_s, cloudCustomData},
                        {u"status"_s, 2}};
    if (conversation->type == 2)
        message[u"groupID"_s] = conversation->groupId;
    else
        message[u"receiver"_s] = receiver;
    if (!mentioned.isEmpty())
        message[u"atUserList"_s] = QJsonArray::fromStringList(mentioned);
    // Types 3, 6, 7 and 8 all reach the last branch, where the key depends on the type and the
    // element is the one checked above.
    if (elemType == 1)
        message[u"textElem"_s] = QJsonObject{{u"text"_s, text}};
    else if (elemType == 2)
        message[u"customElem"_s] =
            QJsonObject{{u"data"_s, customData}, {u"desc"_s, customDesc}, {u"extension"_s, customExt}};
    else
        message[chat::elemKey(elemType)] = elemData;

    // The message is serialised once for all recipients; only the conversation record and the
    // counts differ between them, and those are written straight into each frame.
    const QByteArray messageBytes = chat::compact(message);
    for (auto it = conversation->members.cbegin(); it != conversation->members.cend(); ++it) {
        const QString &member = it.key();
        // The sender gets an event about the conversation instead of "newMessage", named by
        // whether the conversation had been hidden from them.
        if (member == sender) {
            m_state.deliver(member, m_conversations.conversationEvent(
                                        senderWasHidden ? "newConversation"_L1 : "conversationChanged"_L1,
                                        *conversation, member, messageBytes));
            continue;
        }
        // Recipients find the last message in the event's "message"; not repeating it in the
        // conversation record halves the bytes of the busiest event.
        JsonWriter out;
        out.beginObject()
            .text("event"_L1, "newMessage"_L1)
            .beginObject("data"_L1)
            .json("message"_L1, messageBytes)
            .beginObject("conversation"_L1);
        m_conversations.writeConversation(out, *conversation, member, {});
        // This closes the conversation, so the next two fields land in "data"; the last two calls
        // close "data" and the frame.
        out.endObject()
            .boolean("isNewConversation"_L1, revealed.contains(member))
            .number("totalUnreadCount"_L1, m_conversations.totalUnread(member))
            .endObject()
            .endObject();
        m_state.deliver(member, out.take());
    }
    return message;
}

// Reads one page, in the direction asked for: older messages come newest first, newer ones oldest
// first. `fromSeq` itself is excluded both ways. A conversation the user does not have gives an
// empty list, not an error.
QJsonArray ChatMessages::history(const QString &userId, const QString &conversationId,
                                 std::optional<qint64> fromSeq, int count, bool older) const {
    const ChatConversation *conversation = m_state.find(userId, conversationId);
    if (!conversation)
        return {};
    // Messages up to this number were cleared by the user and stay out of both queries; other
    // members still see them.
    const qint64 floor = conversation->members.value(userId).clearSeq;
    count = std::clamp(count, 1, 100);
    // With lastSeq 50, clearSeq 10 and a count of 20, paging back without a start begins below 51
    // and gives 50 down to 31. Paging forward from 5 is lifted to 10 and gives 11 to 30.
    QSqlQuery rows =
        older
            ? runSql(
                  m_state.db,
                  u"SELECT "_s + chat::messageColumns() +
                      u" WHERE m.conversation = ? AND m.seq < ? AND m.seq > ? ORDER BY m.seq DESC LIMIT ?"_s,
                  {conversation->id, fromSeq.value_or(conversation->lastSeq + 1), floor, count})
            : runSql(m_state.db,
                     u"SELECT "_s + chat::messageColumns() +
                         u" WHERE m.conversation = ? AND m.seq > ? ORDER BY m.seq ASC LIMIT ?"_s,
                     {conversation->id, qMax(fromSeq.value_or(0), floor), count});
    QJsonArray messages;
    while (rows.next()) {
        QJsonObject message = chat::messageFromRow(rows);
        message[u"reactions"_s] = reactionsOf(m_state.db, message.value(u"msgID"_s).toString());
        messages.append(message);
    }
    return messages;
}

// Collects what a returning client has not got yet. `known` maps conversation ids, as this user
// sees them, to the last number the client holds.
QJsonArray ChatMessages::missed(const QString &userId, const QHash<QString, qint64> &known) const {
    QJsonArray messages;
    for (qint64 id : m_state.ofUser.value(userId)) {
        const ChatConversation &conversation = *m_state.conversations.constFind(id);
        const ChatMember member = conversation.members.value(userId);
        const QString conversationId = m_state.conversationIdFor(conversation, userId);
        // For a conversation the client does not mention, the position recorded for the member is
        // used. Cleared messages stay out even if the client is further behind: known 40 and
        // cleared up to 45 starts at 46.
        const qint64 after = qMax(known.value(conversationId, member.seenSeq()), member.clearSeq);
        if (conversation.lastSeq <= after)
            continue;
        // A long gap is cut to its newest part, still in ascending order: with lastSeq 5000 and
        // 100 known, 4001 to 5000 are sent and the client has to fetch the rest through history.
        // Reactions are not attached here.
        QSqlQuery rows =
            runSql(m_state.db,
                   u"SELECT "_s + chat::messageColumns() +
                       u" WHERE m.conversation = ? AND m.seq > ? ORDER BY m.seq ASC LIMIT ?"_s,
                   {id, qMax(after, conversation.lastSeq - missedPerConversation), missedPerConversation});
        while (rows.next())
            messages.append(chat::messageFromRow(rows));
    }
    return messages;
}

// Sends a custom message that is never stored, so it shows up neither in history nor in missed. It
// takes no number from the conversation, carries seq 0 and "onlineOnly", and goes to the receiver
// alone.
void ChatMessages::sendOnline(const QString &sender, const QString &receiver, const QString &customData) {
    const qint64 now = m_state.clock.nowMs();
    const ChatProfile profile = m_state.profiles.value(sender);
    const QJsonObject message{
        {u"msgID"_s, QUuid::createUuid().toString(QUuid::Id128)},
        {u"seq"_s, 0},
        {u"sender"_s, sender},
        {u"nickName"_s, profile.nickName},
        {u"faceUrl"_s, profile.faceUrl},
        {u"timeMs"_s, now},
        {u"timestamp"_s, now / 1000},
        {u"elemType"_s, 2},
        {u"status"_s, 2},
        {u"receiver"_s, receiver},
        {u"cloudCustomData"_s, QString()},
        {u"onlineOnly"_s, true},
        {u"customElem"_s,
         QJsonObject{{u"data"_s, customData}, {u"desc"_s, QString()}, {u"extension"_s, QString()}}}};
    m_state.event(receiver, u"newOnlineMessage"_s, QJsonObject{{u"message"_s, message}});
}

// Finds a message for somebody who must be a member of its conversation. The pointer leads into
// m_state.conversations, so it should be used before that container changes.
std::pair<ChatConversation *, qint64> ChatMessages::locate(const QString &userId, const QString &msgId) {
    QSqlQuery row =
        runSql(m_state.db, u"SELECT conversation, seq FROM chat_messages WHERE msg_id = ?"_s, {msgId});
    if (!row.next())
        chat::refuse(ChatCode::messageNotFound, u"message not found"_s);
    auto it = m_state.conversations.find(row.value(0).toLongLong());
    // Outsiders get the same refusal as for an unknown id and cannot learn that the message
    // exists.
    if (it == m_state.conversations.end() || !it->members.contains(userId))
        chat::refuse(ChatCode::messageNotFound, u"message not found"_s);
    return {&*it, row.value(1).toLongLong()};
}

void ChatMessages::revoke(const QString &userId, const QString &msgId) {
    const auto [conversation, seq] = locate(userId, msgId);
    const QJsonObject message = m_state.messageAt(conversation->id, seq);
    if (message.value(u"sender"_s).toString() != userId)
        chat::refuse(ChatCode::permissionDenied, u"only the sender may revoke a message"_s);
    // Status 6 marks a message that is revoked already. Testing it before the time limit lets a
    // repeated call end quietly even after the two minutes.
    if (message.value(u"status"_s).toInt() == 6)
        return;
    // An age of exactly 120000 ms is still accepted.
    if (m_state.clock.nowMs() - message.value(u"timeMs"_s).toInteger() > revokeWindowMs)
        chat::refuse(ChatCode::revokeTimeLimit, u"a message can only be revoked within 2 minutes"_s);
    // The row is kept and only marked, so the numbering of the conversation has no gap.
    runSql(m_state.db, u"UPDATE chat_messages SET revoked_by = ? WHERE msg_id = ?"_s, {userId, msgId});
    // A revoked mention mentions nobody any more.
    conversation->mentions.removeIf([seq = seq](const ChatMention &mention) { return mention.seq == seq; });
    // The id of the conversation is worked out for each member, because it depends on who is
    // looking at it.
    for (const QString &member : conversation->members.keys()) {
        m_state.event(member, u"messageRevoked"_s,
                      QJsonObject{{u"msgID"_s, msgId},
                                  {u"conversationID"_s, m_state.conversationIdFor(*conversation, member)},
                                  {u"revoker"_s, userId}});
    }
}

// Adding a reaction twice or removing one that is not there changes nothing and is no error, but
// the members are still sent the current state.
void ChatMessages::react(const QString &userId, const QString &msgId, const QString &reactionId, bool add) {
    if (reactionId.isEmpty() || reactionId.size() > 64)
        chat::refuse(ChatCode::invalidParameters, u"reactionID must be 1 to 64 characters"_s);
    const auto [conversation, seq] = locate(userId, msgId);
    Q_UNUSED(seq);
    if (add) {
        runSql(m_state.db,
               u"INSERT INTO chat_reactions (msg_id, reaction_id, user_id, time_ms) VALUES (?, ?, ?, ?)"
               " ON CONFLICT DO NOTHING"_s,
               {msgId, reactionId, userId, m_state.clock.nowMs()});
    } else {
        runSql(m_state.db,
               u"DELETE FROM chat_reactions WHERE msg_id = ? AND reaction_id = ? AND user_id = ?"_s,
               {msgId, reactionId, userId});
    }
    // The complete list is read back and sent instead of the single change, so a receiver can
    // replace what it has and is right again even after missing an event.
    const QJsonArray reactions = reactionsOf(m_state.db, msgId);
    for (const QString &member : conversation->members.keys()) {
        m_state.event(member, u"messageReactionsChanged"_s,
                      QJsonObject{{u"msgID"_s, msgId},
                                  {u"conversationID"_s, m_state.conversationIdFor(*conversation, member)},
                                  {u"reactions"_s, reactions}});
    }
}

// Unknown messages and those of conversations the user is not in are left out without an error, so
// the answer can be shorter than the request and has to be matched by message id.
QJsonArray ChatMessages::receipts(const QString &userId, const QStringList &msgIds) const {
    QJsonArray receipts;
    for (const QString &msgId : msgIds) {
        QSqlQuery row = runSql(
            m_state.db, u"SELECT conversation, seq, sender FROM chat_messages WHERE msg_id = ?"_s, {msgId});
        if (!row.next())
            continue;
        const auto it = m_state.conversations.constFind(row.value(0).toLongLong());
        if (it == m_state.conversations.cend() || !it->members.contains(userId))
            continue;
        const qint64 seq = row.value(1).toLongLong();
        const QString sender = row.value(2).toString();
        // A member has read a message once their position reaches its number. For seq 8 and the
        // other members at 10, 8 and 3, this gives 2 read and 1 unread; the sender counts in
        // neither.
        int read = 0, unreadCount = 0;
        for (auto member = it->members.cbegin(); member != it->members.cend(); ++member) {
            if (member.key() == sender)
                continue;
            (member->readSeq >= seq ? read : unreadCount) += 1;
        }
        // "isPeerRead" has a meaning only between two people and stays false in groups however
        // many have read.
        receipts.append(QJsonObject{{u"msgID"_s, msgId},
                                    {u"conversationID"_s, m_state.conversationIdFor(*it, userId)},
                                    {u"readCount"_s, read},
                                    {u"unreadCount"_s, unreadCount},
                                    {u"isPeerRead"_s, it->type == 1 && read > 0}});
    }
    return receipts;
}

// Adds many text messages to a group at once. Unlike send, it notifies nobody, and all the
// messages share one timestamp, so only seq tells their order.
void ChatMessages::fill(const QString &groupId, const QString &sender, int count) {
    ChatConversation *conversation = m_state.find(sender, u"group_"_s + groupId);
    if (!conversation)
        chat::refuse(ChatCode::permissionDenied, u"not a member of "_s + groupId);
    const ChatProfile profile = m_state.profiles.value(sender);
    ChatSavepoint transaction(m_state.statements);
    QSqlQuery insert(m_state.db);
    // Prepared once and executed for each message. The values below are bound by position and must
    // follow the column order; the type is fixed to 1, text.
    insert.prepare(
        u"INSERT INTO chat_messages (conversation, seq, msg_id, sender, nick_name, face_url, time_ms,"
        " elem_type, text) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)"_s);
    const qint64 now = m_state.clock.nowMs();
    for (int i = 0; i < count; ++i) {
        const qint64 seq = conversation->lastSeq + 1;
        insert.addBindValue(conversation->id);
        insert.addBindValue(seq);
        insert.addBindValue(QUuid::createUuid().toString(QUuid::Id128));
        insert.addBindValue(sender);
        insert.addBindValue(chat::notNull(profile.nickName));
        insert.addBindValue(chat::notNull(profile.faceUrl));
        insert.addBindValue(now);
        insert.addBindValue(u"历史消息 %1"_s.arg(seq));
        if (!insert.exec())
            throw ApiError::internal(insert.lastError().text());
        // Advanced inside the loop because the next message takes its number from it.
        conversation->lastSeq = seq;
    }
    // The sender counts as having read all of it, in the table and in memory. The positions of the
    // other members stay, so the messages are unread for them.
    runSql(m_state.db, u"UPDATE chat_members SET read_seq = ? WHERE user_id = ? AND conversation = ?"_s,
           {conversation->lastSeq, sender, conversation->id});
    conversation->members[sender].readSeq = conversation->lastSeq;
    conversation->lastMs = now;
    transaction.commit();
}
