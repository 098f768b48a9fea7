#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

class ChatState;
class JsonWriter;
struct ChatConversation;

// The conversation list and each user's place in a conversation: read positions, drafts, pins,
// cleared and deleted histories, unread counts. Also writes the conversation records that go into
// the message part's frames.
class ChatConversations {
public:
    explicit ChatConversations(ChatState &state)
        : m_state(state) {}

    QJsonObject conversationList(const QString &userId, int offset, int count) const;
    QJsonObject conversation(const QString &userId, const QString &conversationId) const;
    int totalUnread(const QString &userId) const;
    void markRead(const QString &userId, const QString &conversationId);
    void setDraft(const QString &userId, const QString &conversationId, const QString &text);
    void pin(const QString &userId, const QString &conversationId, bool pinned);
    void clearHistory(const QString &userId, const QString &conversationId);
    void deleteConversation(const QString &userId, const QString &conversationId);

    // The members of the conversation's record as `userId` sees it, into an open object;
    // `lastMessage` is the serialised message or empty (null).
    void writeConversation(JsonWriter &out, const ChatConversation &conversation, const QString &userId,
                           QByteArrayView lastMessage) const;
    // The event `name` with the record and the user's total unread count.
    QByteArray conversationEvent(QLatin1StringView name, const ChatConversation &conversation,
                                 const QString &userId, QByteArrayView lastMessage) const;

private:
    // The record with its last message, for replies.
    QJsonObject conversationJson(const ChatConversation &conversation, const QString &userId) const;
    QJsonObject lastMessageOf(const ChatConversation &conversation, const QString &userId) const;
    QByteArray lastMessageBytes(const ChatConversation &conversation, const QString &userId) const;
    void notifyConversation(const ChatConversation &conversation, const QString &userId);

    ChatState &m_state;
};
