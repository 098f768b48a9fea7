#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class ChatConversations;
class ChatFiles;
class ChatGroups;
class ChatState;
struct ChatConversation;

// Messages: sending (with the per-recipient frames), history, what a returning client missed,
// revokes, reactions and read receipts.
class ChatMessages {
public:
    ChatMessages(ChatState &state, const ChatConversations &conversations, ChatGroups &groups,
                 const ChatFiles &files)
        : m_state(state)
        , m_conversations(conversations)
        , m_groups(groups)
        , m_files(files) {}

    // `target` is {"receiver": id} or {"groupID": id}; `elem` holds elemType and textElem (1),
    // customElem (2), imageElem (3) or fileElem (6) with the fileID of the sender's upload, or
    // locationElem (7) or faceElem (8). A repeated clientMsgID of the same sender returns the stored
    // message. `atUserList` names the group members the message mentions ("__kImSDK_MesssageAtALL__"
    // for everybody, which only the owner and admins may).
    QJsonObject send(const QString &sender, const QJsonObject &target, const QJsonObject &elem,
                     const QString &clientMsgId, const QString &cloudCustomData,
                     const QJsonArray &atUserList = {});
    // A custom message from `sender` to one user that is delivered to them if they are online and
    // never stored (typing notices): no sequence, no unread count, not in the history.
    void sendOnline(const QString &sender, const QString &receiver, const QString &customData);
    QJsonArray history(const QString &userId, const QString &conversationId, std::optional<qint64> fromSeq,
                       int count, bool older) const;
    // Messages the user has not seen: after `known` (conversation id → last seq) or, for
    // conversations the client does not know, after the user's read position. Oldest first.
    QJsonArray missed(const QString &userId, const QHash<QString, qint64> &known) const;
    void revoke(const QString &userId, const QString &msgId);
    void react(const QString &userId, const QString &msgId, const QString &reactionId, bool add);
    QJsonArray receipts(const QString &userId, const QStringList &msgIds) const;

    // Fills a group with `count` text messages from `sender` in one transaction (history benchmarks).
    void fill(const QString &groupId, const QString &sender, int count);

private:
    std::pair<ChatConversation *, qint64> locate(const QString &userId, const QString &msgId);
    // The members a group message may mention, checked: each one in the group, everybody only
    // from the owner or an admin.
    QStringList mentionsOf(const ChatConversation &conversation, const QString &sender,
                           const QJsonArray &atUserList) const;

    ChatState &m_state;
    const ChatConversations &m_conversations;
    ChatGroups &m_groups;
    const ChatFiles &m_files;
};
