/*
 * Builds messages locally, sends them and queries or changes those already sent. The create
 * methods check their input and fill an ImMessage without touching the network; sendMessage then
 * uploads a picture or file if needed, sends the element as JSON and returns the message as the
 * service reports it. Failures come back as result codes. Sent and loaded messages are noted in
 * ImManager, which uses those sequences to drop repeats. The incoming-message signals are emitted
 * by ImManager, not here.
 */
#include "imMessageManager.h"

#include "imManager.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace im {

namespace {
// 12288 bytes, counted in UTF-8: 4096 characters of three bytes each just fit.
constexpr int maxContentBytes = 12 * 1024;
}

// Fills what the element types share and does not fail itself. The sender is empty when nobody is
// logged in, as loginUser() is then.
ImResult<ImMessage> ImMessageManager::newMessage(ImElemType type) const {
    ImMessage message;
    // The id is made here so that sending it again after a failure is recognised by the service.
    message.msgID = QUuid::createUuid().toString(QUuid::Id128);
    message.elemType = type;
    message.status = ImMessageStatus::sending;
    message.sender = m_core.loginUser();
    message.isSelf = true;
    return {ImCode::ok, {}, message};
}

ImResult<ImMessage> ImMessageManager::createTextMessage(const QString &text) const {
    // Measured after conversion, because QString::size() counts UTF-16 units and would come out
    // too low for non-ASCII text.
    if (text.isEmpty() || text.toUtf8().size() > maxContentBytes)
        return {ImCode::invalidParameters, u"消息内容为空或超过 12 KB"_s, {}};
    ImResult<ImMessage> result = newMessage(ImElemType::text);
    result.data.text = text;
    return result;
}

ImResult<ImMessage> ImMessageManager::createCustomMessage(const QString &data, const QString &desc,
                                                          const QString &extension) const {
    // The limit holds for the three parts together: 5000, 5000 and 3000 ASCII characters make
    // 13000 bytes and are refused. Unlike text, empty content is accepted.
    if ((data + desc + extension).toUtf8().size() > maxContentBytes)
        return {ImCode::invalidParameters, u"消息内容超过 12 KB"_s, {}};
    ImResult<ImMessage> result = newMessage(ImElemType::custom);
    result.data.customData = data;
    result.data.customDesc = desc;
    result.data.customExtension = extension;
    return result;
}

ImResult<ImMessage> ImMessageManager::createImageMessage(const QString &localPath) const {
    const QFileInfo info(localPath);
    // isFile() is false for a directory as well as for a path that does not exist.
    if (!info.isFile() || !info.isReadable())
        return {ImCode::invalidParameters, u"图片不存在或无法读取："_s + localPath, {}};
    // A file of exactly the limit passes.
    if (info.size() > ImLimits::maxImageBytes)
        return {ImCode::fileTooLarge, u"图片大小超过 10 MB，无法发送"_s, {}};
    ImResult<ImMessage> result = newMessage(ImElemType::image);
    // Stored as an absolute path because the file is uploaded later, in sendMessage, and the
    // working directory may differ by then.
    result.data.imageElem.localPath = info.absoluteFilePath();
    result.data.imageElem.fileName = info.fileName();
    return result;
}

ImResult<ImMessage> ImMessageManager::createFileMessage(const QString &localPath,
                                                        const QString &fileName) const {
    const QFileInfo info(localPath);
    if (!info.isFile() || !info.isReadable())
        return {ImCode::invalidParameters, u"文件不存在或无法读取："_s + localPath, {}};
    if (info.size() > ImLimits::maxFileBytes)
        return {ImCode::fileTooLarge, u"文件大小超过 20 MB，无法发送"_s, {}};
    ImResult<ImMessage> result = newMessage(ImElemType::file);
    result.data.fileElem.localPath = info.absoluteFilePath();
    // The caller may give a display name that differs from the name on disk; an empty one falls
    // back to the latter.
    result.data.fileElem.fileName = fileName.isEmpty() ? info.fileName() : fileName;
    result.data.fileElem.fileSize = info.size();
    return result;
}

ImResult<ImMessage> ImMessageManager::createLocationMessage(const QString &desc, double latitude,
                                                            double longitude) const {
    // The bounds themselves are valid: latitude 90 and longitude -180 pass.
    if (qAbs(latitude) > 90 || qAbs(longitude) > 180)
        return {ImCode::invalidParameters, u"位置坐标超出范围"_s, {}};
    ImResult<ImMessage> result = newMessage(ImElemType::location);
    result.data.locationElem = {desc, latitude, longitude};
    return result;
}

