/*
 * Keeps friendships and pending friend requests in two tables and reports changes to the users
 * concerned through m_state.event. A friendship is two rows, one per direction, so a user's list
 * and remarks are read by their own id; a request is one row from the asking user to the target. A
 * request becomes a friendship when the target accepts it or asks back, and both ways end in
 * acceptFriend. Events go out after the database work they report.
 */
#include "chatFriends.h"

#include "chatState.h"
#include "core/sandboxClock.h"

#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

// Lists the oldest friendship first. The remark comes from the user's own row, so the two sides of
// a friendship can carry different ones.
QJsonArray ChatFriends::friends(const QString &userId) const {
    QSqlQuery rows =
        runSql(m_state.db,
               u"SELECT friend_id, remark FROM chat_friends WHERE user_id = ? ORDER BY added_ms"_s, {userId});
    QJsonArray list;
    while (rows.next()) {
        list.append(QJsonObject{{u"userID"_s, rows.value(0).toString()},
                                {u"friendRemark"_s, rows.value(1).toString()},
                                {u"userProfile"_s, m_state.profile(rows.value(0).toString())}});
    }
    return list;
}

// Answers both directions in one list, requests sent to the user and requests the user sent, while
// the unread counter covers only the first kind.
QJsonObject ChatFriends::friendApplications(const QString &userId) const {
    QSqlQuery rows = runSql(m_state.db,
                            u"SELECT from_user, to_user, wording, time_ms, is_read FROM chat_friend_requests"
                            " WHERE to_user = ? OR from_user = ? ORDER BY time_ms, from_user"_s,
                            {userId, userId});
    QJsonArray list;
    int unreadCount = 0;
    while (rows.next()) {
        // For a request from A to B, B's list shows A with type 1 and A's list shows B with type
        // 2.
        const bool incoming = rows.value(1).toString() == userId;
        const QString other = incoming ? rows.value(0).toString() : rows.value(1).toString();
        const ChatProfile profile = m_state.profiles.value(other);
        if (incoming && !rows.value(4).toBool())
            ++unreadCount;
        // Times are stored in milliseconds and answered in whole seconds: 1999 becomes 1.
        list.append(QJsonObject{{u"userID"_s, other},
                                {u"nickName"_s, profile.nickName},
                                {u"faceUrl"_s, profile.faceUrl},
                                {u"addWording"_s, rows.value(2).toString()},
                                {u"addTime"_s, rows.value(3).toLongLong() / 1000},
                                {u"type"_s, incoming ? 1 : 2}});
    }
    return {{u"unreadCount"_s, unreadCount}, {u"friendApplicationList"_s, list}};
}

void ChatFriends::notifyFriendApplications(const QString &userId) {
    // The event carries every pending request addressed to the user, so a receiver can take the
    // list's length as its counter however many arrived while it was away.
    QJsonArray incoming;
    const QJsonObject all = friendApplications(userId);
    for (const QJsonValue &application : all.value(u"friendApplicationList"_s).toArray()) {
        if (application.toObject().value(u"type"_s).toInt() == 1)
            incoming.append(application);
    }
    // The unread count can be smaller than the list, because a request that was read stays pending
    // until it is accepted or refused.
    m_state.event(
        userId, u"friendApplicationListAdded"_s,
        QJsonObject{{u"applications"_s, incoming}, {u"unreadCount"_s, all.value(u"unreadCount"_s)}});
}

void ChatFriends::addFriend(const QString &userId, const QString &target, const QString &wording) {
    addFriendRequest(userId, target, wording, true);
}

void ChatFriends::addFriendRequests(const QStringList &userIds, const QString &target,
                                    const QString &wording) {
    // Each request is stored silently, and the single event follows the loop. It is sent even if
    // the loop stored nothing, for instance because all the users were friends already.
    for (const QString &userId : userIds)
        addFriendRequest(userId, target, wording, false);
    notifyFriendApplications(target);
}

// Has three outcomes for a valid target: nothing for an existing friend, immediate friendship if
// the target has already asked, and otherwise a stored request.
void ChatFriends::addFriendRequest(const QString &userId, const QString &target, const QString &wording,
                                   bool notifyTarget) {
    if (target == userId || !m_state.isKnownUser(target))
        chat::refuse(ChatCode::friendNotFound, u"unknown user: "_s + target);
    // Looking at one direction is enough because friendships are written and deleted as a pair of
    // rows.
    QSqlQuery already = runSql(
        m_state.db, u"SELECT 1 FROM chat_friends WHERE user_id = ? AND friend_id = ?"_s, {userId, target});
    if (already.next())
        return;
    QSqlQuery reverse =
        runSql(m_state.db, u"SELECT 1 FROM chat_friend_requests WHERE from_user = ? AND to_user = ?"_s,
               {target, userId});
    // Requests that cross count as consent from both sides: if B has asked A and A now asks B, A
    // accepts B's request. The new wording is not stored in that case.
    if (reverse.next()) {
        acceptFriend(userId, target);
        return;
    }
    // There is one row per pair and direction. Asking again replaces the wording and the time and
    // clears is_read, so the request counts as unread once more.
    runSql(m_state.db,
           u"INSERT INTO chat_friend_requests (from_user, to_user, wording, time_ms) VALUES (?, ?, ?, ?)"
           " ON CONFLICT (from_user, to_user) DO UPDATE SET wording = excluded.wording,"
           " time_ms = excluded.time_ms, is_read = 0"_s,
           {userId, target, chat::notNull(wording.left(120)), m_state.clock.nowMs()});
    if (notifyTarget)
        notifyFriendApplications(target);
}

