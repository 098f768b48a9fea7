/*
 * Keeps conversations, members, profiles and groups in hash tables in front of SQLite. load()
 * fills the tables, after which lookups are answered from memory and changes go to both copies. A
 * conversation is found in two steps: its key leads through byKey to a numeric id, and the id
 * leads to the entry in conversations. References handed out point into that hash, so adding a
 * conversation or calling load() can invalidate them. Messages are not cached as records;
 * messageColumns() and messageFromRow() work as a pair to read them by SQL.
 */
#include "chatState.h"

#include "core/apiError.h"
#include "core/sandboxClock.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

// Orders the two ids, so both directions share one key: ("bob", "al") and ("al", "bob") both give
// c2c, al and bob separated by newlines. The prefix keeps these keys apart from those of groups,
// which find() looks up by the bare group id.
QString c2cKey(const QString &a, const QString &b) {
    return a < b ? u"c2c\n"_s + a + u'\n' + b : u"c2c\n"_s + b + u'\n' + a;
}

} // namespace

namespace chat {

// Needed wherever a text may be default-constructed, because columns such as nick_name and
// draft_text are NOT NULL and would reject a bound NULL.
QString notNull(const QString &text) {
    return text.isNull() ? u""_s : text;
}

// Control never comes back from here, which is why require() can dereference its pointer right
// after the call.
void refuse(int code, const QString &desc) {
    throw ChatError{code, desc};
}

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Types 1 and 2 are dealt with in messageFromRow() before it calls this, so the default there
// catches only types that have no case: a stored type 5 would have its elem_data placed under
// customElem.
QString elemKey(int elemType) {
    switch (elemType) {
    case 3:
        return u"imageElem"_s;
    case 6:
        return u"fileElem"_s;
    case 7:
        return u"locationElem"_s;
    case 8:
        return u"faceElem"_s;
    default:
        return u"customElem"_s;
    }
}

// Reads by position, so the numbers must follow the column order in messageColumns(), and the
// query must already stand on a row. The timestamp is timeMs cut to whole seconds: 1999 ms becomes
// 1. The status is 6 once revoked_by is set and 2 before that.
QJsonObject messageFromRow(const QSqlQuery &row) {
    // conversation type, group id, receiver, msg_id, seq, sender, nick, face, time_ms, elem_type,
    // text, custom_data, custom_desc, custom_ext, cloud_custom_data, revoked_by, elem_data, at_users
    QJsonObject message{{u"msgID"_s, row.value(3).toString()},
                        {u"seq"_s, row.value(4).toLongLong()},
                        {u"sender"_s, row.value(5).toString()},
                        {u"nickName"_s, row.value(6).toString()},
                        {u"faceUrl"_s, row.value(7).toString()},
                        {u"timeMs"_s, row.value(8).toLongLong()},
                        {u"timestamp"_s, row.value(8).toLongLong() / 1000},
                        {u"elemType"_s, row.value(9).toInt()},
                        {u"cloudCustomData"_s, row.value(14).toString()},
                        {u"status"_s, row.value(15).isNull() ? 2 : 6}};
    // Only one of the two targets is written, so a reader can tell a group message from a
    // one-to-one message by which member is present.
    if (row.value(0).toInt() == 2)
        message[u"groupID"_s] = row.value(1).toString();
    else
        message[u"receiver"_s] = row.value(2).toString();
    const int elemType = row.value(9).toInt();
    if (elemType == 1) {
        message[u"textElem"_s] = QJsonObject{{u"text"_s, row.value(10).toString()}};
    } else if (elemType != 2) {
        // elem_data that is empty or not valid JSON parses to a null document, which yields an
        // empty object here instead of an error.
        message[elemKey(elemType)] = QJsonDocument::fromJson(row.value(16).toString().toUtf8()).object();
    } else {
        message[u"customElem"_s] = QJsonObject{{u"data"_s, row.value(11).toString()},
                                               {u"desc"_s, row.value(12).toString()},
                                               {u"extension"_s, row.value(13).toString()}};
    }
    // The test is for SQL NULL and not for an empty text, the same test that decides the status
    // above.
    if (!row.value(15).isNull())
        message[u"revoker"_s] = row.value(15).toString();
    if (const QString atUsers = row.value(17).toString(); !atUsers.isEmpty())
        message[u"atUserList"_s] = QJsonDocument::fromJson(atUsers.toUtf8()).array();
    return message;
}

// The CASE works out the receiver as the side that did not send: with user_a "al" and user_b
// "bob", a message from "bob" gets "al". For groups the value has no use, and messageFromRow()
// skips it. New columns belong at the end of the list, or the positions read there shift.
const QString &messageColumns() {
    static const QString columns =
        u"c.type, c.group_id, CASE WHEN m.sender = c.user_a THEN c.user_b ELSE c.user_a END, m.msg_id, m.seq,"
        " m.sender, m.nick_name, m.face_url, m.time_ms, m.elem_type, m.text, m.custom_data, m.custom_desc,"
        " m.custom_ext, m.cloud_custom_data, m.revoked_by, m.elem_data, m.at_users"
        " FROM chat_messages m JOIN chat_conversations c ON c.id = m.conversation"_s;
    return columns;
}

} // namespace chat

