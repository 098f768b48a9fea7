/*
 * Builds messages locally and turns each operation into one named request on the shared ImManager.
 * A message starts in a create method, which checks it and lets newMessage() fill the common
 * fields. sendMessage() then packs it into JSON and waits. Replies are parsed by
 * ImMessage::fromJson(), and the sequence numbers of sent and fetched messages go to noteSeq().
 * Failures come back as codes in ImResult. The methods here emit none of the class's signals.
 */
#include "imMessageManager.h"

#include "imManager.h"

#include <QJsonArray>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace im {

namespace {
// Counted in UTF-8 bytes, not characters: 4096 Chinese characters of 3 bytes each make exactly
// 12288 and still pass, one more is refused.
constexpr int maxContentBytes = 12 * 1024;
}

// Fills what both kinds of message share; the caller adds the content. seq, timestamps and
// conversationID keep their defaults, because they are first read from the service's reply to
// sendMessage().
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
    if (text.isEmpty() || text.toUtf8().size() > maxContentBytes)
        return {ImCode::invalidParameters, u"消息内容为空或超过 12 KB"_s, {}};
    ImResult<ImMessage> result = newMessage(ImElemType::text);
    result.data.text = text;
    return result;
}

ImResult<ImMessage> ImMessageManager::createCustomMessage(const QString &data, const QString &desc,
                                                          const QString &extension) const {
    // The three parts share one limit, so they are measured together. Unlike text, a custom
    // message may be empty.
    if ((data + desc + extension).toUtf8().size() > maxContentBytes)
        return {ImCode::invalidParameters, u"消息内容超过 12 KB"_s, {}};
    ImResult<ImMessage> result = newMessage(ImElemType::custom);
    result.data.customData = data;
    result.data.customDesc = desc;
    result.data.customExtension = extension;
    return result;
}

// On failure the caller gets its own message back, marked failed; on success it gets the one
// parsed from the reply, so callers should replace their copy with the result.
QCoro::Task<ImResult<ImMessage>> ImMessageManager::sendMessage(ImMessage message, QString receiver,
                                                               QString groupID, ImPriority priority) {
    // Equal when both are empty or both are filled, so one comparison refuses both cases. Nothing
    // has been sent by then, and the message comes back with its status unchanged.
    if (receiver.isEmpty() == groupID.isEmpty())
        co_return ImResult<ImMessage>{ImCode::invalidParameters, u"需要且只能指定接收者或群组之一"_s,
                                      message};
    // The type travels as its enum number, which ImMessage::fromJson() casts back. Renumbering
    // ImElemType would change the protocol.
    QJsonObject elem{{u"elemType"_s, int(message.elemType)}};
    if (message.elemType == ImElemType::text) {
        elem[u"textElem"_s] = QJsonObject{{u"text"_s, message.text}};
    } else {
        elem[u"customElem"_s] = QJsonObject{{u"data"_s, message.customData},
                                            {u"desc"_s, message.customDesc},
                                            {u"extension"_s, message.customExtension}};
    }
    QJsonObject params{{u"message"_s, elem},
                       {u"clientMsgID"_s, message.msgID},
                       {u"cloudCustomData"_s, message.cloudCustomData},
                       {u"priority"_s, int(priority)}};
    // Exactly one of the two is filled after the check at the top, so an empty groupID means a
    // one-to-one message.
    if (groupID.isEmpty())
        params[u"receiver"_s] = receiver;
    else
        params[u"groupID"_s] = groupID;
    auto task = m_core.call(u"sendMessage"_s, params);
    const ImReply reply = co_await task;
    if (reply.code != ImCode::ok) {
        // The copy keeps msgID. Passing it to sendMessage() again repeats the same clientMsgID,
        // which is how a second attempt is recognised.
        ImMessage failed = message;
        failed.status = ImMessageStatus::failed;
        co_return ImResult<ImMessage>{reply.code, reply.desc, failed};
    }
    // Only the reply carries seq, and fromJson() works out conversationID from it; noteSeq() needs
    // both, so the local message would not do here.
    const ImMessage sent = ImMessage::fromJson(reply.data.toObject(), m_core.loginUser());
    m_core.noteSeq(sent.conversationID, sent.seq);
    co_return ImResult<ImMessage>{ImCode::ok, {}, sent};
}

// The reference parameters are read only while the request is built, before the first wait.
// Reading them after co_await could touch objects the caller has already destroyed.
QCoro::Task<ImResult<QList<ImMessage>>>
ImMessageManager::getHistoryMessageList(const QString &conversationID, int count,
                                        const std::optional<ImMessage> &lastMsg,
                                        ImHistoryDirection direction) {
    QJsonObject params{{u"conversationID"_s, conversationID},
                       {u"count"_s, count},
                       {u"direction"_s, direction == ImHistoryDirection::older ? u"older"_s : u"newer"_s}};
    // Paging goes by sequence number, not by msgID. A message that was only created locally still
    // has seq 0 and marks no place in the history.
    if (lastMsg)
        params[u"lastMsgSeq"_s] = lastMsg->seq;
    auto task = m_core.call(u"getHistoryMessageList"_s, params);
    const ImReply reply = co_await task;
    // The code is passed on without a branch for failure: toArray() gives an empty array when the
    // reply holds none, so the loop does not run and the list stays empty.
    ImResult<QList<ImMessage>> result{reply.code, reply.desc, {}};
    for (const QJsonValue &value : reply.data.toArray()) {
        const ImMessage message = ImMessage::fromJson(value.toObject(), m_core.loginUser());
        m_core.noteSeq(message.conversationID, message.seq);
        result.data.append(message);
    }
    co_return result;
}

// The id is copied into the request before waiting. No local message is changed here; the caller
// learns only whether the request succeeded.
QCoro::Task<ImResult<void>> ImMessageManager::revokeMessage(const QString &msgID) {
    auto task = m_core.call(u"revokeMessage"_s, {{u"msgID"_s, msgID}});
    co_return toResult(co_await task);
}

// A reaction is addressed by message and reaction id together. The result has no data, so the new
// list of reactions is not part of the answer.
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

// Asks for all the messages in one request. Match the receipts by msgID, since their order and
// number are those of the reply.
QCoro::Task<ImResult<QList<ImMessageReceipt>>>
ImMessageManager::getMessageReadReceipts(const QStringList &msgIDList) {
    auto task =
        m_core.call(u"getMessageReadReceipts"_s, {{u"msgIDList"_s, QJsonArray::fromStringList(msgIDList)}});
    const ImReply reply = co_await task;
    ImResult<QList<ImMessageReceipt>> result{reply.code, reply.desc, {}};
    for (const QJsonValue &value : reply.data.toArray()) {
        const QJsonObject receipt = value.toObject();
        // Filled by position, so the values must follow the field order of ImMessageReceipt.
        // Swapping the two counts would still compile.
        result.data.append({receipt.value(u"msgID"_s).toString(),
                            receipt.value(u"conversationID"_s).toString(),
                            receipt.value(u"readCount"_s).toInt(), receipt.value(u"unreadCount"_s).toInt(),
                            receipt.value(u"isPeerRead"_s).toBool()});
    }
    co_return result;
}

} // namespace im
