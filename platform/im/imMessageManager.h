#pragma once

#include "imTypes.h"
#include "imUploader.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace im {

class ImManager;

enum class ImHistoryDirection { older, newer };

// Creating and sending messages, the history in pages, revoke, reactions and read receipts. The
// signals are the message listener.
class ImMessageManager : public QObject {
    Q_OBJECT
public:
    explicit ImMessageManager(ImManager &core)
        : m_core(core) {}

    // A message ready to send (status sending, own id); fails only on unusable input.
    ImResult<ImMessage> createTextMessage(const QString &text) const;
    // A group text that mentions `atUserList` (user ids, or ImAt::atAll).
    ImResult<ImMessage> createTextAtMessage(const QString &text, const QStringList &atUserList) const;
    ImResult<ImMessage> createCustomMessage(const QString &data, const QString &desc = {},
                                            const QString &extension = {}) const;
    // A picture or file on disk, uploaded when the message is sent (10 MB and 20 MB at most;
    // larger ones are refused here). `fileName` is what the recipients see (the file's own name
    // when empty).
    ImResult<ImMessage> createImageMessage(const QString &localPath) const;
    ImResult<ImMessage> createFileMessage(const QString &localPath, const QString &fileName = {}) const;
    ImResult<ImMessage> createLocationMessage(const QString &desc, double latitude, double longitude) const;
    // A sticker of package `index` named `data`.
    ImResult<ImMessage> createFaceMessage(int index, const QString &data) const;
    // To one user (`receiver`) or to a group (`groupID`), never both. Sending the same message
    // again after a failure cannot store it twice; a picture or file already uploaded by the failed
    // attempt (the returned message holds its fileID) is not uploaded again.
    // Parameters are taken by value: the coroutine uses them after it first waits.
    QCoro::Task<ImResult<ImMessage>> sendMessage(ImMessage message, QString receiver, QString groupID,
                                                 ImPriority priority = ImPriority::normal);
    // `count` messages before (older) or after (newer) `lastMsg`; without it, the newest ones.
    // Older pages come newest first, newer pages oldest first.
    QCoro::Task<ImResult<QList<ImMessage>>>
    getHistoryMessageList(const QString &conversationID, int count, const std::optional<ImMessage> &lastMsg,
                          ImHistoryDirection direction = ImHistoryDirection::older);
    QCoro::Task<ImResult<void>> revokeMessage(const QString &msgID);
    QCoro::Task<ImResult<void>> addMessageReaction(const QString &msgID, const QString &reactionID);
    QCoro::Task<ImResult<void>> removeMessageReaction(const QString &msgID, const QString &reactionID);
    QCoro::Task<ImResult<QList<ImMessageReceipt>>> getMessageReadReceipts(const QStringList &msgIDList);

signals:
    void recvNewMessage(const im::ImMessage &message);
    // The bytes of a picture or file being sent: `sent` of `total` are out.
    void sendMessageProgress(const QString &msgID, qint64 sent, qint64 total);
    void messageRevoked(const QString &conversationID, const QString &msgID);
    void messageReactionsChanged(const QString &conversationID, const QString &msgID,
                                 const QList<im::ImReaction> &reactions);
    void recvMessageReadReceipts(const im::ImReadReceipt &receipt);

private:
    ImResult<ImMessage> newMessage(ImElemType type) const;
    ImUploader::Progress progressOf(const QString &msgID);
    ImManager &m_core;
};

} // namespace im