// The callback carries its own copy of the message id, so listeners can tell parallel uploads
// apart.
ImUploader::Progress ImMessageManager::progressOf(const QString &msgID) {
    // Told while the upload's reply lives; the reply may outlive the manager while the network
    // it belongs to is taken down.
    return [self = QPointer<ImMessageManager>(this), msgID](qint64 sent, qint64 total) {
        if (self)
            emit self->sendMessageProgress(msgID, sent, total);
    };
}

// Message and targets are taken by value because they are read again after the upload and the
// request have been awaited. A failure after the target check returns the message marked failed,
// ready to be passed in again.
QCoro::Task<ImResult<ImMessage>> ImMessageManager::sendMessage(ImMessage message, QString receiver,
                                                               QString groupID, ImPriority priority) {
    // Equal emptiness means both or neither were given: two empty strings compare true == true,
    // two filled ones false == false.
    if (receiver.isEmpty() == groupID.isEmpty())
        co_return ImResult<ImMessage>{ImCode::invalidParameters, u"需要且只能指定接收者或群组之一"_s,
                                      message};
    // Copies the message as it stands at the time of failure. If the upload succeeded and the send
    // failed, the copy holds the fileID, so sending it again skips the upload and keeps the same
    // msgID.
    const auto failed = [&message](int code, const QString &desc) {
        ImMessage failedMessage = message;
        failedMessage.status = ImMessageStatus::failed;
        return ImResult<ImMessage>{code, desc, failedMessage};
    };
    // The bytes go first; the message then names the upload.
    if (message.elemType == ImElemType::image && message.imageElem.fileID.isEmpty()) {
        auto upload = m_core.upload(ImUploader::Kind::image, message.imageElem.localPath,
                                    message.imageElem.fileName, progressOf(message.msgID));
        const ImResult<QJsonObject> uploaded = co_await upload;
        // Without an upload there is nothing to name, so no message is sent.
        if (!uploaded.ok())
            co_return failed(uploaded.code, uploaded.desc);
        message.imageElem.fileID = uploaded.data.value(u"fileID"_s).toString();
    } else if (message.elemType == ImElemType::file && message.fileElem.fileID.isEmpty()) {
        auto upload = m_core.upload(ImUploader::Kind::file, message.fileElem.localPath,
                                    message.fileElem.fileName, progressOf(message.msgID));
        const ImResult<QJsonObject> uploaded = co_await upload;
        if (!uploaded.ok())
            co_return failed(uploaded.code, uploaded.desc);
        message.fileElem.fileID = uploaded.data.value(u"fileID"_s).toString();
    }
    // The type goes along as the enum's number, so renumbering ImElemType would change what is
    // sent.
    QJsonObject elem{{u"elemType"_s, int(message.elemType)}};
    switch (message.elemType) {
    case ImElemType::text:
        elem[u"textElem"_s] = QJsonObject{{u"text"_s, message.text}};
        break;
    case ImElemType::custom:
        elem[u"customElem"_s] = QJsonObject{{u"data"_s, message.customData},
                                            {u"desc"_s, message.customDesc},
                                            {u"extension"_s, message.customExtension}};
        break;
    case ImElemType::image:
        // Path and name stay local; the fileID from the upload is all that refers to the picture.
        elem[u"imageElem"_s] = QJsonObject{{u"fileID"_s, message.imageElem.fileID}};
        break;
    case ImElemType::file:
        elem[u"fileElem"_s] = QJsonObject{{u"fileID"_s, message.fileElem.fileID}};
        break;
    case ImElemType::location:
        elem[u"locationElem"_s] = QJsonObject{{u"desc"_s, message.locationElem.desc},
                                              {u"latitude"_s, message.locationElem.latitude},
                                              {u"longitude"_s, message.locationElem.longitude}};
        break;
    }
    QJsonObject params{{u"message"_s, elem},
                       {u"clientMsgID"_s, message.msgID},
                       {u"cloudCustomData"_s, message.cloudCustomData},
                       {u"priority"_s, int(priority)}};
    // The check at the top guarantees that exactly one of the two keys is set.
    if (groupID.isEmpty())
        params[u"receiver"_s] = receiver;
    else
        params[u"groupID"_s] = groupID;
    auto task = m_core.call(u"sendMessage"_s, params);
    const ImReply reply = co_await task;
    if (reply.code != ImCode::ok)
        co_return failed(reply.code, reply.desc);
    // The service's version replaces the local one, so anything the reply does not carry is lost
    // unless it is copied over as below.
    ImMessage sent = ImMessage::fromJson(reply.data.toObject(), m_core.loginUser());
    // The sender keeps where its own copy is.
    sent.imageElem.localPath = message.imageElem.localPath;
    sent.fileElem.localPath = message.fileElem.localPath;
    // Notes the message as held: after sequence 12 is noted, a newMessage event with 12 is dropped
    // instead of being shown a second time.
    m_core.noteSeq(sent.conversationID, sent.seq);
    co_return ImResult<ImMessage>{ImCode::ok, {}, sent};
}

