/*
 * Defines the chat tables and joins the parts of the service around one shared ChatState. The
 * tables have to exist before load() is called, and load() has to run before operations rely on
 * the state in memory. A batch is a transaction on the shared connection, and the savepoints of
 * single operations nest inside it. Giving up a batch therefore takes two steps, a rollback of the
 * database and a fresh load of the memory copy.
 */
#include "chatStore.h"

#include "core/apiError.h"

#include <QJsonArray>
#include <QSqlError>

using namespace Qt::StringLiterals;

// Each inner list is one migration and their order matters: the second and third alter
// chat_messages, which the first creates. SQLite accepts an added NOT NULL column only with a
// default that is not NULL, hence the DEFAULT '' on both.
QList<QStringList> chatMigrations() {
    // Other code leans on these constraints. The UNIQUE key allows one conversation per pair of
    // users, and revoked_by stays nullable because NULL marks a message that has not been revoked.
    // The defaults in chat_members let addMember() leave out the flags, the clear position and the
    // draft.
    return {
        {
            u"CREATE TABLE chat_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"_s,
            u"CREATE TABLE chat_profiles (user_id TEXT PRIMARY KEY, nick_name TEXT NOT NULL,"
            " face_url TEXT NOT NULL, updated_ms INTEGER NOT NULL)"_s,
            u"CREATE TABLE chat_conversations (id INTEGER PRIMARY KEY, type INTEGER NOT NULL CHECK (type IN "
            u"(1, "
            u"2)),"
            " key TEXT NOT NULL UNIQUE, group_id TEXT, user_a TEXT, user_b TEXT)"_s,
            u"CREATE TABLE chat_groups (group_id TEXT PRIMARY KEY, name TEXT NOT NULL, group_type TEXT NOT "
            u"NULL,"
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
            " msg_id TEXT NOT NULL UNIQUE, sender TEXT NOT NULL, nick_name TEXT NOT NULL, face_url TEXT NOT "
            "NULL,"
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
        },
        {
            // Picture, file and location elements as the recipients get them (compact JSON).
            u"ALTER TABLE chat_messages ADD COLUMN elem_data TEXT NOT NULL DEFAULT ''"_s,
            u"CREATE TABLE chat_files (file_id TEXT PRIMARY KEY, owner TEXT NOT NULL,"
            " kind TEXT NOT NULL CHECK (kind IN ('image', 'file')), name TEXT NOT NULL,"
            " content_type TEXT NOT NULL, size INTEGER NOT NULL, width INTEGER, height INTEGER,"
            " large_size INTEGER, large_width INTEGER, large_height INTEGER, thumb_size INTEGER,"
            " thumb_width INTEGER, thumb_height INTEGER, created_ms INTEGER NOT NULL)"_s,
        },
        {
            // The members a group message mentions (a JSON array; empty for none).
            u"ALTER TABLE chat_messages ADD COLUMN at_users TEXT NOT NULL DEFAULT ''"_s,
        }};
}

// The parts keep references to each other, so the declaration order in the class matters: m_state
// comes first, and m_messages follows the conversations, groups and files it is given. The
// remaining parts are built by their initializers in the class.
ChatStore::ChatStore(QSqlDatabase db, const SandboxClock &clock, QString baseUrl, QString filesDir,
                     Deliver deliver)
    : m_state(std::move(db), clock, std::move(baseUrl), std::move(deliver))
    , m_files(m_state, std::move(filesDir)) {}

// The groups part works on m_state, so the state is filled before it is called. abandonBatch()
// comes through here too and repeats both steps.
void ChatStore::load() {
    m_state.load();
    m_groups.syncOrderGroups();
}

// SQLite does not nest plain transactions, so a second call before commitBatch() or abandonBatch()
// fails and throws. Operations inside the batch use ChatSavepoint, which does nest.
void ChatStore::beginBatch() {
    if (!m_state.db.transaction())
        throw ApiError::internal(u"cannot begin a transaction: "_s + m_state.db.lastError().text());
}

// A failure is only reported here. Rolling back and restoring the state in memory is left to
// abandonBatch(), which the caller has to invoke.
void ChatStore::commitBatch() {
    if (!m_state.db.commit())
        throw ApiError::internal(u"cannot commit: "_s + m_state.db.lastError().text());
}

// The rollback has to come before the load, because the same connection would otherwise still read
// the batch's own uncommitted rows. Pointers and references to conversations obtained earlier do
// not survive this call.
void ChatStore::abandonBatch() {
    m_state.db.rollback();
    // The operations of the batch changed the state in memory as well: read it back as stored.
    load();
}

// Builds a snapshot from memory without querying the database. Conversations come in hash order,
// so their sequence in the array carries no meaning and can differ between runs. Profiles appear
// only as a count.
QJsonObject ChatStore::dump() const {
    QJsonArray conversations;
    for (const ChatConversation &conversation : m_state.conversations) {
        QJsonObject members;
        for (auto it = conversation.members.cbegin(); it != conversation.members.cend(); ++it) {
            // The unread number is worked out at this moment and not stored: lastSeq 5 with
            // readSeq 3 and nothing cleared shows 2, or 0 if the member has the conversation
            // hidden.
            members.insert(it.key(), QJsonObject{{u"readSeq"_s, it->readSeq},
                                                 {u"unread"_s, m_state.unread(conversation, it.key())},
                                                 {u"pinned"_s, it->pinned},
                                                 {u"hidden"_s, it->hidden}});
        }
        // Only one-to-one conversations fill users. For a group the array is empty, and the user
        // ids are found as the names inside members.
        conversations.append(QJsonObject{{u"type"_s, conversation.type},
                                         {u"groupID"_s, conversation.groupId},
                                         {u"users"_s, conversation.type == 1
                                                          ? QJsonArray{conversation.userA, conversation.userB}
                                                          : QJsonArray{}},
                                         {u"lastSeq"_s, conversation.lastSeq},
                                         {u"members"_s, members}});
    }
    return {{u"conversations"_s, conversations}, {u"profiles"_s, int(m_state.profiles.size())}};
}
