#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace im {

// Result codes. 0 is success; the service's own refusals keep their codes (docs/sandbox.md).
namespace ImCode {
inline constexpr int ok = 0;
inline constexpr int timeout = 6012;
inline constexpr int notInitialized = 6013;
inline constexpr int notLoggedIn = 6014;
inline constexpr int invalidParameters = 6017;
inline constexpr int networkError = 9508;
inline constexpr int uploadFailed = 6008;
inline constexpr int fileTooLarge = 6009;
inline constexpr int userSigExpired = 70001;
inline constexpr int userSigInvalid = 70003;
} // namespace ImCode

// What every operation answers: a code (0 = success), a description and, on success, the data.
template <typename T> struct ImResult {
    int code = ImCode::ok;
    QString desc;
    T data{};
    bool ok() const { return code == ImCode::ok; }
};

template <> struct ImResult<void> {
    int code = ImCode::ok;
    QString desc;
    bool ok() const { return code == ImCode::ok; }
};

enum class ImConnectionState { disconnected, connecting, connected };

enum class ImElemType { text = 1, custom = 2, image = 3, file = 6, location = 7, face = 8 };
enum class ImMessageStatus { sending = 1, sent = 2, failed = 3, revoked = 6 };
enum class ImConversationType { c2c = 1, group = 2 };
enum class ImPriority { high = 1, normal = 2, low = 3 };

struct ImUserFullInfo {
    QString userID;
    QString nickName;
    QString faceUrl;
    static ImUserFullInfo fromJson(const QJsonObject &json);
};

struct ImReaction {
    QString reactionID;
    QStringList userIDs;
};

// What the service takes for pictures and files (docs/sandbox.md): larger ones are refused before
// any byte is sent.
namespace ImLimits {
inline constexpr qint64 maxImageBytes = 10 * 1024 * 1024;
inline constexpr qint64 maxFileBytes = 20 * 1024 * 1024;
} // namespace ImLimits

// One stored copy of a picture.
struct ImImage {
    QString url;
    qint64 size = 0;
    int width = 0;
    int height = 0;
};

// A picture: as sent, and its two smaller copies (the longer side at most 720 and 198 pixels).
struct ImImageElem {
    QString fileID; // the upload; empty until the picture has been uploaded
    QString fileName;
    ImImage original;
    ImImage large;
    ImImage thumb;
    QString localPath; // the picture to upload, on the sending side only
};

struct ImFileElem {
    QString fileID; // the upload; empty until the file has been uploaded
    QString fileName;
    qint64 fileSize = 0;
    QString url;
    QString localPath; // the file to upload, on the sending side only
};

// A place: `desc` is "name/////address".
struct ImLocationElem {
    QString desc;
    double latitude = 0;
    double longitude = 0;
};

// Who a group message mentions: members by user id, or everybody with `atAll`.
namespace ImAt {
inline const QString atAll = QStringLiteral("__kImSDK_MesssageAtALL__");
}

// A mention of the user in a conversation that the user has not read yet.
struct ImGroupAtInfo {
    qint64 seq = 0;
    int atType = 1; // 1 the user, 2 everybody, 3 both
};

// A sticker: `data` names the picture (e.g. "gcs01"), `index` the package it belongs to.
struct ImFaceElem {
    int index = 0;
    QString data;
};

struct ImMessage {
    QString msgID;
    qint64 seq = 0;
    qint64 timestamp = 0; // seconds
    qint64 timeMs = 0;
    ImElemType elemType = ImElemType::text;
    ImMessageStatus status = ImMessageStatus::sending;
    QString sender;
    QString nickName;
    QString faceUrl;
    QString userID;  // the peer of a one-to-one message
    QString groupID; // the group of a group message
    QString conversationID;
    bool isSelf = false;
    QString text;
    QString customData;
    QString customDesc;
    QString customExtension;
    QString cloudCustomData;
    // JSON kept on this device only (what the client learnt about the message, e.g. the preview
    // of its link); never sent.
    QString localCustomData;
    ImImageElem imageElem;
    ImFileElem fileElem;
    ImLocationElem locationElem;
    ImFaceElem faceElem;
    QStringList atUserList; // the members a group message mentions
    QList<ImReaction> reactions;
    // Delivered only to whoever was online and never stored (typing notices): no sequence.
    bool onlineOnly = false;

    // `self`: the logged-in user, which decides isSelf and the one-to-one peer.
    static ImMessage fromJson(const QJsonObject &json, const QString &self);
};

struct ImConversation {
    QString conversationID;
    ImConversationType type = ImConversationType::c2c;
    QString userID;
    QString groupID;
    QString showName;
    QString faceUrl;
    QString groupType;
    int unreadCount = 0;
    bool isPinned = false;
    int recvOpt = 0;
    std::optional<ImMessage> lastMessage;
    QString draftText;
    qint64 draftTimestamp = 0;
    QList<ImGroupAtInfo> groupAtInfoList; // the user's unread mentions

    qint64 orderKey = 0;
    static ImConversation fromJson(const QJsonObject &json, const QString &self);
};

struct ImConversationResult {
    QList<ImConversation> conversationList;
    QString nextSeq;
    bool isFinished = true;
};

struct ImFriendInfo {
    QString userID;
    QString friendRemark;
    ImUserFullInfo userProfile;
    static ImFriendInfo fromJson(const QJsonObject &json);
};

struct ImFriendApplication {
    QString userID;
    QString nickName;
    QString faceUrl;
    QString addWording;
    qint64 addTime = 0;
    int type = 1; // 1 a request to me, 2 a request I sent
    static ImFriendApplication fromJson(const QJsonObject &json);
};

struct ImFriendApplicationResult {
    int unreadCount = 0;
    QList<ImFriendApplication> friendApplicationList;
};

struct ImGroupInfo {
    QString groupID;
    QString groupName;
    QString groupType;
    QString faceUrl;
    QString owner;
    int memberCount = 0;
};

struct ImGroupMemberInfo {
    QString userID;
    QString nickName;
    QString faceUrl;
    int role = 200; // 200 member, 300 admin, 400 owner
    qint64 joinTime = 0;
};

struct ImGroupMemberResult {
    QString nextSeq; // "0" when there are no more
    QList<ImGroupMemberInfo> memberInfoList;
};

struct ImGroupApplication {
    QString groupID;
    QString fromUser;
    QString fromUserNickName;
    QString fromUserFaceUrl;
    QString requestMsg;
    qint64 addTime = 0;
    int handleStatus = 0; // 0 not handled yet
};

struct ImMessageReceipt {
    QString msgID;
    QString conversationID;
    int readCount = 0;
    int unreadCount = 0;
    bool isPeerRead = false;
};

// Someone in a conversation read it up to `readSeq`.
struct ImReadReceipt {
    QString conversationID;
    QString reader;
    qint64 readSeq = 0;
};

} // namespace im
