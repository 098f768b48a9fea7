/*
 * Turns the service's JSON objects into the structs of this namespace. Reading is lenient: a
 * missing key, or a value of the wrong JSON type, gives an empty or zero value or the default
 * named in the call, and no error is reported. Parsers build on one another: a conversation parses
 * its last message and a friend entry its profile. The logged-in user's id is handed down as
 * `self`, because the JSON alone does not tell which side of a message is the user's.
 */
#include "imTypes.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace im {

namespace {

// The values are matched to the fields of ImImage by position, so their order here must follow the
// struct. An absent picture arrives as an empty object and gives an empty url with zero sizes.
ImImage imageOf(const QJsonObject &json) {
    return {json.value(u"url"_s).toString(), json.value(u"size"_s).toInteger(),
            json.value(u"width"_s).toInt(), json.value(u"height"_s).toInt()};
}

} // namespace

// Filled by position: all three fields are strings, so reordering them in the struct would still
// compile and silently swap their values.
ImUserFullInfo ImUserFullInfo::fromJson(const QJsonObject &json) {
    return {json.value(u"userID"_s).toString(), json.value(u"nickName"_s).toString(),
            json.value(u"faceUrl"_s).toString()};
}

// The localPath fields and localCustomData are not read here and stay empty in the result.
ImMessage ImMessage::fromJson(const QJsonObject &json, const QString &self) {
    ImMessage message;
    message.msgID = json.value(u"msgID"_s).toString();
    message.seq = json.value(u"seq"_s).toInteger();
    message.timestamp = json.value(u"timestamp"_s).toInteger();
    message.timeMs = json.value(u"timeMs"_s).toInteger();
    // The cast does not check the number: one without an enumerator, such as 4, is kept as it is,
    // so code that switches on the type must cope with it.
    message.elemType = ImElemType(json.value(u"elemType"_s).toInt(1));
    // Without a status the message counts as sent (2), unlike a default-constructed ImMessage,
    // which starts as sending.
    message.status = ImMessageStatus(json.value(u"status"_s).toInt(2));
    message.sender = json.value(u"sender"_s).toString();
    message.nickName = json.value(u"nickName"_s).toString();
    message.faceUrl = json.value(u"faceUrl"_s).toString();
    message.groupID = json.value(u"groupID"_s).toString();
    message.isSelf = message.sender == self;
    // An empty groupID marks a one-to-one message, whose peer is the other side. For self "a", a
    // message from "a" to "b" and one from "b" to "a" both get userID "b" and conversationID
    // "c2c_b", so both directions share one conversation. In a group message userID stays empty.
    if (message.groupID.isEmpty()) {
        const QString receiver = json.value(u"receiver"_s).toString();
        message.userID = message.isSelf ? receiver : message.sender;
        message.conversationID = u"c2c_"_s + message.userID;
    } else {
        message.conversationID = u"group_"_s + message.groupID;
    }
    // The element objects are read whatever elemType says; those absent from the JSON leave their
    // fields at empty or zero.
    message.text = json.value(u"textElem"_s).toObject().value(u"text"_s).toString();
    const QJsonObject custom = json.value(u"customElem"_s).toObject();
    message.customData = custom.value(u"data"_s).toString();
    message.customDesc = custom.value(u"desc"_s).toString();
    message.customExtension = custom.value(u"extension"_s).toString();
    message.cloudCustomData = json.value(u"cloudCustomData"_s).toString();
    message.onlineOnly = json.value(u"onlineOnly"_s).toBool();
    const QJsonObject image = json.value(u"imageElem"_s).toObject();
    message.imageElem.fileID = image.value(u"fileID"_s).toString();
    message.imageElem.fileName = image.value(u"fileName"_s).toString();
    message.imageElem.original = imageOf(image.value(u"original"_s).toObject());
    message.imageElem.large = imageOf(image.value(u"large"_s).toObject());
    message.imageElem.thumb = imageOf(image.value(u"thumb"_s).toObject());
    const QJsonObject file = json.value(u"fileElem"_s).toObject();
    message.fileElem.fileID = file.value(u"fileID"_s).toString();
    message.fileElem.fileName = file.value(u"fileName"_s).toString();
    message.fileElem.fileSize = file.value(u"fileSize"_s).toInteger();
    message.fileElem.url = file.value(u"url"_s).toString();
    const QJsonObject location = json.value(u"locationElem"_s).toObject();
    message.locationElem = {location.value(u"desc"_s).toString(), location.value(u"latitude"_s).toDouble(),
                            location.value(u"longitude"_s).toDouble()};
    const QJsonObject face = json.value(u"faceElem"_s).toObject();
    message.faceElem = {face.value(u"index"_s).toInt(), face.value(u"data"_s).toString()};
    for (const QJsonValue &user : json.value(u"atUserList"_s).toArray())
        message.atUserList << user.toString();
    for (const QJsonValue &value : json.value(u"reactions"_s).toArray()) {
        const QJsonObject reaction = value.toObject();
        QStringList users;
        for (const QJsonValue &user : reaction.value(u"userIDs"_s).toArray())
            users << user.toString();
        message.reactions.append({reaction.value(u"reactionID"_s).toString(), users});
    }
    return message;
}

