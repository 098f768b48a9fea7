/*
 * Tests set the public fields to choose answers and read the recorded lists and counters
 * afterwards. A message from one of the create calls has a local id; send() uploads its bytes
 * where needed, gives it the next sequence number and appends it to `stored`, which history()
 * serves in pages. Calls are recorded before any wait, so a test sees a request that is still
 * unanswered. Methods that sleep read their switches after waking, so an answer can still be
 * changed while a call is pending.
 */
#pragma once

#include "answerCopy.h"
#include "provider/chat/chatBackend.h"

#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QTimer>

#include <functional>

// A chat service in memory for the chat pages' states: one conversation's history by sequence,
// sends that succeed or fail as told, and a record of every call.
class FakeChatBackend : public ChatBackend {
public:
    QString self = QStringLiteral("txim10001");
    qint64 userId = 10001;
    // history() walks this list backwards and send() adds one to the last entry's sequence, so
    // messages a test appends have to keep the order.
    QList<im::ImMessage> stored; // ascending sequence
    int historyCalls = 0;
    QList<int> historyCounts;
    bool failSends = false;
    QStringList sentIds;
    QStringList sentTo;
    QList<im::ImConversation> recent;
    // Counts down: with 2, the next two reaction calls time out and the third succeeds. Adding and
    // removing share the count.
    int reactionFailuresLeft = 0;
    int reactionCalls = 0;
    QStringList toasts;
    QStringList errorToasts;
    QList<std::pair<QString, QString>> drafts;
    // The same answer for whatever order id is asked; the ids go to `orderRequests`.
    std::optional<SimpleOrderInfoData> order;
    QList<qint64> orderRequests;
    QList<std::pair<bool, qint64>> workspaces;
    QList<im::ImGroupApplication> applications;
    // Attempts, not successes: an entry is added before the answer is decided, so refused ones are
    // here too.
    QList<std::pair<QString, bool>> handled;
    int refuseHandling = 0;
    // While empty, conversation() answers with an error for whatever id it gets.
    std::optional<im::ImConversation> lookedUp;
    int unreadRefreshes = 0;
    QList<im::ImFriendInfo> friendList;
    QList<im::ImGroupInfo> groupList;
    QList<im::ImConversation> openedChats;
    int groupListOpened = 0;
    int customerServiceOpened = 0;
    // Decides the receipts of messages that have no entry in `groupReads`.
    bool peerRead = false;
    QHash<QString, LinkPreviewData> previews; // by link; a link not here has no preview
    QStringList previewRequests;
    bool holdPreviews = false;       // previews wait while it is set
    QHash<QString, QString> members; // a group's members: user id → shown name
    bool mayMentionEveryone = false;
    // Group messages by id: how many members read them and how many not.
    QHash<QString, std::pair<int, int>> groupReads;
    QList<QStringList> receiptRequests;
    // Profiles by user id (answered in reverse order, as a service may), and the lookups made.
    QHash<QString, im::ImUserFullInfo> profiles;
    QList<QStringList> profileRequests;
    bool failProfiles = false;
    // Pictures and files: an upload that fails as told, the save dialog's answer, the downloads.
    bool failUploads = false;
    bool holdUploads = false; // uploads stay half done while set
    int uploads = 0;
    std::optional<QString> saveAnswer;
    QStringList saveProposals;
    QList<std::pair<QUrl, QString>> downloads;
    bool downloadSucceeds = true;

    QString selfID() const override { return self; }
    qint64 signedInUserId() const override { return userId; }

    // Only builds the message; the caller puts it in `stored`. `isSelf` is fixed here by comparing
    // the sender with `self`, so a test that changes `self` does so first.
    im::ImMessage storedMessage(qint64 seq, const QString &sender, const QString &text) {
        im::ImMessage message;
        message.msgID = QStringLiteral("s%1").arg(seq);
        message.seq = seq;
        message.timestamp = 1'700'000'000 + seq;
        message.status = im::ImMessageStatus::sent;
        message.sender = sender;
        message.isSelf = sender == self;
        message.text = text;
        message.conversationID = QStringLiteral("c2c_txim2");
        message.userID = QStringLiteral("txim2");
        return message;
    }
    // fill(3) gives m1 from `self`, m2 from txim2 and m3 from `self`. Numbering starts at 1 on
    // every call, so it expects an empty `stored`: otherwise ids repeat and the ascending order is
    // lost.
    void fill(int count) {
        for (int seq = 1; seq <= count; ++seq)
            stored.append(
                storedMessage(seq, seq % 2 ? self : QStringLiteral("txim2"), QStringLiteral("m%1").arg(seq)));
    }

