#include "models/txim/messageReplyData.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {
const QString replyKey = u"messageReply"_s;
} // namespace

std::optional<MessageReplyData> MessageReplyData::fromCloudCustomData(const QString &cloudCustomData) {
    if (!cloudCustomData.contains(replyKey))
        return std::nullopt;
    const QJsonValue value = QJsonDocument::fromJson(cloudCustomData.toUtf8()).object().value(replyKey);
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject reply = value.toObject();
    if (!reply.value(u"messageID"_s).isString() || reply.value(u"messageID"_s).toString().isEmpty())
        return std::nullopt;
    return MessageReplyData{
        reply.value(u"messageID"_s).toString(),     reply.value(u"messageAbstract"_s).toString(),
        reply.value(u"messageSender"_s).toString(), reply.value(u"messageType"_s).toInt(1),
        reply.value(u"messageTime"_s).toInteger(),  reply.value(u"messageSeq"_s).toInteger()};
}

QString MessageReplyData::withReply(const QString &cloudCustomData, const MessageReplyData &reply) {
    QJsonObject data = QJsonDocument::fromJson(cloudCustomData.toUtf8()).object();
    data.insert(replyKey, QJsonObject{{u"messageID"_s, reply.messageID},
                                      {u"messageAbstract"_s, reply.messageAbstract},
                                      {u"messageSender"_s, reply.messageSender},
                                      {u"messageType"_s, reply.messageType},
                                      {u"messageTime"_s, reply.messageTime},
                                      {u"messageSeq"_s, reply.messageSeq},
                                      {u"version"_s, 1}});
    return QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
}
