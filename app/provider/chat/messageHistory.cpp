/*
 * Keeps the messages of one conversation in a row model and runs the actions on them, from sending
 * and saving to revoking, forwarding and reacting. Loaded pages, backend signals and the results
 * of own actions all end up in m_model through prependOlder() or upsert(). Read counts, the peer's
 * read position and upload progress are kept beside the model, so a row is written back unchanged
 * when only one of these alters what it says. open() starts afresh and raises m_generation, by
 * which page and group receipt replies to earlier requests are recognised and dropped.
 */
#include "provider/chat/messageHistory.h"

#include "provider/chat/chatBackend.h"
#include "provider/chat/customMessageKinds.h"
#include "utils/clock.h"
#include "utils/taskUtils.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

const QString notFoundNotice = u"无法定位到原消息"_s;

qint64 nowWholeSecondsRoundedUp() {
    const qint64 ms = Clock::instance().nowMs();
    // Rounds up: 10000 ms gives 10 s, 10001 ms gives 11 s.
    return ms / 1000 + (ms % 1000 > 0 ? 1 : 0);
}

QCoro::Task<void> wait(int ms) {
    // The timer lives in the coroutine's frame and so lasts through the suspension.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

} // namespace

// Every connection has this object as its context, so none of the handlers runs after its
// destruction.
MessageHistory::MessageHistory(ChatBackend &backend, im::ImConversation conversation, bool showReadStatus,
                               QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_conversation(std::move(conversation))
    , m_showReadStatus(showReadStatus) {
    connect(&m_backend, &ChatBackend::messageReceived, this, &MessageHistory::receive);
    connect(&m_backend, &ChatBackend::sendProgress, this,
            [this](const QString &msgID, qint64 sent, qint64 total) {
                // Only uploads that resend() has entered are followed; progress for other
                // conversations' messages finds no entry here.
                const auto found = m_uploadProgress.find(msgID);
                if (found == m_uploadProgress.end() || total <= 0)
                    return;
                // Whole percent, rounded down: 3 of 8 bytes give 37. The clamp keeps odd reports
                // within 0 to 100.
                const int percent = int(std::clamp<qint64>(sent * 100 / total, 0, 100));
                // Several reports within the same percent raise one signal only.
                if (percent == *found)
                    return;
                *found = percent;
                emit uploadProgressChanged(msgID);
            });
    connect(&m_backend, &ChatBackend::messageRevoked, this,
            [this](const QString &conversationID, const QString &msgID) {
                if (conversationID != m_conversation.conversationID)
                    return;
                changeMessage(msgID,
                              [](im::ImMessage &message) { message.status = im::ImMessageStatus::revoked; });
                // The row is read again after the change. A message that is not loaded has no row
                // and needs no timer.
                if (const int row = m_model.rowOf(msgID); row >= 0)
                    scheduleReEditEnd(m_model.message(row));
            });
    connect(
        &m_backend, &ChatBackend::reactionsChanged, this,
        [this](const QString &conversationID, const QString &msgID, const QList<im::ImReaction> &reactions) {
            // The event carries the full list of reactions, which replaces the old one.
            if (conversationID == m_conversation.conversationID)
                changeMessage(msgID, [&](im::ImMessage &message) { message.reactions = reactions; });
        });
    connect(&m_backend, &ChatBackend::readReceiptReceived, this, [this](const im::ImReadReceipt &receipt) {
        // The user's own reading, for instance on another device, says nothing about what others
        // have read.
        if (receipt.conversationID != m_conversation.conversationID || receipt.reader == m_backend.selfID())
            return;
        if (isGroup()) {
            // Someone read up to here: own messages they may have been missing are counted again.
            if (showsGroupReceipts()) {
                const qint64 upTo = receipt.readSeq;
                runFor(this, fetchGroupReceipts([this, upTo](const im::ImMessage &message) {
                           const auto known = m_groupReceipts.constFind(message.msgID);
                           // Messages without a count yet, or with someone still missing, are
                           // asked for. One known as read by all, such as (5, 0), cannot change
                           // any more and is left out.
                           return message.seq <= upTo &&
                                  (known == m_groupReceipts.cend() || known->second > 0);
                       }));
            }
            return;
        }
        // The read position only moves forward, so a late receipt with a lower position is
        // ignored.
        if (receipt.readSeq <= m_peerReadSeq)
            return;
        const qint64 before = m_peerReadSeq;
        m_peerReadSeq = receipt.readSeq;
        // Only own rows between the two positions change what they say.
        for (int row = m_model.rowCount() - 1; row >= 0; --row) {
            const im::ImMessage &message = m_model.message(row);
            // Rows at or below the old position already said "read", so the walk from the newest
            // row can stop. When the position moves from 10 to 15, own rows 11 to 15 are
            // refreshed. Rows without a sequence number are passed over, not taken as the end.
            if (message.seq > 0 && message.seq <= before)
                break;
            if (message.isSelf && message.seq > before && message.seq <= m_peerReadSeq)
                m_model.upsert(message);
        }
    });
}

QCoro::Task<bool> MessageHistory::open() {
    // Makes a page or group receipt request still under way from an earlier open() worthless when
    // its reply comes.
    ++m_generation;
    m_model.clear();
    m_hasOlder = true;
    // Has to be reset here: a load that was overtaken returns without clearing the flag, and
    // loadOlder() would stay blocked.
    m_loading = false;
    // Not awaited, so the first page does not wait for the names; memberNamesChanged() reports
    // them later.
    if (isGroup())
        runFor(this, fetchMemberNames());
    QPointer<MessageHistory> self(this);
    const bool loaded = co_await loadPage(firstPageSize);
    if (!self)
        co_return false;
    // Only a conversation whose messages could be loaded is marked as read.
    if (loaded)
        markRead();
    if (loaded && m_showReadStatus && !isGroup()) {
        auto task = fetchPeerRead();
        co_await task;
    }
    if (loaded && showsGroupReceipts()) {
        // Every own message of the first page is new here, so the filter lets all of them through.
        auto task = fetchGroupReceipts([](const im::ImMessage &) { return true; });
        co_await task;
    }
    co_return loaded;
}

// Gives false without a request when the history is exhausted or another load is running. Two
// loads at once would start from the same oldest message.
QCoro::Task<bool> MessageHistory::loadOlder(int count) {
    if (!m_hasOlder || m_loading)
        co_return false;
    // Remembers where the list began, so that afterwards only the new rows need receipts. If the
    // oldest was 41 and the page brings 21 to 40, just those are asked for; 0 means there was no
    // such row and lets all through.
    const qint64 oldestBefore = m_model.oldestSequenced() ? m_model.oldestSequenced()->seq : 0;
    QPointer<MessageHistory> self(this);
    const bool loaded = co_await loadPage(count);
    if (self && loaded && showsGroupReceipts())
        runFor(this, fetchGroupReceipts([oldestBefore](const im::ImMessage &message) {
                   return oldestBefore == 0 || message.seq < oldestBefore;
               }));
    co_return loaded;
}

// The group type is compared in lower case, so its spelling in the conversation does not matter.
// Groups of other types show no receipts even with the setting on.
bool MessageHistory::showsGroupReceipts() const {
    static const QStringList receiptTypes{u"work"_s, u"meeting"_s, u"public"_s};
    return m_showReadStatus && isGroup() && receiptTypes.contains(m_conversation.groupType.toLower());
}

// Asks the service for the read counts of own, sent messages that pass `filter`, and refreshes the
// rows whose counts changed. The filter runs only before the request is made. Matches beyond the
// newest 100 are not covered by this call.
QCoro::Task<void> MessageHistory::fetchGroupReceipts(std::function<bool(const im::ImMessage &)> filter) {
    // A page of the service's at a time; the newest own messages first.
    constexpr int batch = 100;
    QStringList ids;
    for (int row = m_model.rowCount() - 1; row >= 0 && ids.size() < batch; --row) {
        const im::ImMessage &message = m_model.message(row);
        if (message.isSelf && message.seq > 0 && message.status == im::ImMessageStatus::sent &&
            filter(message))
            ids.append(message.msgID);
    }
    if (ids.isEmpty())
        co_return;
    const quint64 generation = m_generation;
    QPointer<MessageHistory> self(this);
    auto task = m_backend.readReceipts(ids);
    const im::ImResult<QList<im::ImMessageReceipt>> receipts = co_await task;
    // Checked before any member is used: the object may be gone, or open() may have started the
    // list anew.
    if (!self || generation != m_generation || !receipts.ok())
        co_return;
    for (const im::ImMessageReceipt &receipt : receipts.data) {
        const std::pair<int, int> counts{receipt.readCount, receipt.unreadCount};
        // The default (-1, -1) equals no real count, so a first answer is stored even when it is
        // (0, 0). Equal counts leave the row alone.
        if (m_groupReceipts.value(receipt.msgID, {-1, -1}) == counts)
            continue;
        m_groupReceipts.insert(receipt.msgID, counts);
        // The counts are not part of the message, so the unchanged message is written back to
        // refresh its row.
        if (const int row = m_model.rowOf(receipt.msgID); row >= 0)
            m_model.upsert(m_model.message(row));
    }
}

// Fetches up to `count` messages before the oldest sequenced row and puts them in front of the
// list. After open() has cleared the model there is no such row, and the first page is loaded.
QCoro::Task<bool> MessageHistory::loadPage(int count) {
    m_loading = true;
    const quint64 generation = m_generation;
    QPointer<MessageHistory> self(this);
    auto task = m_backend.history(m_conversation.conversationID, count, m_model.oldestSequenced());
    const im::ImResult<QList<im::ImMessage>> page = co_await task;
    // Must come before m_loading is cleared: an outdated reply would otherwise release the flag of
    // the load that replaced it.
    if (!self || generation != m_generation)
        co_return false;
    m_loading = false;
    if (!page.ok())
        co_return false;
    // A short page means the start of the history is reached. The page is counted before hidden
    // messages are dropped, as otherwise one hidden message would end the paging early.
    if (page.data.size() < count)
        m_hasOlder = false;
    QList<im::ImMessage> shown;
    for (const im::ImMessage &message : page.data) {
        const CustomMessageContent content =
            message.elemType == im::ImElemType::custom
                ? CustomMessageKinds::decode({message.customData, message.customExtension}, isGroup())
                : CustomMessageContent{};
        const CustomerServiceMessage *service = content.as<CustomerServiceMessage>();
        if (!service || !service->isHidden())
            shown.append(message);
    }
    m_model.prependOlder(shown);
    for (const im::ImMessage &message : std::as_const(shown)) {
        // A message revoked before it was loaded may still be within its re-edit time, so its
        // offer needs an end as well.
        if (message.status == im::ImMessageStatus::revoked)
            scheduleReEditEnd(message);
    }
    co_return true;
}

// One request is enough, because having read a message implies having read those before it. Every
// own row up to that position is then refreshed.
QCoro::Task<void> MessageHistory::fetchPeerRead() {
    // The newest own message that went out tells how far the peer has read.
    for (int row = m_model.rowCount() - 1; row >= 0; --row) {
        const im::ImMessage &message = m_model.message(row);
        if (!message.isSelf || message.seq <= 0)
            continue;
        // Id and sequence number are copied, since the reference into the model may not stay valid
        // across the wait.
        const QString msgID = message.msgID;
        const qint64 seq = message.seq;
        QPointer<MessageHistory> self(this);
        auto task = m_backend.readReceipts({msgID});
        const im::ImResult<QList<im::ImMessageReceipt>> receipts = co_await task;
        if (!self || !receipts.ok() || receipts.data.isEmpty() || !receipts.data.first().isPeerRead)
            co_return;
        // A receipt may have moved the position during the wait: with 35 already known, an answer
        // for message 30 must not set it back.
        m_peerReadSeq = std::max(m_peerReadSeq, seq);
        for (int own = m_model.rowCount() - 1; own >= 0; --own) {
            if (m_model.message(own).isSelf && m_model.message(own).seq > 0 &&
                m_model.message(own).seq <= m_peerReadSeq)
                m_model.upsert(m_model.message(own));
        }
        co_return;
    }
}

// Takes in a message pushed by the service. Messages of other conversations are ignored, since the
// backend reports them all through one signal.
void MessageHistory::receive(const im::ImMessage &message) {
    if (message.conversationID != m_conversation.conversationID)
        return;
    if (message.onlineOnly) {
        // Never stored, so never listed nor counted as unread: only a typing notice says anything.
        const CustomMessageContent content =
            message.elemType == im::ImElemType::custom
                ? CustomMessageKinds::decode({message.customData, message.customExtension}, isGroup())
                : CustomMessageContent{};
        const CustomerServiceMessage *service = content.as<CustomerServiceMessage>();
        if (service && service->isTyping())
            emit peerTyping(true);
        return;
    }
    if (message.elemType == im::ImElemType::custom) {
        const CustomMessageContent content =
            CustomMessageKinds::decode({message.customData, message.customExtension}, isGroup());
        if (const CustomerServiceMessage *service = content.as<CustomerServiceMessage>()) {
            // A customer-service message that is no typing notice leaves the typing state as it
            // is; any other stored message ends it.
            if (service->isTyping())
                emit peerTyping(true);
            // The same rule as in loadPage(), so a hidden message appears neither live nor after
            // reopening. The typing signal has to go out before this return.
            if (service->isHidden())
                return;
        } else {
            emit peerTyping(false);
        }
    } else {
        emit peerTyping(false);
    }
    m_model.upsert(message);
    // Own messages that arrive here, for instance from another device, are listed but neither mark
    // the conversation as read nor announce an arrival.
    if (!message.isSelf) {
        markRead();
        emit messageArrived(message.msgID);
    }
}

// Backend and id are parameters of the lambda, not captures. The lambda itself is a temporary that
// is gone while its coroutine is still suspended, whereas parameters live on in the coroutine's
// frame.
void MessageHistory::markRead() {
    // The open conversation is read as it arrives; the unread counters follow the service's events.
    runFor(this, [](ChatBackend &backend, QString id) -> QCoro::Task<void> {
        auto task = backend.markRead(id);
        co_await task;
    }(m_backend, m_conversation.conversationID));
}

QCoro::Task<void> MessageHistory::fetchMemberNames() {
    QPointer<MessageHistory> self(this);
    auto task = m_backend.memberNames(m_conversation.groupID);
    std::optional<QHash<QString, QString>> names = co_await task;
    // On failure the names stay as they were and no signal is sent.
    if (!self || !names)
        co_return;
    m_memberNames = std::move(names);
    emit memberNamesChanged();
}

// Works on a copy and writes it back through upsert(), so the model learns of the change. An id
// without a row is ignored.
void MessageHistory::changeMessage(const QString &msgID, const std::function<void(im::ImMessage &)> &change) {
    const int row = m_model.rowOf(msgID);
    if (row < 0)
        return;
    im::ImMessage message = m_model.message(row);
    change(message);
    m_model.upsert(message);
}

// Shows the notice and returns the empty result, so that both locate methods can end with it.
std::optional<QString> MessageHistory::giveUp() {
    m_backend.showToast(notFoundNotice);
    return std::nullopt;
}

// Loads older pages until the list reaches back to the target. True means the target's range is
// loaded, not that the target itself was found. False means the history ended, a load failed, or
// another load was running.
QCoro::Task<bool> MessageHistory::loadOlderWhile(std::function<bool(const im::ImMessage &)> olderThanTarget) {
    QPointer<MessageHistory> self(this);
    for (;;) {
        const std::optional<im::ImMessage> oldest = m_model.oldestSequenced();
        // With target 50 and oldest row 90, loading goes on until the oldest is 50 or lower. A
        // list without a sequenced row has nothing to page from and ends the loop.
        if (!oldest || !olderThanTarget(*oldest))
            co_return true;
        if (!m_hasOlder)
            co_return false;
        const bool loaded = co_await loadOlder(olderPageSize);
        if (!self || !loaded)
            co_return false;
    }
}

QCoro::Task<std::optional<QString>> MessageHistory::locateSeq(qint64 seq) {
    QPointer<MessageHistory> self(this);
    const bool reached =
        co_await loadOlderWhile([seq](const im::ImMessage &oldest) { return seq < oldest.seq; });
    if (!self)
        co_return std::nullopt;
    // The range can be loaded and the message still have no row, for example because it is hidden;
    // this ends in the notice too.
    const int row = reached ? m_model.rowOfSeq(seq) : -1;
    if (row < 0)
        co_return giveUp();
    co_return m_model.message(row).msgID;
}

QCoro::Task<std::optional<QString>> MessageHistory::locateMessage(qint64 timestamp, QString msgID) {
    QPointer<MessageHistory> self(this);
    const bool reached = co_await loadOlderWhile(
        [timestamp](const im::ImMessage &oldest) { return timestamp < oldest.timestamp; });
    if (!self)
        co_return std::nullopt;
    const int row = reached ? m_model.rowOf(msgID) : -1;
    // A row with the right id but another time does not count as the message looked for.
    if (row < 0 || m_model.message(row).timestamp != timestamp)
        co_return giveUp();
    co_return msgID;
}

// Shows the message at once as being sent and leaves the sending to resend(). When the message
// cannot be created, no row appears; when sending fails, the row stays and is marked as failed.
QCoro::Task<bool> MessageHistory::sendText(QString text) {
    im::ImResult<im::ImMessage> created = m_backend.createText(text);
    if (!created.ok()) {
        m_backend.showErrorToast(u"创建消息失败："_s + created.desc);
        co_return false;
    }
    im::ImMessage message = created.data;
    showOwn(message);
    co_return co_await resend(message.msgID);
}

// Changes the caller's message as well as the list: it makes it an own message of this
// conversation, stamped with the local time in whole seconds.
void MessageHistory::showOwn(im::ImMessage &message) {
    message.isSelf = true;
    message.sender = m_backend.selfID();
    message.conversationID = m_conversation.conversationID;
    message.userID = m_conversation.userID;
    message.groupID = m_conversation.groupID;
    message.timestamp = Clock::instance().nowMs() / 1000;
    message.status = im::ImMessageStatus::sending;
    m_model.upsert(message);
}

// Runs on a worker thread for sendFiles(), so it must not touch the history, the model or the
// backend. A refusal is returned as text for the caller to show.
MessageHistory::DroppedFile MessageHistory::examine(const QString &path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Folders end here too, as isFile() is false for them.
    if (!info.isFile() || !info.isReadable())
        return {u"「%1」不是可读取的文件，无法发送"_s.arg(name)};
    if (info.size() == 0)
        return {u"「%1」是空文件，无法发送"_s.arg(name)};
    // By what the bytes are, not by the name: a photo named .txt is a picture, a text named .jpg
    // is not (the service would refuse it as one).
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    static const QList<QByteArray> pictureFormats{"jpeg", "png", "gif", "bmp", "webp"};
    // A picture in another format, or one that cannot be read, is not refused but goes on as an
    // ordinary file.
    if (reader.canRead() && pictureFormats.contains(reader.format())) {
        // A picture above its limit is refused; it does not fall back to the larger file limit.
        if (info.size() > im::ImLimits::maxImageBytes)
            return {u"图片「%1」超过 10 MB，无法发送"_s.arg(name)};
        const QSize size = reader.size();
        // The scaled size has to be set before read() for the reader to apply it. A picture of
        // twice previewSide in width and less in height becomes previewSide wide and half as high.
        // The full size is still what is returned beside the preview.
        if (size.width() > previewSide || size.height() > previewSide)
            reader.setScaledSize(size.scaled(previewSide, previewSide, Qt::KeepAspectRatio));
        return {std::nullopt, true, size, reader.read()};
    }
    if (info.size() > im::ImLimits::maxFileBytes)
        return {u"文件「%1」超过 20 MB，无法发送"_s.arg(name)};
    return {};
}

// Works in three passes: examine all files, show a row for each accepted one, then send them in
// turn. The result is true only if every path was accepted and sent.
QCoro::Task<bool> MessageHistory::sendFiles(QStringList paths) {
    bool allSent = true;
    QStringList shown;
    QPointer<MessageHistory> self(this);
    // Reading and decoding pictures can take long, so it happens in the thread pool on a copy of
    // the paths. The results keep the order of the paths, which the index below relies on.
    QFuture<QList<DroppedFile>> examining = QtConcurrent::run([paths] {
        QList<DroppedFile> all;
        for (const QString &path : paths)
            all.append(examine(path));
        return all;
    });
    const QList<DroppedFile> examined = co_await examining;
    if (!self)
        co_return false;
    for (qsizetype index = 0; index < paths.size(); ++index) {
        const QString &path = paths.at(index);
        const DroppedFile &dropped = examined.at(index);
        // A refused file is reported and skipped; the others are still sent.
        if (dropped.refusal) {
            m_backend.showErrorToast(*dropped.refusal);
            allSent = false;
            continue;
        }
        im::ImResult<im::ImMessage> created =
            dropped.picture ? m_backend.createImage(path) : m_backend.createFile(path);
        if (!created.ok()) {
            m_backend.showErrorToast(u"创建消息失败："_s + created.desc);
            allSent = false;
            continue;
        }
        im::ImMessage message = created.data;
        if (dropped.picture) {
            // The row is as high now as once the service's copies are known.
            message.imageElem.original.width = dropped.pictureSize.width();
            message.imageElem.original.height = dropped.pictureSize.height();
            // A picture that could not be decoded is still sent, only without a preview.
            if (!dropped.preview.isNull())
                m_previews.insert(message.msgID, dropped.preview);
        }
        // All rows appear before the first upload starts, so none waits unseen for the one before
        // it.
        showOwn(message);
        shown.append(message.msgID);
    }
    // One after the other, so that they arrive in the order they were dropped.
    for (const QString &msgID : std::as_const(shown)) {
        const bool sent = co_await resend(msgID);
        if (!self)
            co_return false;
        // The send above has already happened when this is evaluated, so an earlier failure does
        // not keep later files from being sent.
        allSent = allSent && sent;
    }
    co_return allSent;
}

// Empty when no upload is under way for the message, as opposed to 0, which is an upload that has
// just begun.
std::optional<int> MessageHistory::uploadProgress(const QString &msgID) const {
    const auto found = m_uploadProgress.constFind(msgID);
    return found == m_uploadProgress.cend() ? std::nullopt : std::optional(*found);
}

QCoro::Task<bool> MessageHistory::saveFile(QString msgID) {
    const int row = m_model.rowOf(msgID);
    if (row < 0 || m_model.message(row).elemType != im::ImElemType::file)
        co_return false;
    // Copied, because the row may change or vanish while the save dialog is open.
    const im::ImFileElem file = m_model.message(row).fileElem;
    const QUrl url(file.url);
    // Other schemes end silently, before a dialog is opened.
    if (!url.isValid() || url.scheme() != u"https"_s)
        co_return false;
    // The name as the sender gave it may hold folders: only its last part is proposed.
    QString name = file.fileName.section(u'/', -1).section(u'\\', -1);
    // "a/b\c.txt" is cut to "c.txt", while a name ending in a slash becomes empty. Empty names and
    // the two folder names get a neutral one instead.
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        name = u"文件"_s;
    QPointer<MessageHistory> self(this);
    // Held as a local reference because the code after the download uses no member: the outcome is
    // reported even if this object is gone by then.
    ChatBackend &backend = m_backend;
    auto choose = backend.chooseSaveFile(name);
    const std::optional<QString> path = co_await choose;
    // No path means nothing was chosen, so nothing is reported.
    if (!self || !path)
        co_return false;
    auto task = backend.download(url, *path);
    const bool saved = co_await task;
    if (saved)
        backend.showToast(u"文件已保存"_s);
    else
        backend.showErrorToast(u"文件下载失败，请稍后再试"_s);
    co_return saved;
}

// Sends a row that is already in the list, for first attempts as well as repeated ones. The row
// goes to sending, then becomes the message the service returned or is marked as failed.
QCoro::Task<bool> MessageHistory::resend(QString msgID) {
    const int row = m_model.rowOf(msgID);
    if (row < 0)
        co_return false;
    im::ImMessage message = m_model.message(row);
    message.status = im::ImMessageStatus::sending;
    m_model.upsert(message);
    QPointer<MessageHistory> self(this);
    // Exactly one of the two is filled in, depending on the kind of conversation.
    const QString receiver = isGroup() ? QString() : m_conversation.userID;
    const QString group = isGroup() ? m_conversation.groupID : QString();
    // Without a file id the content still has to be uploaded. Only then is a progress entry made,
    // which the sendProgress handler needs to follow the upload.
    const bool uploads = (message.elemType == im::ImElemType::image && message.imageElem.fileID.isEmpty()) ||
                         (message.elemType == im::ImElemType::file && message.fileElem.fileID.isEmpty());
    if (uploads) {
        m_uploadProgress.insert(msgID, 0);
        emit uploadProgressChanged(msgID);
    }
    auto task = m_backend.send(message, receiver, group);
    im::ImResult<im::ImMessage> sent = co_await task;
    if (!self)
        co_return false;
    // Removed on success and on failure alike, and the signal goes out only if there was an entry.
    if (m_uploadProgress.remove(msgID) > 0)
        emit uploadProgressChanged(msgID);
    if (!sent.ok()) {
        message.status = im::ImMessageStatus::failed;
        // An upload the failed attempt made is kept, so the resend does not upload again.
        if (!sent.data.imageElem.fileID.isEmpty())
            message.imageElem.fileID = sent.data.imageElem.fileID;
        if (!sent.data.fileElem.fileID.isEmpty())
            message.fileElem.fileID = sent.data.fileElem.fileID;
        // Only when the row is still ours: an event may have brought the stored message meanwhile.
        const int now = m_model.rowOf(msgID);
        if (now >= 0 && m_model.message(now).seq == 0)
            m_model.upsert(message);
        co_return false;
    }
    // Set before the row is written, because read status and receipts are given only for own
    // messages.
    sent.data.isSelf = true;
    m_model.upsert(sent.data);
    // A new message has no counts yet, and readStatus() stays empty in a group until they are
    // known.
    if (showsGroupReceipts()) {
        const QString sentID = sent.data.msgID;
        runFor(this, fetchGroupReceipts(
                         [sentID](const im::ImMessage &message) { return message.msgID == sentID; }));
    }
    co_return true;
}

QCoro::Task<bool> MessageHistory::revoke(QString msgID) {
    const int row = m_model.rowOf(msgID);
    if (row < 0)
        co_return false;
    // Taken before the request, since the row may already have been changed by the revoke event
    // when the answer arrives.
    const QString text = m_model.message(row).text;
    QPointer<MessageHistory> self(this);
    auto task = m_backend.revoke(msgID);
    const im::ImResult<void> result = co_await task;
    if (!self)
        co_return false;
    if (!result.ok()) {
        m_backend.showErrorToast(result.desc);
        co_return false;
    }
    // Kept only after the service agreed, and before the row changes, so whoever reacts to the
    // change finds the text in reEditText().
    m_revokedTexts.insert(msgID, text);
    changeMessage(msgID, [](im::ImMessage &message) { message.status = im::ImMessageStatus::revoked; });
    if (const int now = m_model.rowOf(msgID); now >= 0)
        scheduleReEditEnd(m_model.message(now));
    co_return true;
}

// Pictures, files and other element types cannot be forwarded, nor can a revoked message.
bool MessageHistory::isForwardable(const im::ImMessage &message) {
    return message.status != im::ImMessageStatus::revoked &&
           (message.elemType == im::ImElemType::text || message.elemType == im::ImElemType::custom ||
            message.elemType == im::ImElemType::location);
}

QCoro::Task<bool> MessageHistory::forward(QString msgID, QList<im::ImConversation> targets) {
    const int row = m_model.rowOf(msgID);
    if (row < 0)
        co_return false;
    // Copied so that changes to the row, or the end of this object, do not affect the targets
    // still to come.
    const im::ImMessage original = m_model.message(row);
    if (!isForwardable(original))
        co_return false;
    ChatBackend &backend = m_backend;
    QPointer<MessageHistory> self(this);
    bool allSent = true;
    for (const im::ImConversation &target : std::as_const(targets)) {
        // Each target gets a newly created message, not the original with its id.
        const im::ImResult<im::ImMessage> copy =
            original.elemType == im::ImElemType::text ? backend.createText(original.text)
            : original.elemType == im::ImElemType::location
                ? backend.createLocation(original.locationElem)
                : backend.createCustom(original.customData, original.customDesc, original.customExtension);
        if (!copy.ok()) {
            // One failed target does not stop the others; a single notice at the end covers all
            // failures.
            allSent = false;
            continue;
        }
        const bool group = target.type == im::ImConversationType::group;
        auto task =
            backend.send(copy.data, group ? QString() : target.userID, group ? target.groupID : QString());
        im::ImResult<im::ImMessage> sent = co_await task;
        allSent = allSent && sent.ok();
        // Forwarded into this very conversation: the service tells the sender nothing more.
        if (sent.ok() && self && target.conversationID == m_conversation.conversationID) {
            sent.data.isSelf = true;
            m_model.upsert(sent.data);
        }
    }
    if (!allSent)
        backend.showErrorToast(u"发送消息失败"_s);
    co_return allSent;
}

QCoro::Task<bool> MessageHistory::toggleReaction(QString msgID, QString reactionID) {
    const int row = m_model.rowOf(msgID);
    if (row < 0)
        co_return false;
    const QString self = m_backend.selfID();
    // Decided once, before the first attempt. Looking again on each retry could turn an addition
    // into a removal if the reactions changed in between.
    bool mine = false;
    for (const im::ImReaction &reaction : m_model.message(row).reactions)
        mine = mine || (reaction.reactionID == reactionID && reaction.userIDs.contains(self));
    QPointer<MessageHistory> guard(this);
    for (int attempt = 0; attempt < reactionAttempts; ++attempt) {
        // The delay comes before the first attempt too. The list is not changed here; the row
        // follows the reactionsChanged signal.
        co_await wait(reactionAttemptDelayMs);
        if (!guard)
            co_return false;
        auto task =
            mine ? m_backend.removeReaction(msgID, reactionID) : m_backend.addReaction(msgID, reactionID);
        const im::ImResult<void> result = co_await task;
        if (!guard)
            co_return false;
        if (result.ok())
            co_return true;
    }
    co_return false;
}

MessageHistory::RevokedNotice MessageHistory::revokedNotice(const im::ImMessage &message) const {
    // The time is rounded up, so a message sent at second 100 counts as one second old at 100.2 s.
    // Only own text messages can be edited again.
    if (message.isSelf && message.elemType == im::ImElemType::text &&
        nowWholeSecondsRoundedUp() - message.timestamp < reEditWindowSeconds)
        return {u"您撤回了一条消息，"_s, true};
    QString name = u"您"_s;
    // An own message that is no text, or is past its time, keeps "您". For others the nickname is
    // used, then the sender, then the user id.
    if (!message.isSelf) {
        name = message.nickName;
        if (name.isEmpty())
            name = message.sender;
        if (name.isEmpty())
            name = message.userID;
    }
    return {name + u"撤回了一条消息"_s, false};
}

// The text kept by revoke() takes precedence over what the row holds now. It is empty when neither
// is there.
QString MessageHistory::reEditText(const QString &msgID) const {
    if (const auto kept = m_revokedTexts.constFind(msgID); kept != m_revokedTexts.cend())
        return *kept;
    const int row = m_model.rowOf(msgID);
    return row < 0 ? QString() : m_model.message(row).text;
}

QString MessageHistory::readStatus(const im::ImMessage &message) const {
    if (!message.isSelf)
        return {};
    if (isGroup()) {
        const auto counts = m_groupReceipts.constFind(message.msgID);
        // Without counts from the service nothing is claimed, not even "unread".
        if (!showsGroupReceipts() || message.status != im::ImMessageStatus::sent ||
            counts == m_groupReceipts.cend())
            return {};
        const auto [read, unread] = *counts;
        // Nobody is counted on either side, so neither "all read" nor "unread" would mean
        // anything.
        if (read + unread == 0)
            return {};
        // Counts of read and unread: (3, 0) is read by all, (0, 4) is unread, and (2, 3) gives
        // "2人已读".
        if (unread == 0)
            return u"全部已读"_s;
        return read == 0 ? u"未读"_s : u"%1人已读"_s.arg(read);
    }
    if (!m_showReadStatus)
        return {};
    // Failed and revoked messages show no status.
    if (message.status != im::ImMessageStatus::sending && message.status != im::ImMessageStatus::sent)
        return {};
    if (message.seq <= 0)
        return {};
    // With the peer's position at 20, message 20 is read and message 21 is not.
    return message.seq <= m_peerReadSeq ? u"已读"_s : u"未读"_s;
}

// Refreshes the row once the time for re-editing is over, as no event would otherwise take the
// offer away. Messages without an offer need no timer.
void MessageHistory::scheduleReEditEnd(const im::ImMessage &message) {
    if (!revokedNotice(message).offersReEdit)
        return;
    const qint64 left = (message.timestamp + reEditWindowSeconds) * 1000 - Clock::instance().nowMs();
    const QString msgID = message.msgID;
    // Fires 1 ms after the window closes, when revokedNotice() no longer makes the offer. A window
    // already past is treated as zero time left. The row is looked up by id then, since rows may
    // have moved or gone.
    Clock::instance().singleShot(std::max<qint64>(0, left) + 1, this, [this, msgID] {
        if (const int row = m_model.rowOf(msgID); row >= 0)
            m_model.upsert(m_model.message(row));
    });
}
