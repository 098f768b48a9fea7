#pragma once

#include "core/database.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <optional>

class SandboxClock;

// A refusal of the chat service: the code and text the client's SDK layer reports.
struct ChatError {
    int code = 0;
    QString desc;
};

// Result codes of the chat protocol (docs/sandbox.md lists them).
namespace ChatCode {
inline constexpr int invalidParameters = 6017;
inline constexpr int notLoggedIn = 6014;
inline constexpr int serverError = 6999;
inline constexpr int userSigExpired = 70001;
inline constexpr int userSigInvalid = 70003;
inline constexpr int permissionDenied = 10007;
inline constexpr int groupNotFound = 10010;
inline constexpr int messageNotFound = 20001;
inline constexpr int revokeTimeLimit = 20016;
inline constexpr int friendNotFound = 30001;
} // namespace ChatCode

// One user's place in a conversation.
struct ChatMember {
    qint64 readSeq = 0;
    qint64 clearSeq = 0;
    bool pinned = false;
    bool hidden = false;
    QString draft;
    qint64 draftMs = 0;
    qint64 seenSeq() const { return qMax(readSeq, clearSeq); }
};

// A group message that mentions members (or everybody, "__kImSDK_MesssageAtALL__").
struct ChatMention {
    qint64 seq = 0;
    QString sender;
    QStringList users;
};

struct ChatConversation {
    qint64 id = 0;
    int type = 1; // 1 one-to-one, 2 group
    QString groupId;
    QString userA, userB;
    qint64 lastSeq = 0;
    qint64 lastMs = 0;
    QHash<QString, ChatMember> members;
    QList<ChatMention> mentions; // in sequence order; revoked ones are taken out
};

struct ChatProfile {
    QString nickName;
    QString faceUrl;
};

struct ChatGroup {
    QString name;
    QString type;
    QString faceUrl;
    QString owner;
};

// What the parts of the chat store share: the connection and its prepared statements, the
// conversations, members and their read positions, profiles and groups kept in memory (written
// through to SQLite), and the way out for events. Messages, friends and requests stay in the
// database and are read on demand by the part that owns them.
class ChatState {
public:
    // `deliver(userId, frame)`: hand one JSON text frame to the user's online session, if any.
    using Deliver = std::function<void(const QString &userId, const QByteArray &frame)>;

    ChatState(QSqlDatabase db, const SandboxClock &clock, QString baseUrl, Deliver deliver);

    // Reads the state kept in memory from the database (again).
    void load();

    // Profiles
    void ensureProfile(const QString &userId);
    QJsonObject profile(const QString &userId) const;
    QJsonObject setSelfInfo(const QString &userId, const std::optional<QString> &nickName,
                            const std::optional<QString> &faceUrl);
    bool isKnownUser(const QString &userId) const;
    QString absoluteUrl(const QString &url) const;

    // Conversations and members. find() answers only conversations `userId` belongs to.
    ChatConversation *find(const QString &userId, const QString &conversationId);
    const ChatConversation *find(const QString &userId, const QString &conversationId) const;
    ChatConversation &require(const QString &userId, const QString &conversationId);
    // The one-to-one conversation of `a` and `b`, created (hidden for both) on first use.
    ChatConversation &c2c(const QString &a, const QString &b);
    ChatConversation &addConversation(int type, const QString &key, const QString &groupId,
                                      const QString &userA, const QString &userB);
    void addMember(ChatConversation &conversation, const QString &userId);
    void saveMember(const ChatConversation &conversation, const QString &userId);
    QString conversationIdFor(const ChatConversation &conversation, const QString &userId) const;
    int unread(const ChatConversation &conversation, const QString &userId) const;

    // The stored message at `seq`, or an empty object.
    QJsonObject messageAt(qint64 conversationId, qint64 seq) const;
    // The event `name` with `data`, to `userId`.
    void event(const QString &userId, const QString &name, const QJsonValue &data) const;

    QSqlDatabase db;
    PreparedStatements statements;
    const SandboxClock &clock;
    QString baseUrl;
    Deliver deliver;
    QHash<qint64, ChatConversation> conversations;
    QHash<QString, qint64> byKey;
    QHash<QString, QSet<qint64>> ofUser;
    QHash<QString, ChatProfile> profiles;
    QHash<QString, ChatGroup> groups;
    qint64 nextConversationId = 1;
};

// One operation's writes: a transaction of their own, or a savepoint inside the server's batch
// transaction, so that a failed operation takes back only what it wrote.
class ChatSavepoint {
public:
    explicit ChatSavepoint(PreparedStatements &statements);
    ~ChatSavepoint();
    ChatSavepoint(const ChatSavepoint &) = delete;
    ChatSavepoint &operator=(const ChatSavepoint &) = delete;
    void commit();

private:
    PreparedStatements &m_statements;
    bool m_open = true;
};

namespace chat {
inline const QString atAll = QStringLiteral("__kImSDK_MesssageAtALL__");
// Qt binds a null text as SQL NULL; the tables keep empty texts instead.
QString notNull(const QString &text);
[[noreturn]] void refuse(int code, const QString &desc);
QByteArray compact(const QJsonObject &object);
// "<columns> FROM chat_messages m JOIN chat_conversations c …": after SELECT, before WHERE; a row
// of it becomes a message record through messageFromRow().
const QString &messageColumns();
// The member of a message record that holds an element of this type besides text and custom
// ("imageElem", "fileElem", "locationElem").
QString elemKey(int elemType);
QJsonObject messageFromRow(const QSqlQuery &row);
} // namespace chat
