/*
 * Creates groups, lists them with their members, and takes join requests through to the owner's
 * decision. A group has two halves, its description in chat_groups and m_state.groups and a
 * conversation of type 2 reached through byKey; createGroup sets up both before it adds members.
 * Groups of orders go the same way, with an id derived from the order, whenever syncOrderGroups
 * finds an order without one. Join requests live only in their table until the owner accepts,
 * which adds the member to the conversation.
 */
#include "chatGroups.h"

#include "chatState.h"
#include "core/sandboxClock.h"

#include <QList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The query in syncOrderGroups repeats this prefix literally; the two must stay equal, or orders
// that have a group would be picked up again.
const QString orderGroupPrefix = u"@MLRD#"_s;
} // namespace

// Judges by the prefix alone and says nothing about whether the order or the group exists.
bool ChatGroups::isOrderGroup(const QString &groupId) {
    return groupId.startsWith(orderGroupPrefix);
}

// Can be called repeatedly: the query returns only orders whose group is missing, so later calls
// add just what is new.
void ChatGroups::syncOrderGroups() {
    QSqlQuery orders = runSql(m_state.db, u"SELECT o.id, o.buyer_id, o.seller_id, o.goods_title FROM orders o"
                                          " WHERE NOT EXISTS (SELECT 1 FROM chat_groups g"
                                          " WHERE g.group_id = '@MLRD#' || o.id) ORDER BY o.id"_s);
    struct Pending {
        QString groupId, name, seller, buyer;
    };
    // The rows are collected first, so no group is inserted into chat_groups while the query that
    // reads the table is still being stepped through.
    QList<Pending> pending;
    while (orders.next()) {
        // The query selects the buyer before the seller, hence index 2 before index 1. Order 17
        // with seller 5 and buyer 9 gives group "@MLRD#17" with owner "txim5" and member "txim9".
        pending.append({orderGroupPrefix + orders.value(0).toString(), orders.value(3).toString(),
                        u"txim"_s + orders.value(2).toString(), u"txim"_s + orders.value(1).toString()});
    }
    for (const Pending &group : pending) {
        // createGroup calls ensureProfile for the members but not for the owner, so the seller has
        // to be handled before the call.
        m_state.ensureProfile(group.seller);
        m_state.ensureProfile(group.buyer);
        createGroup(group.groupId, group.name, group.seller, {group.buyer});
    }
}

// For a group that exists already, the name and owner it has are kept and only the given people
// are added.
void ChatGroups::createGroup(const QString &groupId, const QString &name, const QString &owner,
                             const QStringList &members) {
    if (groupId.isEmpty() || groupId.size() > 48)
        chat::refuse(ChatCode::invalidParameters, u"groupID must be 1 to 48 characters"_s);
    ChatSavepoint transaction(m_state.statements);
    if (!m_state.groups.contains(groupId)) {
        const ChatGroup group{name, u"Work"_s, QString(), owner};
        runSql(m_state.db,
               u"INSERT INTO chat_groups (group_id, name, group_type, face_url, owner, created_ms)"
               " VALUES (?, ?, ?, ?, ?, ?)"_s,
               {groupId, chat::notNull(group.name), group.type, chat::notNull(group.faceUrl), owner,
                m_state.clock.nowMs()});
        // Both registrations must precede the look-up below: with no entry in byKey, value() would
        // yield 0 and operator[] would make an empty conversation for it.
        m_state.groups.insert(groupId, group);
        m_state.addConversation(2, groupId, groupId, {}, {});
    }
    ChatConversation &conversation = m_state.conversations[m_state.byKey.value(groupId)];
    m_state.addMember(conversation, owner);
    for (const QString &member : members) {
        m_state.ensureProfile(member);
        m_state.addMember(conversation, member);
    }
    transaction.commit();
}

QJsonArray ChatGroups::joinedGroups(const QString &userId) const {
    QJsonArray list;
    // ofUser mixes one-to-one and group conversations, so the type has to be checked. Every id in
    // it must have an entry in conversations, since the iterator is dereferenced without a test.
    for (qint64 id : m_state.ofUser.value(userId)) {
        const ChatConversation &conversation = *m_state.conversations.constFind(id);
        if (conversation.type != 2)
            continue;
        const ChatGroup group = m_state.groups.value(conversation.groupId);
        list.append(QJsonObject{{u"groupID"_s, conversation.groupId},
                                {u"groupName"_s, group.name},
                                {u"groupType"_s, group.type},
                                {u"faceUrl"_s, group.faceUrl},
                                {u"owner"_s, group.owner},
                                {u"memberCount"_s, int(conversation.members.size())}});
    }
    return list;
}

