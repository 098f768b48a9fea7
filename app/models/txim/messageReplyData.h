#pragma once

#include <QString>

#include <optional>

// The message a reply quotes, carried in the reply's cloud custom data under "messageReply" (the
// form the chat kits share): its id, a short summary, who sent it, its element type, its time
// (seconds) and sequence, so that the quote can be shown and the original found again.
struct MessageReplyData {
    QString messageID;
    QString messageAbstract;
    QString messageSender; // the shown name
    int messageType = 1;
    qint64 messageTime = 0;
    qint64 messageSeq = 0;

    // The quote a message's cloud custom data holds; nothing when it holds none (or no usable one).
    static std::optional<MessageReplyData> fromCloudCustomData(const QString &cloudCustomData);
    // `cloudCustomData` with the quote put in (other members kept).
    static QString withReply(const QString &cloudCustomData, const MessageReplyData &reply);

    bool operator==(const MessageReplyData &) const = default;
};
