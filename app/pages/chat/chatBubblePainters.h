#pragma once

#include "chatkit/widgets/bubblePainter.h"
#include "chatkit/widgets/fileBubblePainter.h"
#include "chatkit/widgets/imageBubblePainter.h"
#include "chatkit/widgets/textBubblePainter.h"
#include "provider/chat/customMessageKinds.h"

#include <QHash>

#include <memory>

class MessageHistory;
class NetworkImageCache;

// The client's own elements in the kit's message list: the custom payloads (cards, links, web
// links, call records, the group-created notice, polls, customer-service messages, "[自定义]"),
// the revoked notice with "重新编辑", the place with its pin, name and address, "[未知消息]" for a
// kind the client does not know, and the kit's text, picture and file elements. `painterFor`
// chooses one per message; a custom payload is decoded once per message and the result kept.
class ChatBubblePainters {
public:
    // Links the revoked row carries: "重新编辑".
    static inline const QString reEditLink = QStringLiteral("tarnwick-chat:reedit");
    // A poll option's count: this, then the option's position in the poll.
    static inline const QString votersLink = QStringLiteral("tarnwick-chat:voters:");

    ChatBubblePainters(const MessageHistory &history, NetworkImageCache &images);
    ~ChatBubblePainters();

    const chatkit::BubblePainter &painterFor(const im::ImMessage &message) const;
    // The decoded payload of a custom message (cached by message id).
    const CustomMessageContent &contentOf(const im::ImMessage &message) const;
    // Shown names of the group's members for call tips; nothing until they are known.
    const QHash<QString, QString> *memberNames() const;
    bool isVote(const im::ImMessage &message) const;
    NetworkImageCache &images() const { return m_images; }
    const MessageHistory &history() const { return m_history; }

private:
    class CustomPainter;
    class RevokedPainter;
    class LocationPainter;
    class UnknownPainter;

    const MessageHistory &m_history;
    NetworkImageCache &m_images;
    chatkit::TextBubblePainter m_text;
    chatkit::ImageBubblePainter m_image;
    chatkit::FileBubblePainter m_file;
    std::unique_ptr<CustomPainter> m_custom;
    std::unique_ptr<RevokedPainter> m_revoked;
    std::unique_ptr<LocationPainter> m_location;
    std::unique_ptr<UnknownPainter> m_unknown;
    mutable QHash<QString, CustomMessageContent> m_contents;
};
