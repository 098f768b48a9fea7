#include "chatStore.h"

#include "core/apiError.h"
#include "core/database.h"
#include "core/jsonWriter.h"
#include "core/sandboxClock.h"

#include <QJsonDocument>
#include <QSqlError>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 revokeWindowMs = 120'000;
constexpr int maxTextBytes = 12 * 1024;
constexpr int missedPerConversation = 1000;
const QString orderGroupPrefix = u"@MLRD#"_s;

QString c2cKey(const QString &a, const QString &b) {
    return a < b ? u"c2c\n"_s + a + u'\n' + b : u"c2c\n"_s + b + u'\n' + a;
}

// Qt binds a null text as SQL NULL; the tables keep empty texts instead.
QString notNull(const QString &text) {
    return text.isNull() ? u""_s : text;
}

[[noreturn]] void refuse(int code, const QString &desc) {
    throw ChatError{code, desc};
}

// One operation's writes: a transaction of their own, or a savepoint inside the server's batch
// transaction, so that a failed operation takes back only what it wrote.
class Savepoint {
public:
    explicit Savepoint(PreparedStatements &statements)
        : m_statements(statements) {
        m_statements.run(u"SAVEPOINT chat_operation"_s);
    }
    ~Savepoint() {
        if (!m_open)
            return;
        try {
            m_statements.run(u"ROLLBACK TO chat_operation"_s);
            m_statements.run(u"RELEASE chat_operation"_s);
        } catch (const ApiError &error) {
            qWarning("chat: cannot roll back: %s", qPrintable(error.detail));
        }
    }
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;
    void commit() {
        m_statements.run(u"RELEASE chat_operation"_s);
        m_open = false;
    }

private:
    PreparedStatements &m_statements;
    bool m_open = true;
};

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject messageFromRow(const QSqlQuery &row) {
    // conversation type, group id, receiver, msg_id, seq, sender, nick, face, time_ms, elem_type,
    // text, custom_data, custom_desc, custom_ext, cloud_custom_data, revoked_by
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
    if (row.value(0).toInt() == 2)
        message[u"groupID"_s] = row.value(1).toString();
    else
        message[u"receiver"_s] = row.value(2).toString();
    if (row.value(9).toInt() == 1) {
        message[u"textElem"_s] = QJsonObject{{u"text"_s, row.value(10).toString()}};
    } else {
        message[u"customElem"_s] = QJsonObject{{u"data"_s, row.value(11).toString()},
                                               {u"desc"_s, row.value(12).toString()},
                                               {u"extension"_s, row.value(13).toString()}};
    }
    if (!row.value(15).isNull())
        message[u"revoker"_s] = row.value(15).toString();
    return message;
}

const QString messageColumns =
    u"c.type, c.group_id, CASE WHEN m.sender = c.user_a THEN c.user_b ELSE c.user_a END, m.msg_id, m.seq,"
    " m.sender, m.nick_name, m.face_url, m.time_ms, m.elem_type, m.text, m.custom_data, m.custom_desc,"
    " m.custom_ext, m.cloud_custom_data, m.revoked_by"
    " FROM chat_messages m JOIN chat_conversations c ON c.id = m.conversation"_s;

QJsonArray reactionsOf(const QSqlDatabase &db, const QString &msgId) {
    QSqlQuery query = runSql(db,
                             u"SELECT reaction_id, user_id FROM chat_reactions WHERE msg_id = ?"
                             " ORDER BY reaction_id, time_ms"_s,
                             {msgId});
    QJsonArray reactions;
    QJsonObject current;
    QJsonArray users;
    while (query.next()) {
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
    if (!current.isEmpty()) {
        current[u"userIDs"_s] = users;
        reactions.append(current);
    }
    return reactions;
}

} // namespace

QList<QStringList> chatMigrations() {
    return {{
        u"CREATE TABLE chat_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"_s,
        u"CREATE TABLE chat_profiles (user_id TEXT PRIMARY KEY, nick_name TEXT NOT NULL,"
        " face_url TEXT NOT NULL, updated_ms INTEGER NOT NULL)"_s,
        u"CREATE TABLE chat_conversations (id INTEGER PRIMARY KEY, type INTEGER NOT NULL CHECK (type IN (1, "
        u"2)),"
        " key TEXT NOT NULL UNIQUE, group_id TEXT, user_a TEXT, user_b TEXT)"_s,
        u"CREATE TABLE chat_groups (group_id TEXT PRIMARY KEY, name TEXT NOT NULL, group_type TEXT NOT NULL,"
        " face_url TEXT NOT NULL, owner TEXT NOT NULL, created_ms INTEGER NOT NULL)"_s,
        u"CREATE TABLE chat_members (user_id TEXT NOT NULL, conversation INTEGER NOT NULL"
        " REFERENCES chat_conversations(id), role INTEGER NOT NULL DEFAULT 200, join_ms INTEGER NOT NULL,"
        " read_seq INTEGER NOT NULL DEFAULT 0, clear_seq INTEGER NOT NULL DEFAULT 0,"
        " pinned INTEGER NOT NULL DEFAULT 0, hidden INTEGER NOT NULL DEFAULT 0,"
        " draft_text TEXT NOT NULL DEFAULT '', draft_ms INTEGER NOT NULL DEFAULT 0,"
        " PRIMARY KEY (user_id, conversation))"_s,
        u"CREATE INDEX chat_members_conversation ON chat_members (conversation)"_s,
        // Paging by sequence walks the primary key: a page is one index range, whatever the length.
        u"CREATE TABLE chat_messages (conversation INTEGER NOT NULL, seq INTEGER NOT NULL,"
        " msg_id TEXT NOT NULL UNIQUE, sender TEXT NOT NULL, nick_name TEXT NOT NULL, face_url TEXT NOT NULL,"
        " time_ms INTEGER NOT NULL, elem_type INTEGER NOT NULL, text TEXT NOT NULL DEFAULT '',"
        " custom_data TEXT NOT NULL DEFAULT '', custom_desc TEXT NOT NULL DEFAULT '',"
        " custom_ext TEXT NOT NULL DEFAULT '', cloud_custom_data TEXT NOT NULL DEFAULT '',"
        " revoked_by TEXT, PRIMARY KEY (conversation, seq)) WITHOUT ROWID"_s,
        u"CREATE TABLE chat_reactions (msg_id TEXT NOT NULL, reaction_id TEXT NOT NULL, user_id TEXT NOT "
        u"NULL,"
        " time_ms INTEGER NOT NULL, PRIMARY KEY (msg_id, reaction_id, user_id))"_s,
        u"CREATE TABLE chat_friends (user_id TEXT NOT NULL, friend_id TEXT NOT NULL,"
        " remark TEXT NOT NULL DEFAULT '', added_ms INTEGER NOT NULL, PRIMARY KEY (user_id, friend_id))"_s,
        u"CREATE TABLE chat_friend_requests (from_user TEXT NOT NULL, to_user TEXT NOT NULL,"
        " wording TEXT NOT NULL, time_ms INTEGER NOT NULL, is_read INTEGER NOT NULL DEFAULT 0,"
        " PRIMARY KEY (from_user, to_user))"_s,
        u"CREATE INDEX chat_friend_requests_to ON chat_friend_requests (to_user)"_s,
        u"CREATE TABLE chat_group_requests (id INTEGER PRIMARY KEY, group_id TEXT NOT NULL,"
        " from_user TEXT NOT NULL, wording TEXT NOT NULL, time_ms INTEGER NOT NULL,"
        " handle_status INTEGER NOT NULL DEFAULT 0)"_s,
    }};
}

