#pragma once

#include "core/database.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class JsonWriter;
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

// The chat service's state: conversations, members and their read positions live in memory and
// are written through to SQLite (tables chat_*); messages, friends and requests are read from the
// database on demand. Everything a change means for other users goes out through `deliver` as
// ready-made event frames. Throws ChatError for refusals, ApiError for broken statements.
class ChatStore {
public:
    // `deliver(userId, frame)`: hand one JSON text frame to the user's online session, if any.
    using Deliver = std::function<void(const QString &userId, const QByteArray &frame)>;

    ChatStore(QSqlDatabase db, const SandboxClock &clock, QString baseUrl, Deliver deliver);

    // Reads the state kept in memory from the database (again).
    void load();
    // The writes of several operations in one transaction: the server opens one for the frames that
    // arrive in one event-loop turn and commits it before any of their replies or events go out.
    // A batch that cannot be committed is rolled back and the state read back from the database.
    void beginBatch();
    void commitBatch();
    void abandonBatch();
    // Creates the group of every order that has none yet: "@MLRD#<id>", seller owner, buyer member.
    void syncOrderGroups();

    // Profiles
    void ensureProfile(const QString &userId);
    QJsonObject profile(const QString &userId) const;
    QJsonObject setSelfInfo(const QString &userId, const std::optional<QString> &nickName,
                            const std::optional<QString> &faceUrl);

    // Messages. `target` is {"receiver": id} or {"groupID": id}; `elem` holds elemType and textElem
    // or customElem. A repeated clientMsgID of the same sender returns the stored message.
    QJsonObject send(const QString &sender, const QJsonObject &target, const QJsonObject &elem,
                     const QString &clientMsgId, const QString &cloudCustomData);
    QJsonArray history(const QString &userId, const QString &conversationId, std::optional<qint64> fromSeq,
                       int count, bool older) const;
    // Messages the user has not seen: after `known` (conversation id → last seq) or, for
    // conversations the client does not know, after the user's read position. Oldest first.
    QJsonArray missed(const QString &userId, const QHash<QString, qint64> &known) const;
    void revoke(const QString &userId, const QString &msgId);
    void react(const QString &userId, const QString &msgId, const QString &reactionId, bool add);
    QJsonArray receipts(const QString &userId, const QStringList &msgIds) const;

    // Conversations
    QJsonObject conversationList(const QString &userId, int offset, int count) const;
    QJsonObject conversation(const QString &userId, const QString &conversationId) const;
    int totalUnread(const QString &userId) const;
    void markRead(const QString &userId, const QString &conversationId);
    void setDraft(const QString &userId, const QString &conversationId, const QString &text);
    void pin(const QString &userId, const QString &conversationId, bool pinned);
    void clearHistory(const QString &userId, const QString &conversationId);
    void deleteConversation(const QString &userId, const QString &conversationId);

    // Friends
    QJsonArray friends(const QString &userId) const;
    QJsonObject friendApplications(const QString &userId) const;
    void addFriend(const QString &userId, const QString &target, const QString &wording);
    // Requests of several users that arrive together: the target hears of them in one event.
    void addFriendRequests(const QStringList &userIds, const QString &target, const QString &wording);
    void acceptFriend(const QString &userId, const QString &from);
    void refuseFriend(const QString &userId, const QString &from);
    void setFriendApplicationsRead(const QString &userId);
    void deleteFriends(const QString &userId, const QStringList &friendIds);

    // Groups
    void createGroup(const QString &groupId, const QString &name, const QString &owner,
                     const QStringList &members);
    QJsonArray joinedGroups(const QString &userId) const;
    QJsonObject groupMembers(const QString &userId, const QString &groupId, int offset, int count) const;
    QJsonArray groupApplications(const QString &userId) const;
    void addGroupApplication(const QString &from, const QString &groupId, const QString &wording);

    // Fills a group with `count` text messages from `sender` in one transaction (history benchmarks).
    void fill(const QString &groupId, const QString &sender, int count);
    QJsonObject dump() const;

private:
    // false: the caller tells the target once for a whole batch.
    void addFriendRequest(const QString &userId, const QString &target, const QString &wording,
                          bool notifyTarget);
    struct Member {
        qint64 readSeq = 0;
        qint64 clearSeq = 0;
        bool pinned = false;
        bool hidden = false;
        QString draft;
        qint64 draftMs = 0;
        qint64 seenSeq() const { return qMax(readSeq, clearSeq); }
    };
    struct Conversation {
        qint64 id = 0;
        int type = 1; // 1 one-to-one, 2 group
        QString groupId;
        QString userA, userB;
        qint64 lastSeq = 0;
        qint64 lastMs = 0;
        QHash<QString, Member> members;
    };
    struct Profile {
        QString nickName;
        QString faceUrl;
    };
    struct Group {
        QString name;
        QString type;
        QString faceUrl;
        QString owner;
    };

    Conversation *find(const QString &userId, const QString &conversationId);
    const Conversation *find(const QString &userId, const QString &conversationId) const;
    Conversation &require(const QString &userId, const QString &conversationId);
    Conversation &c2c(const QString &a, const QString &b);
    Conversation &addConversation(int type, const QString &key, const QString &groupId, const QString &userA,
                                  const QString &userB);
    void addMember(Conversation &conversation, const QString &userId);
    void saveMember(const Conversation &conversation, const QString &userId);
    QString conversationIdFor(const Conversation &conversation, const QString &userId) const;
    // The members of the conversation's record as `userId` sees it, into an open object;
    // `lastMessage` is the serialised message or empty (null).
    void writeConversation(JsonWriter &out, const Conversation &conversation, const QString &userId,
                           QByteArrayView lastMessage) const;
    // The record with its last message, for replies.
    QJsonObject conversationJson(const Conversation &conversation, const QString &userId) const;
    // The event `name` with the record and the user's total unread count.
    QByteArray conversationEvent(QLatin1StringView name, const Conversation &conversation,
                                 const QString &userId, QByteArrayView lastMessage) const;
    QJsonObject lastMessageOf(const Conversation &conversation, const QString &userId) const;
    QByteArray lastMessageBytes(const Conversation &conversation, const QString &userId) const;
    QJsonObject messageAt(qint64 conversationId, qint64 seq) const;
    std::pair<Conversation *, qint64> locate(const QString &userId, const QString &msgId);
    int unread(const Conversation &conversation, const QString &userId) const;
    void notifyConversation(const Conversation &conversation, const QString &userId);
    void notifyFriendApplications(const QString &userId);
    void event(const QString &userId, const QString &name, const QJsonValue &data) const;
    bool isKnownUser(const QString &userId) const;
    QString absoluteUrl(const QString &url) const;

    QSqlDatabase m_db;
    PreparedStatements m_statements;
    const SandboxClock &m_clock;
    QString m_baseUrl;
    Deliver m_deliver;
    QHash<qint64, Conversation> m_conversations;
    QHash<QString, qint64> m_byKey;
    QHash<QString, QSet<qint64>> m_ofUser;
    QHash<QString, Profile> m_profiles;
    QHash<QString, Group> m_groups;
    qint64 m_nextConversationId = 1;
};

// The SQL that creates the tables above, as the module's migrations.
QList<QStringList> chatMigrations();
