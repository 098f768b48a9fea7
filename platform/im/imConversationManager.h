#pragma once

#include "imTypes.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace im {

class ImManager;

// Conversations of the logged-in user: the list in pages, one conversation, unread counts, read
// marking, drafts, pinning, clearing and deleting. The signals are the conversation listener.
class ImConversationManager : public QObject {
    Q_OBJECT
public:
    explicit ImConversationManager(ImManager &core)
        : m_core(core) {}

    // `nextSeq`: "0" for the first page, then the previous page's nextSeq. Pinned first, then by
    // latest activity.
    QCoro::Task<ImResult<ImConversationResult>> getConversationList(const QString &nextSeq, int count);
    QCoro::Task<ImResult<ImConversation>> getConversation(const QString &conversationID);
    QCoro::Task<ImResult<int>> getTotalUnreadMessageCount();
    QCoro::Task<ImResult<void>> cleanConversationUnreadMessages(const QString &conversationID);
    QCoro::Task<ImResult<void>> setConversationDraft(const QString &conversationID, const QString &draftText);
    QCoro::Task<ImResult<void>> pinConversation(const QString &conversationID, bool isPinned);
    QCoro::Task<ImResult<void>> clearHistoryMessage(const QString &conversationID);
    QCoro::Task<ImResult<void>> deleteConversation(const QString &conversationID);

signals:
    void totalUnreadMessageCountChanged(int totalUnreadCount);
    void newConversation(const QList<im::ImConversation> &conversations);
    void conversationChanged(const QList<im::ImConversation> &conversations);
    void conversationDeleted(const QStringList &conversationIDs);
    // After a reconnection has collected what was missed: lists should reload.
    void syncServerFinish();

private:
    QCoro::Task<ImResult<void>> simple(const QString &op, QJsonObject params);
    ImManager &m_core;
};

} // namespace im