ChatStore::ChatStore(QSqlDatabase db, const SandboxClock &clock, QString baseUrl, Deliver deliver)
    : m_db(std::move(db))
    , m_statements(m_db)
    , m_clock(clock)
    , m_baseUrl(std::move(baseUrl))
    , m_deliver(std::move(deliver)) {}

void ChatStore::beginBatch() {
    if (!m_db.transaction())
        throw ApiError::internal(u"cannot begin a transaction: "_s + m_db.lastError().text());
}

void ChatStore::commitBatch() {
    if (!m_db.commit())
        throw ApiError::internal(u"cannot commit: "_s + m_db.lastError().text());
}

void ChatStore::abandonBatch() {
    m_db.rollback();
    // The operations of the batch changed the state in memory as well: read it back as stored.
    load();
}

void ChatStore::load() {
    m_conversations.clear();
    m_byKey.clear();
    m_ofUser.clear();
    m_profiles.clear();
    m_groups.clear();
    m_nextConversationId = 1;
    QSqlQuery profiles = runSql(m_db, u"SELECT user_id, nick_name, face_url FROM chat_profiles"_s);
    while (profiles.next())
        m_profiles.insert(profiles.value(0).toString(),
                          {profiles.value(1).toString(), profiles.value(2).toString()});
    QSqlQuery groups = runSql(m_db, u"SELECT group_id, name, group_type, face_url, owner FROM chat_groups"_s);
    while (groups.next()) {
        m_groups.insert(groups.value(0).toString(), {groups.value(1).toString(), groups.value(2).toString(),
                                                     groups.value(3).toString(), groups.value(4).toString()});
    }
    QSqlQuery conversations = runSql(
        m_db, u"SELECT c.id, c.type, c.key, c.group_id, c.user_a, c.user_b,"
              " (SELECT seq FROM chat_messages m WHERE m.conversation = c.id ORDER BY seq DESC LIMIT 1),"
              " (SELECT time_ms FROM chat_messages m WHERE m.conversation = c.id ORDER BY seq DESC LIMIT 1)"
              " FROM chat_conversations c"_s);
    while (conversations.next()) {
        Conversation conversation;
        conversation.id = conversations.value(0).toLongLong();
        conversation.type = conversations.value(1).toInt();
        conversation.groupId = conversations.value(3).toString();
        conversation.userA = conversations.value(4).toString();
        conversation.userB = conversations.value(5).toString();
        conversation.lastSeq = conversations.value(6).toLongLong();
        conversation.lastMs = conversations.value(7).toLongLong();
        m_byKey.insert(conversations.value(2).toString(), conversation.id);
        m_nextConversationId = qMax(m_nextConversationId, conversation.id + 1);
        m_conversations.insert(conversation.id, conversation);
    }
    QSqlQuery members = runSql(m_db, u"SELECT user_id, conversation, read_seq, clear_seq, pinned, hidden,"
                                     " draft_text, draft_ms FROM chat_members"_s);
    while (members.next()) {
        const QString user = members.value(0).toString();
        const qint64 id = members.value(1).toLongLong();
        Member member;
        member.readSeq = members.value(2).toLongLong();
        member.clearSeq = members.value(3).toLongLong();
        member.pinned = members.value(4).toBool();
        member.hidden = members.value(5).toBool();
        member.draft = members.value(6).toString();
        member.draftMs = members.value(7).toLongLong();
        m_conversations[id].members.insert(user, member);
        m_ofUser[user].insert(id);
    }
    syncOrderGroups();
}

void ChatStore::syncOrderGroups() {
    QSqlQuery orders = runSql(m_db, u"SELECT o.id, o.buyer_id, o.seller_id, o.goods_title FROM orders o"
                                    " WHERE NOT EXISTS (SELECT 1 FROM chat_groups g"
                                    " WHERE g.group_id = '@MLRD#' || o.id) ORDER BY o.id"_s);
    struct Pending {
        QString groupId, name, seller, buyer;
    };
    QList<Pending> pending;
    while (orders.next()) {
        pending.append({orderGroupPrefix + orders.value(0).toString(), orders.value(3).toString(),
                        u"txim"_s + orders.value(2).toString(), u"txim"_s + orders.value(1).toString()});
    }
    for (const Pending &group : pending) {
        ensureProfile(group.seller);
        ensureProfile(group.buyer);
        createGroup(group.groupId, group.name, group.seller, {group.buyer});
    }
}

QString ChatStore::absoluteUrl(const QString &url) const {
    if (url.isEmpty() || url.contains(u"://"_s))
        return url;
    return m_baseUrl + (url.startsWith(u'/') ? url.mid(1) : url);
}

bool ChatStore::isKnownUser(const QString &userId) const {
    return m_profiles.contains(userId);
}

void ChatStore::ensureProfile(const QString &userId) {
    if (m_profiles.contains(userId))
        return;
    Profile profile{userId, QString()};
    bool isNumber = false;
    const qint64 backendId = userId.startsWith(u"txim"_s) ? userId.mid(4).toLongLong(&isNumber) : 0;
    if (isNumber) {
        QSqlQuery user = runSql(m_db, u"SELECT name, avatar_url FROM users WHERE id = ?"_s, {backendId});
        if (user.next())
            profile = {user.value(0).toString(), absoluteUrl(user.value(1).toString())};
    }
    runSql(m_db,
           u"INSERT INTO chat_profiles (user_id, nick_name, face_url, updated_ms) VALUES (?, ?, ?, ?)"
           " ON CONFLICT DO NOTHING"_s,
           {userId, notNull(profile.nickName), notNull(profile.faceUrl), m_clock.nowMs()});
    m_profiles.insert(userId, profile);
}

