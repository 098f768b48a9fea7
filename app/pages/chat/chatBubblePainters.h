#pragma once

#include "chatkit/widgets/bubblePainter.h"
#include "chatkit/widgets/fileBubblePainter.h"
#include "chatkit/widgets/imageBubblePainter.h"
#include "pages/chat/faceImages.h"
#include "provider/chat/customMessageKinds.h"

#include <QHash>

#include <memory>

class MessageHistory;
class NetworkImageCache;

// The client's own elements in the kit's message list: the custom payloads (cards, links, web
// links, call records, the group-created notice, polls, customer-service messages, "[自定义]"),
// the revoked notice with "重新编辑", the place with its pin, name and address, stickers, "[未知消息]"
// for a kind the client does not know, the kit's picture and file elements, and the text bubble
// `CustomTextElem` (the kit's text element and, once it came, the preview card of its first link).
// `painterFor` chooses one per message; a custom payload is decoded once per message and the
// result kept.
class ChatBubblePainters {
public:
    // Links the revoked row carries: "重新编辑".
    static inline const QString reEditLink = QStringLiteral("tarnwick-chat:reedit");
    // The quote above a reply's text: jumps to the quoted message.
    static inline const QString quoteLink = QStringLiteral("tarnwick-chat:quote");
    // A poll option's count: this, then the option's position in the poll.
    static inline const QString votersLink = QStringLiteral("tarnwick-chat:voters:");

    // `history` is asked for link previews as text rows are painted.
    ChatBubblePainters(MessageHistory &history, NetworkImageCache &images);
    ~ChatBubblePainters();

    const chatkit::BubblePainter &painterFor(const im::ImMessage &message) const;
    // The decoded payload of a custom message (cached by message id).
    const CustomMessageContent &contentOf(const im::ImMessage &message) const;
    // Shown names of the group's members for call tips; nothing until they are known.
    const QHash<QString, QString> *memberNames() const;
    bool isVote(const im::ImMessage &message) const;
    NetworkImageCache &images() const { return m_images; }
    const FaceImages &faces() const { return m_faces; }
    const MessageHistory &history() const { return m_history; }

private:
    class CustomPainter;
    class RevokedPainter;
    class CustomTextElem;
    class FacePainter;
    class LocationPainter;
    class UnknownPainter;

    MessageHistory &m_history;
    NetworkImageCache &m_images;
    FaceImages m_faces;
    std::unique_ptr<CustomTextElem> m_text;
    std::unique_ptr<FacePainter> m_face;
    chatkit::ImageBubblePainter m_image;
    chatkit::FileBubblePainter m_file;
    std::unique_ptr<CustomPainter> m_custom;
    std::unique_ptr<RevokedPainter> m_revoked;
    std::unique_ptr<LocationPainter> m_location;
    std::unique_ptr<UnknownPainter> m_unknown;
    mutable QHash<QString, CustomMessageContent> m_contents;
};