// All instances use the same savepoint name. SQLite resolves a name to the most recent savepoint
// that carries it, so nested instances work as long as they end in reverse order, as scoped
// objects do.
ChatSavepoint::ChatSavepoint(PreparedStatements &statements)
    : m_statements(statements) {
    m_statements.run(u"SAVEPOINT chat_operation"_s);
}

// Without a commit(), leaving the scope undoes the writes, also when an exception is passing
// through.
ChatSavepoint::~ChatSavepoint() {
    if (!m_open)
        return;
    try {
        // ROLLBACK TO undoes the writes but leaves the savepoint on SQLite's stack. The RELEASE
        // removes it, and also ends the transaction when the savepoint was the outermost one.
        m_statements.run(u"ROLLBACK TO chat_operation"_s);
        m_statements.run(u"RELEASE chat_operation"_s);
    } catch (const ApiError &error) {
        // The error is logged and not passed on, because an exception that leaves a destructor
        // ends the program.
        qWarning("chat: cannot roll back: %s", qPrintable(error.detail));
    }
}

// m_open is cleared only after the RELEASE has succeeded. If that statement throws, the destructor
// still rolls back.
void ChatSavepoint::commit() {
    m_statements.run(u"RELEASE chat_operation"_s);
    m_open = false;
}

// The parameter db is already moved from when statements is built, hence this->db. This relies on
// db being declared before statements in the class. The clock is held by reference and must
// outlive this object.
ChatState::ChatState(QSqlDatabase db, const SandboxClock &clock, QString baseUrl, Deliver deliver)
    : db(std::move(db))
    , statements(this->db)
    , clock(clock)
    , baseUrl(std::move(baseUrl))
    , deliver(std::move(deliver)) {}