// The reference parameters are all used up before the first wait; code added after it should not
// read them unless the caller keeps them alive.
QCoro::Task<ImResult<QList<ImMessage>>>
ImMessageManager::getHistoryMessageList(const QString &conversationID, int count,
                                        const std::optional<ImMessage> &lastMsg,
                                        ImHistoryDirection direction) {
    QJsonObject params{{u"conversationID"_s, conversationID},
                       {u"count"_s, count},
                       {u"direction"_s, direction == ImHistoryDirection::older ? u"older"_s : u"newer"_s}};
    // Only the sequence of lastMsg is sent, as the point to page from; without it the key is left
    // out.
    if (lastMsg)
        params[u"lastMsgSeq"_s] = lastMsg->seq;
    auto task = m_core.call(u"getHistoryMessageList"_s, params);
    const ImReply reply = co_await task;
    ImResult<QList<ImMessage>> result{reply.code, reply.desc, {}};
    for (const QJsonValue &value : reply.data.toArray()) {
        const ImMessage message = ImMessage::fromJson(value.toObject(), m_core.loginUser());
        // Loaded messages count as held, so a page with sequences 5, 4 and 3 raises a lower mark
        // to 5 and none of them is later announced as new.
        m_core.noteSeq(message.conversationID, message.seq);
        result.data.append(message);
    }
    co_return result;
}

// Reports just whether the request succeeded. messageRevoked is not emitted here but when
// ImManager receives the event of that name.
QCoro::Task<ImResult<void>> ImMessageManager::revokeMessage(const QString &msgID) {
    auto task = m_core.call(u"revokeMessage"_s, {{u"msgID"_s, msgID}});
    co_return toResult(co_await task);
}

// As with revoking, the new reactions do not come with the result; they arrive through
// messageReactionsChanged.
QCoro::Task<ImResult<void>> ImMessageManager::addMessageReaction(const QString &msgID,
                                                                 const QString &reactionID) {
    auto task = m_core.call(u"addMessageReaction"_s, {{u"msgID"_s, msgID}, {u"reactionID"_s, reactionID}});
    co_return toResult(co_await task);
}

QCoro::Task<ImResult<void>> ImMessageManager::removeMessageReaction(const QString &msgID,
                                                                    const QString &reactionID) {
    auto task = m_core.call(u"removeMessageReaction"_s, {{u"msgID"_s, msgID}, {u"reactionID"_s, reactionID}});
    co_return toResult(co_await task);
}

QCoro::Task<ImResult<QList<ImMessageReceipt>>>
ImMessageManager::getMessageReadReceipts(const QStringList &msgIDList) {
    auto task =
        m_core.call(u"getMessageReadReceipts"_s, {{u"msgIDList"_s, QJsonArray::fromStringList(msgIDList)}});
    const ImReply reply = co_await task;
    ImResult<QList<ImMessageReceipt>> result{reply.code, reply.desc, {}};
    for (const QJsonValue &value : reply.data.toArray()) {
        const QJsonObject receipt = value.toObject();
        // Filled by position, in the order of ImMessageReceipt's fields. The reply is not matched
        // against msgIDList, so callers should go by each receipt's msgID rather than its index.
        result.data.append({receipt.value(u"msgID"_s).toString(),
                            receipt.value(u"conversationID"_s).toString(),
                            receipt.value(u"readCount"_s).toInt(), receipt.value(u"unreadCount"_s).toInt(),
                            receipt.value(u"isPeerRead"_s).toBool()});
    }
    co_return result;
}

} // namespace im