QJsonObject ChatStore::profile(const QString &userId) const {
    const Profile profile = m_profiles.value(userId);
    return {{u"userID"_s, userId}, {u"nickName"_s, profile.nickName}, {u"faceUrl"_s, profile.faceUrl}};
}

QJsonObject ChatStore::setSelfInfo(const QString &userId, const std::optional<QString> &nickName,
                                   const std::optional<QString> &faceUrl) {
    Profile &profile = m_profiles[userId];
    if (nickName)
        profile.nickName = nickName->left(64);
    if (faceUrl)
        profile.faceUrl = faceUrl->left(500);
    runSql(m_db, u"UPDATE chat_profiles SET nick_name = ?, face_url = ?, updated_ms = ? WHERE user_id = ?"_s,
           {notNull(profile.nickName), notNull(profile.faceUrl), m_clock.nowMs(), userId});
    const QJsonObject record = this->profile(userId);
    event(userId, u"selfInfoUpdated"_s, record);
    return record;
}

void ChatStore::event(const QString &userId, const QString &name, const QJsonValue &data) const {
    m_deliver(
        userId,
        QJsonDocument(QJsonObject{{u"event"_s, name}, {u"data"_s, data}}).toJson(QJsonDocument::Compact));
}

ChatStore::Conversation &ChatStore::addConversation(int type, const QString &key, const QString &groupId,
                                                    const QString &userA, const QString &userB) {
    Conversation conversation;
    conversation.id = m_nextConversationId++;
    conversation.type = type;
    conversation.groupId = groupId;
    conversation.userA = userA;
    conversation.userB = userB;
    runSql(
        m_db,
        u"INSERT INTO chat_conversations (id, type, key, group_id, user_a, user_b) VALUES (?, ?, ?, ?, ?, ?)"_s,
        {conversation.id, type, key, groupId.isEmpty() ? QVariant() : QVariant(groupId),
         userA.isEmpty() ? QVariant() : QVariant(userA), userB.isEmpty() ? QVariant() : QVariant(userB)});
    m_byKey.insert(key, conversation.id);
    return m_conversations[conversation.id] = conversation;
}

void ChatStore::addMember(Conversation &conversation, const QString &userId) {
    if (conversation.members.contains(userId))
        return;
    // A new member starts with the history behind them read.
    Member member;
    member.readSeq = conversation.lastSeq;
    const int role =
        conversation.type == 2 && m_groups.value(conversation.groupId).owner == userId ? 400 : 200;
    runSql(
        m_db,
        u"INSERT INTO chat_members (user_id, conversation, role, join_ms, read_seq) VALUES (?, ?, ?, ?, ?)"_s,
        {userId, conversation.id, role, m_clock.nowMs(), member.readSeq});
    conversation.members.insert(userId, member);
    m_ofUser[userId].insert(conversation.id);
}

void ChatStore::saveMember(const Conversation &conversation, const QString &userId) {
    const Member &member = conversation.members[userId];
    runSql(m_db,
           u"UPDATE chat_members SET read_seq = ?, clear_seq = ?, pinned = ?, hidden = ?, draft_text = ?,"
           " draft_ms = ? WHERE user_id = ? AND conversation = ?"_s,
           {member.readSeq, member.clearSeq, int(member.pinned), int(member.hidden), notNull(member.draft),
            member.draftMs, userId, conversation.id});
}

ChatStore::Conversation &ChatStore::c2c(const QString &a, const QString &b) {
    const QString key = c2cKey(a, b);
    if (const auto it = m_byKey.constFind(key); it != m_byKey.cend())
        return m_conversations[*it];
    Savepoint transaction(m_statements);
    Conversation &conversation = addConversation(1, key, {}, qMin(a, b), qMax(a, b));
    addMember(conversation, a);
    addMember(conversation, b);
    conversation.members[a].hidden = conversation.members[b].hidden = true;
    saveMember(conversation, a);
    saveMember(conversation, b);
    transaction.commit();
    return conversation;
}

const ChatStore::Conversation *ChatStore::find(const QString &userId, const QString &conversationId) const {
    QString key;
    if (conversationId.startsWith(u"group_"_s))
        key = conversationId.mid(6);
    else if (conversationId.startsWith(u"c2c_"_s))
        key = c2cKey(userId, conversationId.mid(4));
    const auto it = m_byKey.constFind(key);
    if (it == m_byKey.cend())
        return nullptr;
    const Conversation &conversation = *m_conversations.constFind(*it);
    return conversation.members.contains(userId) ? &conversation : nullptr;
}

ChatStore::Conversation *ChatStore::find(const QString &userId, const QString &conversationId) {
    return const_cast<Conversation *>(std::as_const(*this).find(userId, conversationId));
}

ChatStore::Conversation &ChatStore::require(const QString &userId, const QString &conversationId) {
    Conversation *conversation = find(userId, conversationId);
    if (!conversation)
        refuse(ChatCode::invalidParameters, u"conversation not found: "_s + conversationId);
    return *conversation;
}

QString ChatStore::conversationIdFor(const Conversation &conversation, const QString &userId) const {
    if (conversation.type == 2)
        return u"group_"_s + conversation.groupId;
    return u"c2c_"_s + (conversation.userA == userId ? conversation.userB : conversation.userA);
}

int ChatStore::unread(const Conversation &conversation, const QString &userId) const {
    const Member member = conversation.members.value(userId);
    return member.hidden ? 0 : int(qMax<qint64>(0, conversation.lastSeq - member.seenSeq()));
}

int ChatStore::totalUnread(const QString &userId) const {
    int total = 0;
    for (qint64 id : m_ofUser.value(userId))
        total += unread(*m_conversations.constFind(id), userId);
    return total;
}

QJsonObject ChatStore::messageAt(qint64 conversationId, qint64 seq) const {
    QSqlQuery row = runSql(m_db, u"SELECT "_s + messageColumns + u" WHERE m.conversation = ? AND m.seq = ?"_s,
                           {conversationId, seq});
    return row.next() ? messageFromRow(row) : QJsonObject();
}