// Conversations are read before members and mentions, because those two attach their rows to
// entries of conversations. The hashes are emptied first, so a repeated call leaves nothing behind
// from the earlier state.
void ChatState::load() {
    conversations.clear();
    byKey.clear();
    ofUser.clear();
    profiles.clear();
    groups.clear();
    nextConversationId = 1;
    QSqlQuery profileRows = runSql(db, u"SELECT user_id, nick_name, face_url FROM chat_profiles"_s);
    while (profileRows.next())
        profiles.insert(profileRows.value(0).toString(),
                        {profileRows.value(1).toString(), profileRows.value(2).toString()});
    QSqlQuery groupRows =
        runSql(db, u"SELECT group_id, name, group_type, face_url, owner FROM chat_groups"_s);
    while (groupRows.next()) {
        groups.insert(groupRows.value(0).toString(),
                      {groupRows.value(1).toString(), groupRows.value(2).toString(),
                       groupRows.value(3).toString(), groupRows.value(4).toString()});
    }
    // The last position is not stored with the conversation but taken from its newest message,
    // found through the primary key (conversation, seq). A conversation without messages yields
    // NULL, which reads as 0 for both values.
    QSqlQuery conversationRows = runSql(
        db, u"SELECT c.id, c.type, c.key, c.group_id, c.user_a, c.user_b,"
            " (SELECT seq FROM chat_messages m WHERE m.conversation = c.id ORDER BY seq DESC LIMIT 1),"
            " (SELECT time_ms FROM chat_messages m WHERE m.conversation = c.id ORDER BY seq DESC LIMIT 1)"
            " FROM chat_conversations c"_s);
    while (conversationRows.next()) {
        ChatConversation conversation;
        conversation.id = conversationRows.value(0).toLongLong();
        conversation.type = conversationRows.value(1).toInt();
        conversation.groupId = conversationRows.value(3).toString();
        conversation.userA = conversationRows.value(4).toString();
        conversation.userB = conversationRows.value(5).toString();
        conversation.lastSeq = conversationRows.value(6).toLongLong();
        conversation.lastMs = conversationRows.value(7).toLongLong();
        byKey.insert(conversationRows.value(2).toString(), conversation.id);
        // Ends up one above the highest stored id: with ids 3 and 7 the next is 8, and with no
        // rows it stays 1.
        nextConversationId = qMax(nextConversationId, conversation.id + 1);
        conversations.insert(conversation.id, conversation);
    }
    QSqlQuery memberRows = runSql(db, u"SELECT user_id, conversation, read_seq, clear_seq, pinned, hidden,"
                                      " draft_text, draft_ms FROM chat_members"_s);
    while (memberRows.next()) {
        const QString user = memberRows.value(0).toString();
        const qint64 id = memberRows.value(1).toLongLong();
        ChatMember member;
        member.readSeq = memberRows.value(2).toLongLong();
        member.clearSeq = memberRows.value(3).toLongLong();
        member.pinned = memberRows.value(4).toBool();
        member.hidden = memberRows.value(5).toBool();
        member.draft = memberRows.value(6).toString();
        member.draftMs = memberRows.value(7).toLongLong();
        conversations[id].members.insert(user, member);
        // ofUser is the reverse index of the members hashes, and addMember() fills the same two
        // places.
        ofUser[user].insert(id);
    }
    // Sorting by seq within each conversation gives the mentions list the order that
    // ChatConversation promises, and revoked messages are left out for the same reason.
    QSqlQuery mentionRows =
        runSql(db, u"SELECT conversation, seq, sender, at_users FROM chat_messages"
                   " WHERE at_users != '' AND revoked_by IS NULL ORDER BY conversation, seq"_s);
    while (mentionRows.next()) {
        QStringList users;
        for (const QJsonValue &user :
             QJsonDocument::fromJson(mentionRows.value(3).toString().toUtf8()).array())
            users << user.toString();
        conversations[mentionRows.value(0).toLongLong()].mentions.append(
            {mentionRows.value(1).toLongLong(), mentionRows.value(2).toString(), users});
    }
}

// Adds no separator of its own, so baseUrl has to end with a slash. One leading slash is dropped
// from the path, so "/a.png" and "a.png" give the same result.
QString ChatState::absoluteUrl(const QString &url) const {
    if (url.isEmpty() || url.contains(u"://"_s))
        return url;
    return baseUrl + (url.startsWith(u'/') ? url.mid(1) : url);
}

bool ChatState::isKnownUser(const QString &userId) const {
    return profiles.contains(userId);
}

// Repeated calls cost one hash lookup. A new user starts with the id as nickname and no picture,
// unless a matching row in users supplies both.
void ChatState::ensureProfile(const QString &userId) {
    if (profiles.contains(userId))
        return;
    ChatProfile profile{userId, QString()};
    bool isNumber = false;
    // For "txim42" this gives 42 and the users row with that id is consulted. "tximab" fails to
    // parse and an id without the prefix is not parsed at all, so in both cases isNumber stays
    // false and the default profile remains.
    const qint64 backendId = userId.startsWith(u"txim"_s) ? userId.mid(4).toLongLong(&isNumber) : 0;
    if (isNumber) {
        QSqlQuery user = runSql(db, u"SELECT name, avatar_url FROM users WHERE id = ?"_s, {backendId});
        if (user.next())
            profile = {user.value(0).toString(), absoluteUrl(user.value(1).toString())};
    }
    runSql(db,
           u"INSERT INTO chat_profiles (user_id, nick_name, face_url, updated_ms) VALUES (?, ?, ?, ?)"
           " ON CONFLICT DO NOTHING"_s,
           {userId, chat::notNull(profile.nickName), chat::notNull(profile.faceUrl), clock.nowMs()});
    profiles.insert(userId, profile);
}

