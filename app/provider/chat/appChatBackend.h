/*
 * Declares the ChatBackend implementation that works on the real SDK and app services. It keeps no
 * chat state of its own, just references to the SDK and the event sink, so answers reflect what
 * those hold at the time of the call. Pages call the overridden methods and listen to the signals
 * inherited from ChatBackend, which the constructor wires to the SDK's managers.
 */
#pragma once

#include "provider/chat/chatBackend.h"

#include <QJsonObject>

// Forward declarations are enough because the class holds references only; the source file
// includes the full types.
class AppEvents;
namespace im {
class ImManager;
}

// The chat pages' backend in the running client: the run's chat SDK, the order read of the
// backend, the shared unread counter, the workspace route and the toasts through AppEvents.
class AppChatBackend : public ChatBackend {
    Q_OBJECT
public:
    // Both must outlive the backend.
    AppChatBackend(im::ImManager &sdk, AppEvents &events, QObject *parent = nullptr);

    QString selfID() const override;
    qint64 signedInUserId() const override;
    QCoro::Task<im::ImResult<QList<im::ImMessage>>> history(QString conversationID, int count,
                                                            std::optional<im::ImMessage> before) override;
    // The create methods build a message locally and can fail before anything is sent, so the
    // result has to be checked before its message is passed to send().
    im::ImResult<im::ImMessage> createText(const QString &text) const override;
    im::ImResult<im::ImMessage> createCustom(const QString &data, const QString &desc,
                                             const QString &extension) const override;
    im::ImResult<im::ImMessage> createImage(const QString &localPath) const override;
    im::ImResult<im::ImMessage> createFile(const QString &localPath) const override;
    im::ImResult<im::ImMessage> createLocation(const im::ImLocationElem &place) const override;
    // Limited to the first 100 conversations the SDK returns.
    QCoro::Task<im::ImResult<QList<im::ImConversation>>> recentConversations() override;
    QCoro::Task<im::ImResult<im::ImMessage>> send(im::ImMessage message, QString receiver,
                                                  QString groupID) override;
    QCoro::Task<im::ImResult<void>> revoke(QString msgID) override;
    QCoro::Task<im::ImResult<void>> addReaction(QString msgID, QString reactionID) override;
    QCoro::Task<im::ImResult<void>> removeReaction(QString msgID, QString reactionID) override;
    QCoro::Task<im::ImResult<QList<im::ImMessageReceipt>>> readReceipts(QStringList msgIDs) override;
    QCoro::Task<im::ImResult<void>> markRead(QString conversationID) override;
    QCoro::Task<im::ImResult<void>> setDraft(QString conversationID, QString text) override;
    QCoro::Task<im::ImResult<im::ImConversation>> conversation(QString conversationID) override;
    QCoro::Task<im::ImResult<QList<im::ImGroupApplication>>> groupApplications() override;
    QCoro::Task<im::ImResult<QList<im::ImUserFullInfo>>> usersInfo(QStringList userIDs) override;
    QCoro::Task<im::ImResult<void>> handleGroupApplication(QString groupID, QString fromUser,
                                                           bool accept) override;
    // Reads up to 1000 members, 50 at a time, so a large group costs several requests per call.
    QCoro::Task<std::optional<QHash<QString, QString>>> memberNames(QString groupID) override;
    QCoro::Task<im::ImResult<QList<im::ImFriendInfo>>> friends() override;
    QCoro::Task<im::ImResult<QList<im::ImGroupInfo>>> joinedGroups() override;
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString fileName) override;
    QCoro::Task<bool> download(QUrl url, QString savePath) override;
    // Comes from the order service and not the chat SDK, hence an optional in place of an SDK
    // result with code and description.
    QCoro::Task<std::optional<SimpleOrderInfoData>> simpleOrderInfo(qint64 orderId) override;
    QCoro::Task<void> refreshUnreadCount() override;
    void openOrderWorkspace(bool isBuyer, qint64 orderId) override;
    void openChat(const im::ImConversation &conversation) override;
    void openGroupList() override;
    void openCustomerServiceChat() override;

    // The route's form of a conversation record.
    static QJsonObject conversationJson(const im::ImConversation &conversation);
    void showToast(const QString &text) override;
    void showErrorToast(const QString &text) override;

private:
    // Held by reference and used by nearly all methods, also in coroutines that resume later, so
    // neither object may go away while a call is pending.
    im::ImManager &m_sdk;
    AppEvents &m_events;
};
