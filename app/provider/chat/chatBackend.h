#pragma once

#include "im/imTypes.h"
#include "models/order/simpleOrderInfoData.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// What the chat pages need of the outside world: the chat service (history, sending, revoke,
// reactions, drafts, receipts, groups), the order an order group belongs to, the signed-in user,
// and the ways to tell the user something or go elsewhere. The running client hands the pages
// AppChatBackend; tests hand them fakes. The signals are the chat service's events.
class ChatBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ChatBackend() override = default;

    // The chat user id of the signed-in user ("txim" + id); empty while nobody is logged in.
    virtual QString selfID() const = 0;
    // The backend id of the signed-in user (0 for nobody).
    virtual qint64 signedInUserId() const = 0;

    // `count` messages older than `before` (the newest ones without it), newest first.
    virtual QCoro::Task<im::ImResult<QList<im::ImMessage>>> history(QString conversationID, int count,
                                                                    std::optional<im::ImMessage> before) = 0;
    virtual im::ImResult<im::ImMessage> createText(const QString &text) const = 0;
    virtual im::ImResult<im::ImMessage> createCustom(const QString &data, const QString &desc,
                                                     const QString &extension) const = 0;
    // A picture or a file on disk as a message; its bytes are uploaded when it is sent.
    virtual im::ImResult<im::ImMessage> createImage(const QString &localPath) const = 0;
    virtual im::ImResult<im::ImMessage> createFile(const QString &localPath) const = 0;
    virtual im::ImResult<im::ImMessage> createLocation(const im::ImLocationElem &place) const = 0;
    // The user's latest conversations, the targets a message can be forwarded to.
    virtual QCoro::Task<im::ImResult<QList<im::ImConversation>>> recentConversations() = 0;
    // To `receiver` or to `groupID`. Sending a message again keeps its id, so the service stores it
    // once however often it is sent.
    virtual QCoro::Task<im::ImResult<im::ImMessage>> send(im::ImMessage message, QString receiver,
                                                          QString groupID) = 0;
    virtual QCoro::Task<im::ImResult<void>> revoke(QString msgID) = 0;
    virtual QCoro::Task<im::ImResult<void>> addReaction(QString msgID, QString reactionID) = 0;
    virtual QCoro::Task<im::ImResult<void>> removeReaction(QString msgID, QString reactionID) = 0;
    virtual QCoro::Task<im::ImResult<QList<im::ImMessageReceipt>>> readReceipts(QStringList msgIDs) = 0;
    virtual QCoro::Task<im::ImResult<void>> markRead(QString conversationID) = 0;
    virtual QCoro::Task<im::ImResult<void>> setDraft(QString conversationID, QString text) = 0;
    virtual QCoro::Task<im::ImResult<im::ImConversation>> conversation(QString conversationID) = 0;
    virtual QCoro::Task<im::ImResult<QList<im::ImGroupApplication>>> groupApplications() = 0;
    // Accepts (`accept`) or refuses the pending request of `fromUser` to join `groupID`.
    virtual QCoro::Task<im::ImResult<void>> handleGroupApplication(QString groupID, QString fromUser,
                                                                   bool accept) = 0;
    // The profiles (nickname, avatar) of users, in no particular order; unknown users are left out.
    virtual QCoro::Task<im::ImResult<QList<im::ImUserFullInfo>>> usersInfo(QStringList userIDs) = 0;
    // Shown names of a group's members by user id; nothing when the members cannot be read.
    virtual QCoro::Task<std::optional<QHash<QString, QString>>> memberNames(QString groupID) = 0;

    virtual QCoro::Task<im::ImResult<QList<im::ImFriendInfo>>> friends() = 0;
    virtual QCoro::Task<im::ImResult<QList<im::ImGroupInfo>>> joinedGroups() = 0;

    // The save dialog for a received file, proposing `fileName`; nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(QString fileName) = 0;
    // The file at `url` (an address the chat service gave) into `savePath`; false, and `savePath`
    // as it was, when it cannot be had whole.
    virtual QCoro::Task<bool> download(QUrl url, QString savePath) = 0;

    // The order of an order group; nothing without a usable reply.
    virtual QCoro::Task<std::optional<SimpleOrderInfoData>> simpleOrderInfo(qint64 orderId) = 0;
    // The shared unread counter, asked again.
    virtual QCoro::Task<void> refreshUnreadCount() = 0;

    virtual void openOrderWorkspace(bool isBuyer, qint64 orderId) = 0;
    // The chat page of `conversation`, the group list, the customer-service chat.
    virtual void openChat(const im::ImConversation &conversation) = 0;
    virtual void openGroupList() = 0;
    virtual void openCustomerServiceChat() = 0;
    virtual void showToast(const QString &text) = 0;
    virtual void showErrorToast(const QString &text) = 0;

signals:
    void messageReceived(const im::ImMessage &message);
    // The bytes of an own picture or file being sent: `sent` of `total` are out.
    void sendProgress(const QString &msgID, qint64 sent, qint64 total);
    void messageRevoked(const QString &conversationID, const QString &msgID);
    void reactionsChanged(const QString &conversationID, const QString &msgID,
                          const QList<im::ImReaction> &reactions);
    void readReceiptReceived(const im::ImReadReceipt &receipt);
    void groupApplicationsChanged(const QString &groupID);
    // After a reconnection: what was missed has been delivered.
    void resynced();
    void friendsChanged();
};