// An unknown user gets a record with empty texts. value() does not insert, so asking leaves no
// entry behind.
QJsonObject ChatState::profile(const QString &userId) const {
    const ChatProfile profile = profiles.value(userId);
    return {{u"userID"_s, userId}, {u"nickName"_s, profile.nickName}, {u"faceUrl"_s, profile.faceUrl}};
}

// Expects ensureProfile() to have run for this user, since the UPDATE changes only an existing
// row. An absent optional keeps the current text, while a present but empty one clears it. Longer
// input is cut to 64 and 500 UTF-16 units without an error.
QJsonObject ChatState::setSelfInfo(const QString &userId, const std::optional<QString> &nickName,
                                   const std::optional<QString> &faceUrl) {
    ChatProfile &profile = profiles[userId];
    if (nickName)
        profile.nickName = nickName->left(64);
    if (faceUrl)
        profile.faceUrl = faceUrl->left(500);
    runSql(db, u"UPDATE chat_profiles SET nick_name = ?, face_url = ?, updated_ms = ? WHERE user_id = ?"_s,
           {chat::notNull(profile.nickName), chat::notNull(profile.faceUrl), clock.nowMs(), userId});
    const QJsonObject record = this->profile(userId);
    event(userId, u"selfInfoUpdated"_s, record);
    return record;
}

void ChatState::event(const QString &userId, const QString &name, const QJsonValue &data) const {
    deliver(userId, chat::compact({{u"event"_s, name}, {u"data"_s, data}}));
}

// The row is inserted before the hashes change, so a failing INSERT, such as one with a duplicate
// key, leaves no entry in memory and merely uses up an id. Empty ids are stored as NULL. The
// returned reference holds until conversations is next changed.
ChatConversation &ChatState::addConversation(int type, const QString &key, const QString &groupId,
                                             const QString &userA, const QString &userB) {
    ChatConversation conversation;
    conversation.id = nextConversationId++;
    conversation.type = type;
    conversation.groupId = groupId;
    conversation.userA = userA;
    conversation.userB = userB;
    runSql(
        db,
        u"INSERT INTO chat_conversations (id, type, key, group_id, user_a, user_b) VALUES (?, ?, ?, ?, ?, ?)"_s,
        {conversation.id, type, key, groupId.isEmpty() ? QVariant() : QVariant(groupId),
         userA.isEmpty() ? QVariant() : QVariant(userA), userB.isEmpty() ? QVariant() : QVariant(userB)});
    byKey.insert(key, conversation.id);
    return conversations[conversation.id] = conversation;
}

// A user who is already a member keeps their read position, flags and role.
void ChatState::addMember(ChatConversation &conversation, const QString &userId) {
    if (conversation.members.contains(userId))
        return;
    // A new member starts with the history behind them read.
    ChatMember member;
    member.readSeq = conversation.lastSeq;
    // The owner of a group gets 400 and everybody else 200. The group must already be in groups,
    // because an unknown one has an empty owner. The role goes only to the database; ChatMember
    // does not carry it.
    const int role = conversation.type == 2 && groups.value(conversation.groupId).owner == userId ? 400 : 200;
    runSql(
        db,
        u"INSERT INTO chat_members (user_id, conversation, role, join_ms, read_seq) VALUES (?, ?, ?, ?, ?)"_s,
        {userId, conversation.id, role, clock.nowMs(), member.readSeq});
    conversation.members.insert(userId, member);
    ofUser[userId].insert(conversation.id);
}