// Answers one page of members. "nextSeq" is the offset to ask for next, as a string, and "0" means
// that the list is complete.
QJsonObject ChatGroups::groupMembers(const QString &userId, const QString &groupId, int offset,
                                     int count) const {
    if (!m_state.find(userId, u"group_"_s + groupId))
        chat::refuse(ChatCode::permissionDenied, u"not a member of "_s + groupId);
    // Values out of range are corrected instead of refused: a count of 0 becomes 1, 500 becomes
    // 100, and a negative offset becomes 0.
    count = std::clamp(count, 1, 100);
    offset = qMax(0, offset);
    // One row more than asked for is read, only to learn whether another page follows. The user id
    // as last sort key gives members with equal role and join time a fixed order, so pages neither
    // repeat nor skip them.
    QSqlQuery rows = runSql(m_state.db,
                            u"SELECT user_id, role, join_ms FROM chat_members WHERE conversation = ?"
                            " ORDER BY role DESC, join_ms, user_id LIMIT ? OFFSET ?"_s,
                            {m_state.byKey.value(groupId), count + 1, offset});
    QJsonArray list;
    bool more = false;
    while (rows.next()) {
        // With offset 4 and count 2, up to three rows come back. Two are listed, the third sets
        // `more`, and "nextSeq" becomes "6".
        if (list.size() == count) {
            more = true;
            break;
        }
        const ChatProfile profile = m_state.profiles.value(rows.value(0).toString());
        list.append(QJsonObject{{u"userID"_s, rows.value(0).toString()},
                                {u"nickName"_s, profile.nickName},
                                {u"faceUrl"_s, profile.faceUrl},
                                {u"role"_s, rows.value(1).toInt()},
                                {u"joinTime"_s, rows.value(2).toLongLong() / 1000}});
    }
    return {{u"memberInfoList"_s, list}, {u"nextSeq"_s, more ? QString::number(offset + count) : u"0"_s}};
}

// Covers the groups the user owns, not those they are merely a member of. Requests that were
// handled are listed too, told apart by their status.
QJsonArray ChatGroups::groupApplications(const QString &userId) const {
    QSqlQuery rows = runSql(m_state.db,
                            u"SELECT r.group_id, r.from_user, r.wording, r.time_ms, r.handle_status"
                            " FROM chat_group_requests r JOIN chat_groups g ON g.group_id = r.group_id"
                            " WHERE g.owner = ? ORDER BY r.time_ms, r.id"_s,
                            {userId});
    QJsonArray list;
    while (rows.next()) {
        const ChatProfile profile = m_state.profiles.value(rows.value(1).toString());
        list.append(QJsonObject{{u"groupID"_s, rows.value(0).toString()},
                                {u"fromUser"_s, rows.value(1).toString()},
                                {u"fromUserNickName"_s, profile.nickName},
                                {u"fromUserFaceUrl"_s, profile.faceUrl},
                                {u"requestMsg"_s, rows.value(2).toString()},
                                {u"addTime"_s, rows.value(3).toLongLong() / 1000},
                                {u"handleStatus"_s, rows.value(4).toInt()}});
    }
    return list;
}

void ChatGroups::addGroupApplication(const QString &from, const QString &groupId, const QString &wording) {
    if (!m_state.groups.contains(groupId))
        chat::refuse(ChatCode::groupNotFound, u"group not found: "_s + groupId);
    m_state.ensureProfile(from);
    runSql(m_state.db,
           u"INSERT INTO chat_group_requests (group_id, from_user, wording, time_ms) VALUES (?, ?, ?, ?)"_s,
           {groupId, from, chat::notNull(wording.left(120)), m_state.clock.nowMs()});
    // Only the owner hears of the request, and the event names just the group; the request itself
    // is read through groupApplications.
    m_state.event(m_state.groups.value(groupId).owner, u"groupApplicationListChanged"_s,
                  QJsonObject{{u"groupID"_s, groupId}});
}

// The group, the ownership and the pending request are checked in this order, before anything is
// written.
void ChatGroups::handleGroupApplication(const QString &userId, const QString &groupId, const QString &from,
                                        bool accept) {
    const auto group = m_state.groups.constFind(groupId);
    if (group == m_state.groups.cend())
        chat::refuse(ChatCode::groupNotFound, u"group not found: "_s + groupId);
    if (group->owner != userId)
        chat::refuse(ChatCode::permissionDenied, u"only the owner handles join requests of "_s + groupId);
    QSqlQuery pending = runSql(m_state.db,
                               u"SELECT id FROM chat_group_requests WHERE group_id = ? AND from_user = ?"
                               " AND handle_status = 0"_s,
                               {groupId, from});
    if (!pending.next())
        chat::refuse(ChatCode::friendNotFound, u"no pending join request from "_s + from);
    {
        // The new status and the membership belong together: without the savepoint a failure could
        // leave a request marked as accepted whose sender is no member.
        ChatSavepoint transaction(m_state.statements);
        // Settles every pending request of this user to the group at once. The status condition
        // leaves earlier decisions as they are.
        runSql(m_state.db,
               u"UPDATE chat_group_requests SET handle_status = ? WHERE group_id = ? AND from_user = ?"
               " AND handle_status = 0"_s,
               {accept ? 1 : 2, groupId, from});
        if (accept)
            m_state.addMember(m_state.conversations[m_state.byKey.value(groupId)], from);
        transaction.commit();
    }
    // The event goes to the owner who decided; the person who asked is sent none from here.
    m_state.event(userId, u"groupApplicationListChanged"_s, QJsonObject{{u"groupID"_s, groupId}});
}