// Here `userId` is the one who accepts and `from` the one who asked; swapping them finds no
// request and is refused.
void ChatFriends::acceptFriend(const QString &userId, const QString &from) {
    QSqlQuery request =
        runSql(m_state.db, u"SELECT 1 FROM chat_friend_requests WHERE from_user = ? AND to_user = ?"_s,
               {from, userId});
    if (!request.next())
        chat::refuse(ChatCode::friendNotFound, u"no friend request from "_s + from);
    const qint64 now = m_state.clock.nowMs();
    {
        // The savepoint ties the removal of the request to both friendship rows, so that a failure
        // in between does not leave a one-sided friendship. The block ends before the events are
        // sent.
        ChatSavepoint transaction(m_state.statements);
        // Both directions are removed, as a request the accepting user had sent to the same person
        // would otherwise stay pending between friends.
        runSql(m_state.db,
               u"DELETE FROM chat_friend_requests WHERE (from_user = ? AND to_user = ?)"
               " OR (from_user = ? AND to_user = ?)"_s,
               {from, userId, userId, from});
        // A row that exists already is kept with its remark and its original time.
        for (const auto &[a, b] : {std::pair{userId, from}, std::pair{from, userId}}) {
            runSql(
                m_state.db,
                u"INSERT INTO chat_friends (user_id, friend_id, added_ms) VALUES (?, ?, ?) ON CONFLICT DO NOTHING"_s,
                {a, b, now});
        }
        transaction.commit();
    }
    // Each side is told to drop the request under the id of the other one.
    m_state.event(userId, u"friendApplicationListDeleted"_s, QJsonObject{{u"userIDs"_s, QJsonArray{from}}});
    m_state.event(from, u"friendApplicationListDeleted"_s, QJsonObject{{u"userIDs"_s, QJsonArray{userId}}});
    for (const auto &[a, b] : {std::pair{userId, from}, std::pair{from, userId}}) {
        m_state.event(
            a, u"friendListAdded"_s,
            QJsonObject{{u"friends"_s, QJsonArray{QJsonObject{{u"userID"_s, b},
                                                              {u"friendRemark"_s, QString()},
                                                              {u"userProfile"_s, m_state.profile(b)}}}}});
    }
}

// The remark goes only into the row of `userId`; the row of `other` gets an empty one. Pairs that
// exist already are left unchanged, so calling this again does no harm to the data.
void ChatFriends::addFriendship(const QString &userId, const QString &other, const QString &remark) {
    const qint64 now = m_state.clock.nowMs();
    for (const auto &[a, b, name] :
         {std::tuple{userId, other, remark}, std::tuple{other, userId, QString()}}) {
        runSql(m_state.db,
               u"INSERT INTO chat_friends (user_id, friend_id, remark, added_ms) VALUES (?, ?, ?, ?)"
               " ON CONFLICT DO NOTHING"_s,
               {a, b, chat::notNull(name), now});
    }
}

// Only the refusing user gets an event; the one who asked is not told. Refusing a request that
// does not exist is no error and sends the same event.
void ChatFriends::refuseFriend(const QString &userId, const QString &from) {
    runSql(m_state.db, u"DELETE FROM chat_friend_requests WHERE from_user = ? AND to_user = ?"_s,
           {from, userId});
    m_state.event(userId, u"friendApplicationListDeleted"_s, QJsonObject{{u"userIDs"_s, QJsonArray{from}}});
}

// Only requests addressed to the user are marked; those they sent keep the flag that belongs to
// their target.
void ChatFriends::setFriendApplicationsRead(const QString &userId) {
    runSql(m_state.db, u"UPDATE chat_friend_requests SET is_read = 1 WHERE to_user = ?"_s, {userId});
    m_state.event(userId, u"friendApplicationListRead"_s, QJsonObject{});
}

void ChatFriends::deleteFriends(const QString &userId, const QStringList &friendIds) {
    // Only friendships that were there are told about: a user who was no friend hears nothing.
    QStringList deleted;
    for (const QString &other : friendIds) {
        // One statement removes both directions, so a normal friendship counts two affected rows.
        // An id given twice matches nothing the second time and is skipped.
        const QSqlQuery removal = runSql(
            m_state.db,
            u"DELETE FROM chat_friends WHERE (user_id = ? AND friend_id = ?) OR (user_id = ? AND friend_id = ?)"_s,
            {userId, other, other, userId});
        if (removal.numRowsAffected() <= 0 || deleted.contains(other))
            continue;
        deleted << other;
        m_state.event(other, u"friendListDeleted"_s, QJsonObject{{u"userIDs"_s, QJsonArray{userId}}});
    }
    // The user gets one event naming all removed friends, while each removed friend got their own
    // inside the loop.
    if (!deleted.isEmpty())
        m_state.event(userId, u"friendListDeleted"_s,
                      QJsonObject{{u"userIDs"_s, QJsonArray::fromStringList(deleted)}});
}
