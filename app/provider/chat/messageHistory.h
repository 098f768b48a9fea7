#pragma once

#include "chatkit/core/messageListModel.h"
#include "im/imTypes.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>

#include <optional>

class ChatBackend;

// The history of one open conversation: the loaded messages (a chatkit::MessageListModel the list
// paints), paging older messages in, the jumps to a quoted message, sending with the failed state
// and the resend, revoking, reactions and read status. Everything the list decides lives here, so
// that it is tested without a window.
class MessageHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int firstPageSize = 20;
    static constexpr int olderPageSize = 40;
    // An own text message revoked less than this many seconds ago offers "重新编辑".
    static constexpr qint64 reEditWindowSeconds = 120;
    static constexpr int reactionAttempts = 5;
    static constexpr int reactionAttemptDelayMs = 50;

    // `backend` must outlive the history. `showReadStatus`: one-to-one rows say "已读"/"未读".
    MessageHistory(ChatBackend &backend, im::ImConversation conversation, bool showReadStatus,
                   QObject *parent = nullptr);

    chatkit::MessageListModel &model() { return m_model; }
    const chatkit::MessageListModel &model() const { return m_model; }
    const im::ImConversation &conversation() const { return m_conversation; }
    bool isGroup() const { return m_conversation.type == im::ImConversationType::group; }
    bool hasOlder() const { return m_hasOlder; }
    bool isLoading() const { return m_loading; }

    // The newest page. False when the service refused (the list stays empty).
    QCoro::Task<bool> open();
    // The next older page, when there is one and no load runs. False when nothing was loaded.
    QCoro::Task<bool> loadOlder(int count = olderPageSize);

    // The loaded message to centre for a jump: by sequence number (reply quotes) or by the
    // message itself (its time and id). Older pages are loaded while the target is older than
    // everything loaded. When it cannot be found, "无法定位到原消息" is told and nothing answered.
    QCoro::Task<std::optional<QString>> locateSeq(qint64 seq);
    QCoro::Task<std::optional<QString>> locateMessage(qint64 timestamp, QString msgID);

    // Puts the message in the list at once and sends it; a send that fails stays in the list,
    // failed, and `resend` sends it again under the same id.
    QCoro::Task<bool> sendText(QString text);
    // Files dropped onto the page, one message each in their order: pictures (known by their
    // content, whatever their names say) as picture messages, everything else as file messages.
    // What cannot go (no file, empty, over the service's limits) is refused with a toast before
    // anything is uploaded; the others go on. False when any was refused or failed.
    QCoro::Task<bool> sendFiles(QStringList paths);
    QCoro::Task<bool> resend(QString msgID);
    // The share of an own picture or file uploaded so far, in percent, while it is being sent.
    std::optional<int> uploadProgress(const QString &msgID) const;
    // The longer side of the copy of a dropped picture shown while it is sent (twice the list's).
    static constexpr int previewSide = 396;
    // A small copy of an own picture as it was dropped, until the service's copies show; null
    // for anything else.
    QImage previewOf(const QString &msgID) const { return m_previews.value(msgID); }
    // A received file saved where the user chooses ("文件已保存"); false when cancelled or failed.
    QCoro::Task<bool> saveFile(QString msgID);
    QCoro::Task<bool> revoke(QString msgID);
    // A copy of the message (text, custom or place) sent to each of `targets`; false when any
    // failed (after the error toast "发送消息失败"). Pictures and files are not forwarded: the
    // service lets only their uploader send an upload.
    static bool isForwardable(const im::ImMessage &message);
    QCoro::Task<bool> forward(QString msgID, QList<im::ImConversation> targets);
    // Adds `reactionID` of the user to the message, or takes it away when it is there. Each
    // attempt waits 50 ms first; up to five attempts until one is answered with code 0.
    QCoro::Task<bool> toggleReaction(QString msgID, QString reactionID);

    // What a revoked row says; `offersReEdit` for an own text message revoked less than 120 s ago
    // (now in whole seconds, rounded up).
    struct RevokedNotice {
        QString text;
        bool offersReEdit = false;
    };
    RevokedNotice revokedNotice(const im::ImMessage &message) const;
    // "已读", "未读" or nothing for a row; in a group with read receipts "N人已读", "全部已读" or
    // "未读" once the service has counted the message's readers.
    QString readStatus(const im::ImMessage &message) const;
    // Read receipts in this group: read status on and a group of the types work, meeting or public.
    bool showsGroupReceipts() const;
    // Shown names of a group's members (for call tips and the @-member panel); nothing until read.
    const std::optional<QHash<QString, QString>> &memberNames() const { return m_memberNames; }

    // The text of a message that "重新编辑" puts back into the input field.
    QString reEditText(const QString &msgID) const;

signals:
    // Typing notices of a customer-service peer, and any other message that clears them.
    void peerTyping(bool typing);
    // A message of someone else arrived while the conversation is open.
    void messageArrived(const QString &msgID);
    void memberNamesChanged();
    void uploadProgressChanged(const QString &msgID);

private:
    QCoro::Task<bool> loadPage(int count);
    // Older pages of 40 while the oldest loaded message is older than the target; false when the
    // history ends (or a page fails) first.
    QCoro::Task<bool> loadOlderWhile(std::function<bool(const im::ImMessage &)> olderThanTarget);
    void receive(const im::ImMessage &message);
    // Shows a message the user just made in the list, as sending.
    void showOwn(im::ImMessage &message);
    // How a dropped file goes: as a picture (of that size, with a small copy to show while it is
    // sent) or a file, or why it cannot. Reads the file: run off the UI thread.
    struct DroppedFile {
        std::optional<QString> refusal;
        bool picture = false;
        QSize pictureSize;
        QImage preview;
    };
    static DroppedFile examine(const QString &path);
    void changeMessage(const QString &msgID, const std::function<void(im::ImMessage &)> &change);
    QCoro::Task<void> fetchPeerRead();
    // The readers of own sent messages (of the loaded ones with `filter`), counted again.
    QCoro::Task<void> fetchGroupReceipts(std::function<bool(const im::ImMessage &)> filter);
    QCoro::Task<void> fetchMemberNames();
    void markRead();
    // Refreshes a revoked own text message's row when its re-edit window closes.
    void scheduleReEditEnd(const im::ImMessage &message);
    std::optional<QString> giveUp();

    ChatBackend &m_backend;
    im::ImConversation m_conversation;
    const bool m_showReadStatus;
    chatkit::MessageListModel m_model;
    bool m_hasOlder = true;
    bool m_loading = false;
    // Texts of own messages revoked in this run, for "重新编辑".
    QHash<QString, QString> m_revokedTexts;
    // The peer read everything up to here (one-to-one).
    qint64 m_peerReadSeq = 0;
    // Own group messages: how many members read them and how many not yet.
    QHash<QString, std::pair<int, int>> m_groupReceipts;
    std::optional<QHash<QString, QString>> m_memberNames;
    quint64 m_generation = 0;
    QHash<QString, int> m_uploadProgress;
    QHash<QString, QImage> m_previews;
};