    // Pages run from newest to oldest and leave out `before` itself. With sequences 1 to 5 and a
    // count of 2, the first page is 5, 4; passing message 4 as `before` then gives 3, 2. Once
    // nothing older is left the page is empty and the code still 0.
    QCoro::Task<im::ImResult<QList<im::ImMessage>>> history(QString, int count,
                                                            std::optional<im::ImMessage> before) override {
        ++historyCalls;
        historyCounts.append(count);
        // Gives the event loop a turn, so the caller can be seen loading before the page arrives.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        QList<im::ImMessage> page;
        for (auto it = stored.crbegin(); it != stored.crend() && page.size() < count; ++it) {
            if (!before || it->seq < before->seq)
                page.append(*it);
        }
        co_return im::ImResult<QList<im::ImMessage>>{0, {}, page};
    }
    im::ImResult<im::ImMessage> createText(const QString &text) const override {
        im::ImMessage message;
        message.msgID = QStringLiteral("local%1").arg(++m_created);
        message.text = text;
        return {0, {}, message};
    }
    im::ImResult<im::ImMessage> createCustom(const QString &data, const QString &desc,
                                             const QString &extension) const override {
        im::ImMessage message;
        message.msgID = QStringLiteral("local%1").arg(++m_created);
        message.elemType = im::ImElemType::custom;
        message.customData = data;
        message.customDesc = desc;
        message.customExtension = extension;
        return {0, {}, message};
    }
    im::ImResult<im::ImMessage> createFace(int index, const QString &name) const override {
        im::ImMessage message;
        message.msgID = QStringLiteral("local%1").arg(++m_created);
        message.elemType = im::ImElemType::face;
        message.faceElem = {index, name};
        return {0, {}, message};
    }
    // The path is only split for its name and the disk is not read, so a picture that does not
    // exist still gives a message.
    im::ImResult<im::ImMessage> createImage(const QString &localPath) const override {
        im::ImMessage message;
        message.msgID = QStringLiteral("local%1").arg(++m_created);
        message.elemType = im::ImElemType::image;
        message.imageElem.localPath = localPath;
        message.imageElem.fileName = QFileInfo(localPath).fileName();
        return {0, {}, message};
    }
    // The size is read from disk now and stays as it is if the file changes later; a missing file
    // gives 0.
    im::ImResult<im::ImMessage> createFile(const QString &localPath) const override {
        im::ImMessage message;
        message.msgID = QStringLiteral("local%1").arg(++m_created);
        message.elemType = im::ImElemType::file;
        message.fileElem.localPath = localPath;
        message.fileElem.fileName = QFileInfo(localPath).fileName();
        message.fileElem.fileSize = QFileInfo(localPath).size();
        return {0, {}, message};
    }
    im::ImResult<im::ImMessage> createLocation(const im::ImLocationElem &place) const override {
        im::ImMessage message;
        message.msgID = QStringLiteral("local%1").arg(++m_created);
        message.elemType = im::ImElemType::location;
        message.locationElem = place;
        return {0, {}, message};
    }
    QCoro::Task<im::ImResult<QList<im::ImConversation>>> recentConversations() override {
        co_return im::ImResult<QList<im::ImConversation>>{0, {}, recent};
    }
    // Runs upload, delivery and storing in turn. A failed result carries the message as far as it
    // got, so a retry has to pass that returned message on, not the first one, to keep the
    // `fileID` it gained.
    QCoro::Task<im::ImResult<im::ImMessage>> send(im::ImMessage message, QString receiver,
                                                  QString group) override {
        // One entry per attempt: a message that fails and is sent again appears twice.
        sentIds.append(message.msgID);
        sentTo.append(receiver.isEmpty() ? group : receiver);
        // Like the SDK: the bytes go first, once; a failed send keeps the upload it made.
        QString &fileID =
            message.elemType == im::ImElemType::image ? message.imageElem.fileID : message.fileElem.fileID;
        // For every kind but an image, `fileID` above refers to the file element, so this check
        // keeps a text or a face from being treated as an upload.
        const bool carriesBytes =
            message.elemType == im::ImElemType::image || message.elemType == im::ImElemType::file;
        if (carriesBytes && fileID.isEmpty()) {
            // Failed uploads count too; a retry that already has its `fileID` does not.
            ++uploads;
            // Emitted before the first wait, so before the caller gets its task back; a listener
            // has to be connected before send() is called.
            Q_EMIT sendProgress(message.msgID, 50, 100);
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            // Polls the switch, so clearing `holdUploads` lets the upload go on within about 5 ms
            // of the event loop.
            while (holdUploads)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // Read after the hold, so a test can decide the outcome while the upload is half done.
            // `fileID` is still empty in the failed message, and sending that again uploads again.
            if (failUploads) {
                message.status = im::ImMessageStatus::failed;
                co_return im::ImResult<im::ImMessage>{im::ImCode::uploadFailed, QStringLiteral("上传失败"),
                                                      message};
            }
            // Derived from the message id: local3 gets f-local3.
            fileID = QStringLiteral("f-") + message.msgID;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // The failed message is returned but not stored, so it does not turn up in history() and
        // uses no sequence number.
        if (failSends) {
            message.status = im::ImMessageStatus::failed;
            co_return im::ImResult<im::ImMessage>{im::ImCode::networkError, QStringLiteral("网络不可用"),
                                                  message};
        }
        // The service keeps one message per id however often it is sent.
        for (const im::ImMessage &existing : std::as_const(stored)) {
            // The caller gets the stored message with its first sequence number, and the history
            // does not grow.
            if (existing.msgID == message.msgID)
                co_return im::ImResult<im::ImMessage>{0, {}, existing};
        }
        // After a last sequence of 40 the message gets 41. The number is taken after the waits, so
        // two sends under way at once are numbered in the order they finish. Time, sender and
        // conversation stay as the caller set them.
        message.seq = stored.isEmpty() ? 1 : stored.last().seq + 1;
        message.status = im::ImMessageStatus::sent;
        stored.append(message);
        co_return im::ImResult<im::ImMessage>{0, {}, message};
    }
    QCoro::Task<im::ImResult<void>> revoke(QString) override { co_return im::ImResult<void>{}; }
    QCoro::Task<im::ImResult<void>> addReaction(QString, QString) override { co_return reactionAnswer(); }
    QCoro::Task<im::ImResult<void>> removeReaction(QString, QString) override { co_return reactionAnswer(); }
    // Gives one receipt per id, in the order asked.
    QCoro::Task<im::ImResult<QList<im::ImMessageReceipt>>> readReceipts(QStringList ids) override {
        receiptRequests.append(ids);
        QList<im::ImMessageReceipt> receipts;
        for (const QString &id : ids) {
            // An entry in `groupReads` makes the id a group message with its two counts. Any other
            // id is answered as one-to-one: 1 read and 0 unread when `peerRead` is set, otherwise
            // 0 and 1.
            if (const auto counts = groupReads.constFind(id); counts != groupReads.cend())
                receipts.append({id, QStringLiteral("group_g1"), counts->first, counts->second, false});
            else
                receipts.append(
                    {id, QStringLiteral("c2c_txim2"), peerRead ? 1 : 0, peerRead ? 0 : 1, peerRead});
        }
        co_return im::ImResult<QList<im::ImMessageReceipt>>{0, {}, receipts};
    }
    QCoro::Task<im::ImResult<void>> markRead(QString) override { co_return im::ImResult<void>{}; }
    // Every call is kept, empty texts included, so the latest draft of a conversation is its last
    // entry.
    QCoro::Task<im::ImResult<void>> setDraft(QString id, QString text) override {
        drafts.append({id, text});
        co_return im::ImResult<void>{};
    }
    QCoro::Task<im::ImResult<im::ImConversation>> conversation(QString) override {
        if (!lookedUp)
            co_return im::ImResult<im::ImConversation>{20001, QStringLiteral("会话不存在"), {}};
        co_return im::ImResult<im::ImConversation>{0, {}, *lookedUp};
    }
    QCoro::Task<im::ImResult<QList<im::ImGroupApplication>>> groupApplications() override {
        co_return im::ImResult<QList<im::ImGroupApplication>>{0, {}, applications};
    }
    // Handled requests stay listed with their status (1 accepted, 2 refused), as the service keeps
    // them; `refuseHandling` answers every request with that refusal instead.
    QCoro::Task<im::ImResult<void>> handleGroupApplication(QString groupID, QString fromUser,
                                                           bool accept) override {
        handled.append({fromUser, accept});
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (refuseHandling)
            co_return im::ImResult<void>{refuseHandling, QStringLiteral("无权处理该申请")};
        // By reference, so the new status stays in `applications` and the next groupApplications()
        // shows it.
        for (im::ImGroupApplication &application : applications) {
            // Only a request still open (status 0) matches; handling the same one twice therefore
            // ends in the error below.
            if (application.groupID == groupID && application.fromUser == fromUser &&
                application.handleStatus == 0) {
                application.handleStatus = accept ? 1 : 2;
                co_return im::ImResult<void>{};
            }
        }
        co_return im::ImResult<void>{30001, QStringLiteral("申请不存在")};
    }
    // Unknown ids are left out without an error. Asking for a, b, c when only a and c have
    // profiles gives c, a, so callers have to match by id and not by position.
    QCoro::Task<im::ImResult<QList<im::ImUserFullInfo>>> usersInfo(QStringList ids) override {
        profileRequests.append(ids);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (failProfiles)
            co_return im::ImResult<QList<im::ImUserFullInfo>>{
                im::ImCode::networkError, QStringLiteral("网络不可用"), {}};
        QList<im::ImUserFullInfo> found;
        for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
            if (profiles.contains(*it))
                found.append(profiles.value(*it));
        }
        co_return im::ImResult<QList<im::ImUserFullInfo>>{0, {}, found};
    }
    // Answers with a map in every case; with no members set it is empty, not absent.
    QCoro::Task<std::optional<QHash<QString, QString>>> memberNames(QString) override {
        co_return answerCopy(members);
    }
    QCoro::Task<bool> canMentionEveryone(QString) override { co_return answerCopy(mayMentionEveryone); }
    QCoro::Task<std::optional<LinkPreviewData>> linkPreview(QString link) override {
        previewRequests.append(link);
        // The check comes after the sleep, so even a preview that is not held arrives late, and a
        // held one is looked at again every millisecond.
        do
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        while (holdPreviews);
        // Looked up after the wait: a preview added while requests are held is still found, and no
        // wait comes between finding the entry and copying it.
        if (const auto found = previews.constFind(link); found != previews.cend())
            co_return *found;
        co_return std::nullopt;
    }
    QCoro::Task<im::ImResult<QList<im::ImFriendInfo>>> friends() override {
        co_return im::ImResult<QList<im::ImFriendInfo>>{0, {}, friendList};
    }
    QCoro::Task<im::ImResult<QList<im::ImGroupInfo>>> joinedGroups() override {
        co_return im::ImResult<QList<im::ImGroupInfo>>{0, {}, groupList};
    }
    void openChat(const im::ImConversation &conversation) override { openedChats.append(conversation); }
    void openGroupList() override { ++groupListOpened; }
    void openCustomerServiceChat() override { ++customerServiceOpened; }
    QCoro::Task<std::optional<SimpleOrderInfoData>> simpleOrderInfo(qint64 orderId) override {
        orderRequests.append(orderId);
        co_return answerCopy(order);
    }
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString fileName) override {
        saveProposals.append(fileName);
        co_return answerCopy(saveAnswer);
    }
    // Records the request and answers as told; no file is written to `savePath`.
    QCoro::Task<bool> download(QUrl url, QString savePath) override {
        downloads.append({url, savePath});
        co_return answerCopy(downloadSucceeds);
    }
    QCoro::Task<void> refreshUnreadCount() override {
        ++unreadRefreshes;
        // Makes the body a coroutine; without it the function would have to return a task itself.
        co_return;
    }
    void openOrderWorkspace(bool isBuyer, qint64 orderId) override { workspaces.append({isBuyer, orderId}); }
    void showToast(const QString &text) override { toasts.append(text); }
    void showErrorToast(const QString &text) override { errorToasts.append(text); }

private:
    // Counts every attempt, failed ones included. After 2 failures and 1 success `reactionCalls`
    // is 3.
    im::ImResult<void> reactionAnswer() {
        ++reactionCalls;
        if (reactionFailuresLeft > 0) {
            --reactionFailuresLeft;
            return {im::ImCode::timeout, QStringLiteral("超时")};
        }
        return {};
    }
    // Mutable because the create calls are const. All kinds of message share it, so local ids do
    // not repeat within one fake, which send() relies on when it looks for a message already
    // stored.
    mutable int m_created = 0;
};