// Callers change the member in memory first and then store it with this. The whole set of
// position, flag and draft columns is written each time, while role and join_ms stay as
// addMember() set them.
void ChatState::saveMember(const ChatConversation &conversation, const QString &userId) {
    const ChatMember &member = conversation.members[userId];
    runSql(db,
           u"UPDATE chat_members SET read_seq = ?, clear_seq = ?, pinned = ?, hidden = ?, draft_text = ?,"
           " draft_ms = ? WHERE user_id = ? AND conversation = ?"_s,
           {member.readSeq, member.clearSeq, int(member.pinned), int(member.hidden),
            chat::notNull(member.draft), member.draftMs, userId, conversation.id});
}

// The savepoint ties the conversation row and its member rows together, so the database has all of
// them or none. When a and b are the same user, the second addMember() does nothing and one member
// remains.
ChatConversation &ChatState::c2c(const QString &a, const QString &b) {
    const QString key = c2cKey(a, b);
    if (const auto it = byKey.constFind(key); it != byKey.cend())
        return conversations[*it];
    ChatSavepoint transaction(statements);
    // qMin and qMax follow the order used in c2cKey(), so userA is the smaller id whoever asked
    // first.
    ChatConversation &conversation = addConversation(1, key, {}, qMin(a, b), qMax(a, b));
    addMember(conversation, a);
    addMember(conversation, b);
    // addMember() does not write the hidden flag and the column defaults to 0, so both members
    // have to be saved once more.
    conversation.members[a].hidden = conversation.members[b].hidden = true;
    saveMember(conversation, a);
    saveMember(conversation, b);
    transaction.commit();
    return conversation;
}

// Conversation ids depend on who asks: "c2c_bob" from "al" and "c2c_al" from "bob" lead to the
// same key, whereas "group_g1" becomes "g1" for everybody.
const ChatConversation *ChatState::find(const QString &userId, const QString &conversationId) const {
    QString key;
    if (conversationId.startsWith(u"group_"_s))
        key = conversationId.mid(6);
    else if (conversationId.startsWith(u"c2c_"_s))
        key = c2cKey(userId, conversationId.mid(4));
    const auto it = byKey.constFind(key);
    if (it == byKey.cend())
        return nullptr;
    // Dereferenced without a check, which relies on each id in byKey having its entry in
    // conversations.
    const ChatConversation &conversation = *conversations.constFind(*it);
    // A conversation the user is not in looks the same to the caller as one that does not exist.
    return conversation.members.contains(userId) ? &conversation : nullptr;
}

ChatConversation *ChatState::find(const QString &userId, const QString &conversationId) {
    // The cast removes only the const that std::as_const added for choosing the other overload.
    return const_cast<ChatConversation *>(std::as_const(*this).find(userId, conversationId));
}

ChatConversation &ChatState::require(const QString &userId, const QString &conversationId) {
    ChatConversation *conversation = find(userId, conversationId);
    if (!conversation)
        chat::refuse(ChatCode::invalidParameters, u"conversation not found: "_s + conversationId);
    return *conversation;
}

// The reverse of the lookup in find(): between "al" and "bob", "al" gets "c2c_bob" and "bob" gets
// "c2c_al". The user has to be one of the two, since any other id is answered with userA.
QString ChatState::conversationIdFor(const ChatConversation &conversation, const QString &userId) const {
    if (conversation.type == 2)
        return u"group_"_s + conversation.groupId;
    return u"c2c_"_s + (conversation.userA == userId ? conversation.userB : conversation.userA);
}

// Counts sequence numbers after the later of the read and clear positions: lastSeq 12, readSeq 7
// and clearSeq 9 give 3. The lower bound of 0 covers a position ahead of lastSeq. For a user who
// is not a member both positions are 0, so the result is lastSeq.
int ChatState::unread(const ChatConversation &conversation, const QString &userId) const {
    const ChatMember member = conversation.members.value(userId);
    return member.hidden ? 0 : int(qMax<qint64>(0, conversation.lastSeq - member.seenSeq()));
}

// The primary key (conversation, seq) allows one row at most, so a single next() is enough.
QJsonObject ChatState::messageAt(qint64 conversationId, qint64 seq) const {
    QSqlQuery row =
        runSql(db, u"SELECT "_s + chat::messageColumns() + u" WHERE m.conversation = ? AND m.seq = ?"_s,
               {conversationId, seq});
    return row.next() ? chat::messageFromRow(row) : QJsonObject();
}