QJsonObject ChatStore::lastMessageOf(const Conversation &conversation, const QString &userId) const {
    const Member member = conversation.members.value(userId);
    if (conversation.lastSeq == 0 || conversation.lastSeq <= member.clearSeq)
        return {};
    return messageAt(conversation.id, conversation.lastSeq);
}

void ChatStore::writeConversation(JsonWriter &out, const Conversation &conversation, const QString &userId,
                                  QByteArrayView lastMessage) const {
    const Member member = conversation.members.value(userId);
    out.text("conversationID"_L1, conversationIdFor(conversation, userId))
        .number("type"_L1, conversation.type)
        .number("unreadCount"_L1, unread(conversation, userId))
        .boolean("isPinned"_L1, member.pinned)
        .number("recvOpt"_L1, 0)
        .text("draftText"_L1, member.draft)
        .number("draftTimestamp"_L1, member.draftMs / 1000)
        .number("orderKey"_L1, qMax(conversation.lastMs, member.draftMs))
        .json("lastMessage"_L1, lastMessage);
    if (conversation.type == 2) {
        const Group group = m_groups.value(conversation.groupId);
        out.text("groupID"_L1, conversation.groupId)
            .text("showName"_L1, group.name.isEmpty() ? conversation.groupId : group.name)
            .text("faceUrl"_L1, group.faceUrl)
            .text("groupType"_L1, group.type);
    } else {
        const QString peer = conversation.userA == userId ? conversation.userB : conversation.userA;
        const Profile profile = m_profiles.value(peer);
        out.text("userID"_L1, peer)
            .text("showName"_L1, profile.nickName.isEmpty() ? peer : profile.nickName)
            .text("faceUrl"_L1, profile.faceUrl);
    }
}

QByteArray ChatStore::lastMessageBytes(const Conversation &conversation, const QString &userId) const {
    const QJsonObject message = lastMessageOf(conversation, userId);
    return message.isEmpty() ? QByteArray() : compact(message);
}

QJsonObject ChatStore::conversationJson(const Conversation &conversation, const QString &userId) const {
    JsonWriter out;
    out.beginObject();
    writeConversation(out, conversation, userId, lastMessageBytes(conversation, userId));
    out.endObject();
    return QJsonDocument::fromJson(out.take()).object();
}

QByteArray ChatStore::conversationEvent(QLatin1StringView name, const Conversation &conversation,
                                        const QString &userId, QByteArrayView lastMessage) const {
    JsonWriter out;
    out.beginObject().text("event"_L1, name).beginObject("data"_L1).beginObject("conversation"_L1);
    writeConversation(out, conversation, userId, lastMessage);
    out.endObject().number("totalUnreadCount"_L1, totalUnread(userId)).endObject().endObject();
    return out.take();
}

void ChatStore::notifyConversation(const Conversation &conversation, const QString &userId) {
    m_deliver(userId, conversationEvent("conversationChanged"_L1, conversation, userId,
                                        lastMessageBytes(conversation, userId)));
}