// Unlike in ImMessage::fromJson, the conversationID is taken from the JSON and not built from the
// user or group id.
ImConversation ImConversation::fromJson(const QJsonObject &json, const QString &self) {
    ImConversation conversation;
    conversation.conversationID = json.value(u"conversationID"_s).toString();
    conversation.type = ImConversationType(json.value(u"type"_s).toInt(1));
    conversation.userID = json.value(u"userID"_s).toString();
    conversation.groupID = json.value(u"groupID"_s).toString();
    conversation.showName = json.value(u"showName"_s).toString();
    conversation.faceUrl = json.value(u"faceUrl"_s).toString();
    conversation.groupType = json.value(u"groupType"_s).toString();
    conversation.unreadCount = json.value(u"unreadCount"_s).toInt();
    conversation.isPinned = json.value(u"isPinned"_s).toBool();
    conversation.recvOpt = json.value(u"recvOpt"_s).toInt();
    // Without this check a null or missing lastMessage would become a real entry: an empty text
    // message marked sent, with conversationID "c2c_".
    if (json.value(u"lastMessage"_s).isObject())
        conversation.lastMessage = ImMessage::fromJson(json.value(u"lastMessage"_s).toObject(), self);
    conversation.draftText = json.value(u"draftText"_s).toString();
    conversation.draftTimestamp = json.value(u"draftTimestamp"_s).toInteger();
    conversation.orderKey = json.value(u"orderKey"_s).toInteger();
    for (const QJsonValue &value : json.value(u"groupAtInfoList"_s).toArray()) {
        const QJsonObject at = value.toObject();
        conversation.groupAtInfoList.append({at.value(u"seq"_s).toInteger(), at.value(u"atType"_s).toInt(1)});
    }
    return conversation;
}

// The friend's userID is read beside the profile, so it is set even when userProfile is missing.
ImFriendInfo ImFriendInfo::fromJson(const QJsonObject &json) {
    return {json.value(u"userID"_s).toString(), json.value(u"friendRemark"_s).toString(),
            ImUserFullInfo::fromJson(json.value(u"userProfile"_s).toObject())};
}

ImFriendApplication ImFriendApplication::fromJson(const QJsonObject &json) {
    return {json.value(u"userID"_s).toString(),   json.value(u"nickName"_s).toString(),
            json.value(u"faceUrl"_s).toString(),  json.value(u"addWording"_s).toString(),
            json.value(u"addTime"_s).toInteger(), json.value(u"type"_s).toInt(1)};
}

} // namespace im