QJsonObject ChatStore::send(const QString &sender, const QJsonObject &target, const QJsonObject &elem,
                            const QString &clientMsgId, const QString &cloudCustomData) {
    static const QRegularExpression idPattern(u"^[A-Za-z0-9_-]{1,64}$"_s);
    if (!clientMsgId.isEmpty() && !idPattern.match(clientMsgId).hasMatch())
        refuse(ChatCode::invalidParameters, u"clientMsgID must be 1 to 64 letters, digits, '-' or '_'"_s);
    if (!clientMsgId.isEmpty()) {
        // Nearly every send is new: a one-column look-up tells, the whole row is read for a repeat.
        QSqlQuery &existing =
            m_statements.run(u"SELECT sender FROM chat_messages WHERE msg_id = ?"_s, {clientMsgId});
        const std::optional<QString> repeatedSender =
            existing.next() ? std::optional(existing.value(0).toString()) : std::nullopt;
        existing.finish();
        if (repeatedSender) {
            if (*repeatedSender != sender)
                refuse(ChatCode::invalidParameters, u"clientMsgID already used"_s);
            QSqlQuery stored =
                runSql(m_db, u"SELECT "_s + messageColumns + u" WHERE m.msg_id = ?"_s, {clientMsgId});
            if (stored.next())
                return messageFromRow(stored);
        }
    }
    const int elemType = elem.value(u"elemType"_s).toInt();
    QString text, customData, customDesc, customExt;
    if (elemType == 1) {
        text = elem.value(u"textElem"_s).toObject().value(u"text"_s).toString();
        if (text.isEmpty())
            refuse(ChatCode::invalidParameters, u"empty text message"_s);
    } else if (elemType == 2) {
        const QJsonObject custom = elem.value(u"customElem"_s).toObject();
        customData = custom.value(u"data"_s).toString();
        customDesc = custom.value(u"desc"_s).toString();
        customExt = custom.value(u"extension"_s).toString();
    } else {
        refuse(ChatCode::invalidParameters, u"elemType must be 1 (text) or 2 (custom)"_s);
    }
    if ((text + customData + customDesc + customExt + cloudCustomData).toUtf8().size() > maxTextBytes)
        refuse(ChatCode::invalidParameters, u"message larger than 12 KB"_s);

    Conversation *conversation = nullptr;
    const QString groupId = target.value(u"groupID"_s).toString();
    const QString receiver = target.value(u"receiver"_s).toString();
    if (!groupId.isEmpty()) {
        if (!m_groups.contains(groupId) && groupId.startsWith(orderGroupPrefix))
            syncOrderGroups();
        if (!m_groups.contains(groupId))
            refuse(ChatCode::groupNotFound, u"group not found: "_s + groupId);
        conversation = find(sender, u"group_"_s + groupId);
        if (!conversation)
            refuse(ChatCode::permissionDenied, u"not a member of "_s + groupId);
    } else {
        if (receiver.isEmpty() || receiver == sender || !isKnownUser(receiver))
            refuse(ChatCode::invalidParameters, u"unknown receiver: "_s + receiver);
        conversation = &c2c(sender, receiver);
    }

    const qint64 seq = conversation->lastSeq + 1;
    const qint64 now = qMax(m_clock.nowMs(), conversation->lastMs);
    const QString msgId = clientMsgId.isEmpty() ? QUuid::createUuid().toString(QUuid::Id128) : clientMsgId;
    const Profile profile = m_profiles.value(sender);
    QStringList revealed;
    {
        Savepoint transaction(m_statements);
        m_statements.run(
            u"INSERT INTO chat_messages (conversation, seq, msg_id, sender, nick_name, face_url, time_ms,"
            " elem_type, text, custom_data, custom_desc, custom_ext, cloud_custom_data)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {conversation->id, seq, msgId, sender, notNull(profile.nickName), notNull(profile.faceUrl), now,
             elemType, notNull(text), notNull(customData), notNull(customDesc), notNull(customExt),
             notNull(cloudCustomData)});
        // The sender has read everything up to their own message, so unread counts never include it.
        m_statements.run(
            u"UPDATE chat_members SET read_seq = ?, hidden = 0 WHERE user_id = ? AND conversation = ?"_s,
            {seq, sender, conversation->id});
        for (auto it = conversation->members.cbegin(); it != conversation->members.cend(); ++it) {
            if (it->hidden && it.key() != sender)
                revealed << it.key();
        }
        if (!revealed.isEmpty()) {
            m_statements.run(u"UPDATE chat_members SET hidden = 0 WHERE conversation = ?"_s,
                             {conversation->id});
        }
        transaction.commit();
    }
    const bool senderWasHidden = conversation->members[sender].hidden;
    conversation->lastSeq = seq;
    conversation->lastMs = now;
    for (Member &member : conversation->members)
        member.hidden = false;
    conversation->members[sender].readSeq = seq;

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
    if (elemType == 1)
        message[u"textElem"_s] = QJsonObject{{u"text"_s, text}};
    else
        message[u"customElem"_s] =
            QJsonObject{{u"data"_s, customData}, {u"desc"_s, customDesc}, {u"extension"_s, customExt}};

    // The message is serialised once for all recipients; only the conversation record and the
    // counts differ between them, and those are written straight into each frame.
    const QByteArray messageBytes = compact(message);
    for (auto it = conversation->members.cbegin(); it != conversation->members.cend(); ++it) {
        const QString &member = it.key();
        if (member == sender) {
            m_deliver(member,
                      conversationEvent(senderWasHidden ? "newConversation"_L1 : "conversationChanged"_L1,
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
        writeConversation(out, *conversation, member, {});
        out.endObject()
            .boolean("isNewConversation"_L1, revealed.contains(member))
            .number("totalUnreadCount"_L1, totalUnread(member))
            .endObject()
            .endObject();
        m_deliver(member, out.take());
    }
    return message;
}

QJsonArray ChatStore::history(const QString &userId, const QString &conversationId,
                              std::optional<qint64> fromSeq, int count, bool older) const {
    const Conversation *conversation = find(userId, conversationId);
    if (!conversation)
        return {};
    const qint64 floor = conversation->members.value(userId).clearSeq;
    count = std::clamp(count, 1, 100);
    QSqlQuery rows =
        older
            ? runSql(
                  m_db,
                  u"SELECT "_s + messageColumns +
                      u" WHERE m.conversation = ? AND m.seq < ? AND m.seq > ? ORDER BY m.seq DESC LIMIT ?"_s,
                  {conversation->id, fromSeq.value_or(conversation->lastSeq + 1), floor, count})
            : runSql(m_db,
                     u"SELECT "_s + messageColumns +
                         u" WHERE m.conversation = ? AND m.seq > ? ORDER BY m.seq ASC LIMIT ?"_s,
                     {conversation->id, qMax(fromSeq.value_or(0), floor), count});
    QJsonArray messages;
    while (rows.next()) {
        QJsonObject message = messageFromRow(rows);
        message[u"reactions"_s] = reactionsOf(m_db, message.value(u"msgID"_s).toString());
        messages.append(message);
    }
    return messages;
}

QJsonArray ChatStore::missed(const QString &userId, const QHash<QString, qint64> &known) const {
    QJsonArray messages;
    for (qint64 id : m_ofUser.value(userId)) {
        const Conversation &conversation = *m_conversations.constFind(id);
        const Member member = conversation.members.value(userId);
        const QString conversationId = conversationIdFor(conversation, userId);
        const qint64 after = qMax(known.value(conversationId, member.seenSeq()), member.clearSeq);
        if (conversation.lastSeq <= after)
            continue;
        QSqlQuery rows =
            runSql(m_db,
                   u"SELECT "_s + messageColumns +
                       u" WHERE m.conversation = ? AND m.seq > ? ORDER BY m.seq ASC LIMIT ?"_s,
                   {id, qMax(after, conversation.lastSeq - missedPerConversation), missedPerConversation});
        while (rows.next())
            messages.append(messageFromRow(rows));
    }
    return messages;
}

std::pair<ChatStore::Conversation *, qint64> ChatStore::locate(const QString &userId, const QString &msgId) {
    QSqlQuery row = runSql(m_db, u"SELECT conversation, seq FROM chat_messages WHERE msg_id = ?"_s, {msgId});
    if (!row.next())
        refuse(ChatCode::messageNotFound, u"message not found"_s);
    auto it = m_conversations.find(row.value(0).toLongLong());
    if (it == m_conversations.end() || !it->members.contains(userId))
        refuse(ChatCode::messageNotFound, u"message not found"_s);
    return {&*it, row.value(1).toLongLong()};
}

void ChatStore::revoke(const QString &userId, const QString &msgId) {
    const auto [conversation, seq] = locate(userId, msgId);
    const QJsonObject message = messageAt(conversation->id, seq);
    if (message.value(u"sender"_s).toString() != userId)
        refuse(ChatCode::permissionDenied, u"only the sender may revoke a message"_s);
    if (message.value(u"status"_s).toInt() == 6)
        return;
    if (m_clock.nowMs() - message.value(u"timeMs"_s).toInteger() > revokeWindowMs)
        refuse(ChatCode::revokeTimeLimit, u"a message can only be revoked within 2 minutes"_s);
    runSql(m_db, u"UPDATE chat_messages SET revoked_by = ? WHERE msg_id = ?"_s, {userId, msgId});
    for (const QString &member : conversation->members.keys()) {
        event(member, u"messageRevoked"_s,
              QJsonObject{{u"msgID"_s, msgId},
                          {u"conversationID"_s, conversationIdFor(*conversation, member)},
                          {u"revoker"_s, userId}});
    }
}

void ChatStore::react(const QString &userId, const QString &msgId, const QString &reactionId, bool add) {
    if (reactionId.isEmpty() || reactionId.size() > 64)
        refuse(ChatCode::invalidParameters, u"reactionID must be 1 to 64 characters"_s);
    const auto [conversation, seq] = locate(userId, msgId);
    Q_UNUSED(seq);
    if (add) {
        runSql(m_db,
               u"INSERT INTO chat_reactions (msg_id, reaction_id, user_id, time_ms) VALUES (?, ?, ?, ?)"
               " ON CONFLICT DO NOTHING"_s,
               {msgId, reactionId, userId, m_clock.nowMs()});
    } else {
        runSql(m_db, u"DELETE FROM chat_reactions WHERE msg_id = ? AND reaction_id = ? AND user_id = ?"_s,
               {msgId, reactionId, userId});
    }
    const QJsonArray reactions = reactionsOf(m_db, msgId);
    for (const QString &member : conversation->members.keys()) {
        event(member, u"messageReactionsChanged"_s,
              QJsonObject{{u"msgID"_s, msgId},
                          {u"conversationID"_s, conversationIdFor(*conversation, member)},
                          {u"reactions"_s, reactions}});
    }
}

QJsonArray ChatStore::receipts(const QString &userId, const QStringList &msgIds) const {
    QJsonArray receipts;
    for (const QString &msgId : msgIds) {
        QSqlQuery row =
            runSql(m_db, u"SELECT conversation, seq, sender FROM chat_messages WHERE msg_id = ?"_s, {msgId});
        if (!row.next())
            continue;
        const auto it = m_conversations.constFind(row.value(0).toLongLong());
        if (it == m_conversations.cend() || !it->members.contains(userId))
            continue;
        const qint64 seq = row.value(1).toLongLong();
        const QString sender = row.value(2).toString();
        int read = 0, unreadCount = 0;
        for (auto member = it->members.cbegin(); member != it->members.cend(); ++member) {
            if (member.key() == sender)
                continue;
            (member->readSeq >= seq ? read : unreadCount) += 1;
        }
        receipts.append(QJsonObject{{u"msgID"_s, msgId},
                                    {u"conversationID"_s, conversationIdFor(*it, userId)},
                                    {u"readCount"_s, read},
                                    {u"unreadCount"_s, unreadCount},
                                    {u"isPeerRead"_s, it->type == 1 && read > 0}});
    }
    return receipts;
}

QJsonObject ChatStore::conversationList(const QString &userId, int offset, int count) const {
    QList<const Conversation *> visible;
    for (qint64 id : m_ofUser.value(userId)) {
        const Conversation &conversation = *m_conversations.constFind(id);
        if (!conversation.members.value(userId).hidden)
            visible.append(&conversation);
    }
    // Pinned first, then the latest activity (message or draft); the id breaks ties so pages are stable.
    std::sort(visible.begin(), visible.end(), [&userId](const Conversation *a, const Conversation *b) {
        const Member ma = a->members.value(userId), mb = b->members.value(userId);
        const qint64 ka = qMax(a->lastMs, ma.draftMs), kb = qMax(b->lastMs, mb.draftMs);
        if (ma.pinned != mb.pinned)
            return ma.pinned;
        if (ka != kb)
            return ka > kb;
        return a->id > b->id;
    });
    offset = qMax(0, offset);
    count = std::clamp(count, 1, 100);
    QJsonArray list;
    for (qsizetype i = offset; i < qMin<qsizetype>(visible.size(), offset + count); ++i)
        list.append(conversationJson(*visible[i], userId));
    const qsizetype next = qMin<qsizetype>(visible.size(), offset + count);
    return {{u"conversationList"_s, list},
            {u"nextSeq"_s, QString::number(next)},
            {u"isFinished"_s, next >= visible.size()}};
}

QJsonObject ChatStore::conversation(const QString &userId, const QString &conversationId) const {
    const Conversation *conversation = find(userId, conversationId);
    if (!conversation)
        refuse(ChatCode::invalidParameters, u"conversation not found: "_s + conversationId);
    return conversationJson(*conversation, userId);
}

void ChatStore::markRead(const QString &userId, const QString &conversationId) {
    Conversation &conversation = require(userId, conversationId);
    Member &member = conversation.members[userId];
    if (member.readSeq >= conversation.lastSeq)
        return;
    member.readSeq = conversation.lastSeq;
    saveMember(conversation, userId);
    notifyConversation(conversation, userId);
    for (const QString &other : conversation.members.keys()) {
        if (other == userId)
            continue;
        event(other, u"readReceipts"_s,
              QJsonObject{{u"conversationID"_s, conversationIdFor(conversation, other)},
                          {u"reader"_s, userId},
                          {u"readSeq"_s, member.readSeq}});
    }
}

void ChatStore::setDraft(const QString &userId, const QString &conversationId, const QString &text) {
    Conversation &conversation = require(userId, conversationId);
    Member &member = conversation.members[userId];
    member.draft = text.left(4096);
    member.draftMs = text.isEmpty() ? 0 : m_clock.nowMs();
    saveMember(conversation, userId);
    notifyConversation(conversation, userId);
}

void ChatStore::pin(const QString &userId, const QString &conversationId, bool pinned) {
    Conversation &conversation = require(userId, conversationId);
    conversation.members[userId].pinned = pinned;
    saveMember(conversation, userId);
    notifyConversation(conversation, userId);
}

void ChatStore::clearHistory(const QString &userId, const QString &conversationId) {
    Conversation &conversation = require(userId, conversationId);
    conversation.members[userId].clearSeq = conversation.lastSeq;
    saveMember(conversation, userId);
    notifyConversation(conversation, userId);
}

void ChatStore::deleteConversation(const QString &userId, const QString &conversationId) {
    Conversation &conversation = require(userId, conversationId);
    Member &member = conversation.members[userId];
    member = Member{};
    member.readSeq = member.clearSeq = conversation.lastSeq;
    member.hidden = true;
    saveMember(conversation, userId);
    event(userId, u"conversationDeleted"_s,
          QJsonObject{{u"conversationIDs"_s, QJsonArray{conversationIdFor(conversation, userId)}},
                      {u"totalUnreadCount"_s, totalUnread(userId)}});
}

QJsonArray ChatStore::friends(const QString &userId) const {
    QSqlQuery rows = runSql(
        m_db, u"SELECT friend_id, remark FROM chat_friends WHERE user_id = ? ORDER BY added_ms"_s, {userId});
    QJsonArray list;
    while (rows.next()) {
        list.append(QJsonObject{{u"userID"_s, rows.value(0).toString()},
                                {u"friendRemark"_s, rows.value(1).toString()},
                                {u"userProfile"_s, profile(rows.value(0).toString())}});
    }
    return list;
}

QJsonObject ChatStore::friendApplications(const QString &userId) const {
    QSqlQuery rows = runSql(m_db,
                            u"SELECT from_user, to_user, wording, time_ms, is_read FROM chat_friend_requests"
                            " WHERE to_user = ? OR from_user = ? ORDER BY time_ms, from_user"_s,
                            {userId, userId});
    QJsonArray list;
    int unreadCount = 0;
    while (rows.next()) {
        const bool incoming = rows.value(1).toString() == userId;
        const QString other = incoming ? rows.value(0).toString() : rows.value(1).toString();
        const Profile profile = m_profiles.value(other);
        if (incoming && !rows.value(4).toBool())
            ++unreadCount;
        list.append(QJsonObject{{u"userID"_s, other},
                                {u"nickName"_s, profile.nickName},
                                {u"faceUrl"_s, profile.faceUrl},
                                {u"addWording"_s, rows.value(2).toString()},
                                {u"addTime"_s, rows.value(3).toLongLong() / 1000},
                                {u"type"_s, incoming ? 1 : 2}});
    }
    return {{u"unreadCount"_s, unreadCount}, {u"friendApplicationList"_s, list}};
}

void ChatStore::notifyFriendApplications(const QString &userId) {
    // The event carries every pending request addressed to the user, so a receiver can take the
    // list's length as its counter however many arrived while it was away.
    QJsonArray incoming;
    const QJsonObject all = friendApplications(userId);
    for (const QJsonValue &application : all.value(u"friendApplicationList"_s).toArray()) {
        if (application.toObject().value(u"type"_s).toInt() == 1)
            incoming.append(application);
    }
    event(userId, u"friendApplicationListAdded"_s,
          QJsonObject{{u"applications"_s, incoming}, {u"unreadCount"_s, all.value(u"unreadCount"_s)}});
}

void ChatStore::addFriend(const QString &userId, const QString &target, const QString &wording) {
    addFriendRequest(userId, target, wording, true);
}

void ChatStore::addFriendRequests(const QStringList &userIds, const QString &target, const QString &wording) {
    for (const QString &userId : userIds)
        addFriendRequest(userId, target, wording, false);
    notifyFriendApplications(target);
}

void ChatStore::addFriendRequest(const QString &userId, const QString &target, const QString &wording,
                                 bool notifyTarget) {
    if (target == userId || !isKnownUser(target))
        refuse(ChatCode::friendNotFound, u"unknown user: "_s + target);
    QSqlQuery already =
        runSql(m_db, u"SELECT 1 FROM chat_friends WHERE user_id = ? AND friend_id = ?"_s, {userId, target});
    if (already.next())
        return;
    QSqlQuery reverse = runSql(
        m_db, u"SELECT 1 FROM chat_friend_requests WHERE from_user = ? AND to_user = ?"_s, {target, userId});
    if (reverse.next()) {
        acceptFriend(userId, target);
        return;
    }
    runSql(m_db,
           u"INSERT INTO chat_friend_requests (from_user, to_user, wording, time_ms) VALUES (?, ?, ?, ?)"
           " ON CONFLICT (from_user, to_user) DO UPDATE SET wording = excluded.wording,"
           " time_ms = excluded.time_ms, is_read = 0"_s,
           {userId, target, notNull(wording.left(120)), m_clock.nowMs()});
    if (notifyTarget)
        notifyFriendApplications(target);
}

void ChatStore::acceptFriend(const QString &userId, const QString &from) {
    QSqlQuery request = runSql(
        m_db, u"SELECT 1 FROM chat_friend_requests WHERE from_user = ? AND to_user = ?"_s, {from, userId});
    if (!request.next())
        refuse(ChatCode::friendNotFound, u"no friend request from "_s + from);
    const qint64 now = m_clock.nowMs();
    {
        Savepoint transaction(m_statements);
        runSql(m_db,
               u"DELETE FROM chat_friend_requests WHERE (from_user = ? AND to_user = ?)"
               " OR (from_user = ? AND to_user = ?)"_s,
               {from, userId, userId, from});
        for (const auto &[a, b] : {std::pair{userId, from}, std::pair{from, userId}}) {
            runSql(
                m_db,
                u"INSERT INTO chat_friends (user_id, friend_id, added_ms) VALUES (?, ?, ?) ON CONFLICT DO NOTHING"_s,
                {a, b, now});
        }
        transaction.commit();
    }
    event(userId, u"friendApplicationListDeleted"_s, QJsonObject{{u"userIDs"_s, QJsonArray{from}}});
    event(from, u"friendApplicationListDeleted"_s, QJsonObject{{u"userIDs"_s, QJsonArray{userId}}});
    for (const auto &[a, b] : {std::pair{userId, from}, std::pair{from, userId}}) {
        event(a, u"friendListAdded"_s,
              QJsonObject{{u"friends"_s, QJsonArray{QJsonObject{{u"userID"_s, b},
                                                                {u"friendRemark"_s, QString()},
                                                                {u"userProfile"_s, profile(b)}}}}});
    }
}

void ChatStore::refuseFriend(const QString &userId, const QString &from) {
    runSql(m_db, u"DELETE FROM chat_friend_requests WHERE from_user = ? AND to_user = ?"_s, {from, userId});
    event(userId, u"friendApplicationListDeleted"_s, QJsonObject{{u"userIDs"_s, QJsonArray{from}}});
}

void ChatStore::setFriendApplicationsRead(const QString &userId) {
    runSql(m_db, u"UPDATE chat_friend_requests SET is_read = 1 WHERE to_user = ?"_s, {userId});
    event(userId, u"friendApplicationListRead"_s, QJsonObject{});
}

void ChatStore::deleteFriends(const QString &userId, const QStringList &friendIds) {
    for (const QString &other : friendIds) {
        runSql(
            m_db,
            u"DELETE FROM chat_friends WHERE (user_id = ? AND friend_id = ?) OR (user_id = ? AND friend_id = ?)"_s,
            {userId, other, other, userId});
        event(other, u"friendListDeleted"_s, QJsonObject{{u"userIDs"_s, QJsonArray{userId}}});
    }
    event(userId, u"friendListDeleted"_s, QJsonObject{{u"userIDs"_s, QJsonArray::fromStringList(friendIds)}});
}

void ChatStore::createGroup(const QString &groupId, const QString &name, const QString &owner,
                            const QStringList &members) {
    if (groupId.isEmpty() || groupId.size() > 48)
        refuse(ChatCode::invalidParameters, u"groupID must be 1 to 48 characters"_s);
    Savepoint transaction(m_statements);
    if (!m_groups.contains(groupId)) {
        const Group group{name, u"Work"_s, QString(), owner};
        runSql(m_db,
               u"INSERT INTO chat_groups (group_id, name, group_type, face_url, owner, created_ms)"
               " VALUES (?, ?, ?, ?, ?, ?)"_s,
               {groupId, notNull(group.name), group.type, notNull(group.faceUrl), owner, m_clock.nowMs()});
        m_groups.insert(groupId, group);
        addConversation(2, groupId, groupId, {}, {});
    }
    Conversation &conversation = m_conversations[m_byKey.value(groupId)];
    addMember(conversation, owner);
    for (const QString &member : members) {
        ensureProfile(member);
        addMember(conversation, member);
    }
    transaction.commit();
}

QJsonArray ChatStore::joinedGroups(const QString &userId) const {
    QJsonArray list;
    for (qint64 id : m_ofUser.value(userId)) {
        const Conversation &conversation = *m_conversations.constFind(id);
        if (conversation.type != 2)
            continue;
        const Group group = m_groups.value(conversation.groupId);
        list.append(QJsonObject{{u"groupID"_s, conversation.groupId},
                                {u"groupName"_s, group.name},
                                {u"groupType"_s, group.type},
                                {u"faceUrl"_s, group.faceUrl},
                                {u"owner"_s, group.owner},
                                {u"memberCount"_s, int(conversation.members.size())}});
    }
    return list;
}

QJsonObject ChatStore::groupMembers(const QString &userId, const QString &groupId, int offset,
                                    int count) const {
    if (!find(userId, u"group_"_s + groupId))
        refuse(ChatCode::permissionDenied, u"not a member of "_s + groupId);
    count = std::clamp(count, 1, 100);
    offset = qMax(0, offset);
    QSqlQuery rows = runSql(m_db,
                            u"SELECT user_id, role, join_ms FROM chat_members WHERE conversation = ?"
                            " ORDER BY role DESC, join_ms, user_id LIMIT ? OFFSET ?"_s,
                            {m_byKey.value(groupId), count + 1, offset});
    QJsonArray list;
    bool more = false;
    while (rows.next()) {
        if (list.size() == count) {
            more = true;
            break;
        }
        const Profile profile = m_profiles.value(rows.value(0).toString());
        list.append(QJsonObject{{u"userID"_s, rows.value(0).toString()},
                                {u"nickName"_s, profile.nickName},
                                {u"faceUrl"_s, profile.faceUrl},
                                {u"role"_s, rows.value(1).toInt()},
                                {u"joinTime"_s, rows.value(2).toLongLong() / 1000}});
    }
    return {{u"memberInfoList"_s, list}, {u"nextSeq"_s, more ? QString::number(offset + count) : u"0"_s}};
}

QJsonArray ChatStore::groupApplications(const QString &userId) const {
    QSqlQuery rows = runSql(m_db,
                            u"SELECT r.group_id, r.from_user, r.wording, r.time_ms, r.handle_status"
                            " FROM chat_group_requests r JOIN chat_groups g ON g.group_id = r.group_id"
                            " WHERE g.owner = ? ORDER BY r.time_ms, r.id"_s,
                            {userId});
    QJsonArray list;
    while (rows.next()) {
        const Profile profile = m_profiles.value(rows.value(1).toString());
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

void ChatStore::addGroupApplication(const QString &from, const QString &groupId, const QString &wording) {
    if (!m_groups.contains(groupId))
        refuse(ChatCode::groupNotFound, u"group not found: "_s + groupId);
    ensureProfile(from);
    runSql(m_db,
           u"INSERT INTO chat_group_requests (group_id, from_user, wording, time_ms) VALUES (?, ?, ?, ?)"_s,
           {groupId, from, notNull(wording.left(120)), m_clock.nowMs()});
    event(m_groups.value(groupId).owner, u"groupApplicationListChanged"_s,
          QJsonObject{{u"groupID"_s, groupId}});
}

void ChatStore::fill(const QString &groupId, const QString &sender, int count) {
    Conversation *conversation = find(sender, u"group_"_s + groupId);
    if (!conversation)
        refuse(ChatCode::permissionDenied, u"not a member of "_s + groupId);
    const Profile profile = m_profiles.value(sender);
    Savepoint transaction(m_statements);
    QSqlQuery insert(m_db);
    insert.prepare(
        u"INSERT INTO chat_messages (conversation, seq, msg_id, sender, nick_name, face_url, time_ms,"
        " elem_type, text) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)"_s);
    const qint64 now = m_clock.nowMs();
    for (int i = 0; i < count; ++i) {
        const qint64 seq = conversation->lastSeq + 1;
        insert.addBindValue(conversation->id);
        insert.addBindValue(seq);
        insert.addBindValue(QUuid::createUuid().toString(QUuid::Id128));
        insert.addBindValue(sender);
        insert.addBindValue(notNull(profile.nickName));
        insert.addBindValue(notNull(profile.faceUrl));
        insert.addBindValue(now);
        insert.addBindValue(u"历史消息 %1"_s.arg(seq));
        if (!insert.exec())
            throw ApiError::internal(insert.lastError().text());
        conversation->lastSeq = seq;
    }
    runSql(m_db, u"UPDATE chat_members SET read_seq = ? WHERE user_id = ? AND conversation = ?"_s,
           {conversation->lastSeq, sender, conversation->id});
    conversation->members[sender].readSeq = conversation->lastSeq;
    conversation->lastMs = now;
    transaction.commit();
}

QJsonObject ChatStore::dump() const {
    QJsonArray conversations;
    for (const Conversation &conversation : m_conversations) {
        QJsonObject members;
        for (auto it = conversation.members.cbegin(); it != conversation.members.cend(); ++it) {
            members.insert(it.key(), QJsonObject{{u"readSeq"_s, it->readSeq},
                                                 {u"unread"_s, unread(conversation, it.key())},
                                                 {u"pinned"_s, it->pinned},
                                                 {u"hidden"_s, it->hidden}});
        }
        conversations.append(QJsonObject{{u"type"_s, conversation.type},
                                         {u"groupID"_s, conversation.groupId},
                                         {u"users"_s, conversation.type == 1
                                                          ? QJsonArray{conversation.userA, conversation.userB}
                                                          : QJsonArray{}},
                                         {u"lastSeq"_s, conversation.lastSeq},
                                         {u"members"_s, members}});
    }
    return {{u"conversations"_s, conversations}, {u"profiles"_s, int(m_profiles.size())}};
}
