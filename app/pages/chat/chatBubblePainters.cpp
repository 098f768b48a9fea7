/*
 * Measures and draws the contents of chat bubbles and decides which painter a message gets.
 * painterFor() chooses by status and element type; the painter is then asked for size, drawing and
 * the link under a point. These answers have to describe the same layout, so the painters build
 * their texts in small shared helpers and repeat the same offsets. Custom payloads are decoded
 * through contentOf(), which stores the result by message id. The custom painter reaches that
 * store, the member names and the image cache through its owner.
 */
#include "pages/chat/chatBubblePainters.h"

#include "chatkit/widgets/textDocumentPainter.h"
#include "controls/icons/icons.h"
#include "imagecache/networkImageCache.h"
#include "provider/chat/chatResources.h"
#include "provider/chat/messageHistory.h"
#include "services/format/formatNum.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

// Custom elements sit in a bubble at most 240 pixels wide.
constexpr int customContentWidth = 216;
constexpr int coverSize = 200;
constexpr int callIconSize = 16;
const QColor webLinkColour(0xFF006EFD);
const QColor cardTitleColour(0xFF333333);
const QColor cardLinkColour(0xFF1A5599);
const QColor tipColour(0xFF888888);

QFont sized(const QFont &base, qreal points) {
    QFont font = base;
    font.setPointSizeF(points);
    return font;
}

// A `points` value of 0 keeps the size of the style's font; a positive value replaces it on a
// copy, so the shared style is not changed.
chatkit::RichText plain(const QString &text, const chatkit::ChatKitStyle &style, qreal points = 0) {
    return {text, chatkit::RichText::Source::PlainWithLinks,
            points > 0 ? sized(style.font, points) : style.font, style.bubbleText, style.linkText};
}

// A web link: the title with the caption in link colour as one paragraph, the description below.
QString webLinkHtml(const WebLinkMessage &link) {
    QString html = link.title.value_or(QString()).toHtmlEscaped();
    // The href is a fixed marker and not the address. CustomPainter::linkAt() takes a hit on it as
    // a hit on the caption and then returns the address from the message. Without a caption text
    // no anchor is written, so there is nothing to hit.
    if (link.hyperlinksText && !link.hyperlinksText->key.isEmpty())
        html += u"<a href=\"weblink\" style=\"color:#006EFD;text-decoration:none\">"_s +
                link.hyperlinksText->key.toHtmlEscaped() + u"</a>"_s;
    return html;
}

} // namespace

// Every custom payload. Sizes follow the payload's kind; a link under the pointer is the address
// the element opens (checked again by the page before anything is opened).
class ChatBubblePainters::CustomPainter : public chatkit::BubblePainter {
public:
    // Runs while the owner is still being constructed, so it may store the reference but must not
    // call anything on the owner.
    explicit CustomPainter(const ChatBubblePainters &owner)
        : m_owner(owner) {}

    // Group call notices stand in the chat without a bubble around them; the other custom kinds
    // get one.
    Frame frame(const im::ImMessage &message) const override {
        return m_owner.contentOf(message).kind == CustomBubbleKind::groupCall ? Frame::Bare : Frame::Bubble;
    }

    // Has to agree with paint() for every kind: what is reserved here is the box that paint()
    // fills. The casts with as<>() are dereferenced without a check, so they rely on the decoded
    // type matching the kind of the case.
    QSize size(const im::ImMessage &message, int maxWidth,
               const chatkit::ChatKitStyle &style) const override {
        const CustomMessageContent &content = m_owner.contentOf(message);
        const int width = std::min(maxWidth, customContentWidth);
        switch (content.kind) {
        case CustomBubbleKind::groupCall: {
            // Without a tip the message takes no room, and paint() draws nothing for it either.
            const std::optional<QString> tip = groupTip(message, content);
            if (!tip)
                return {0, 0};
            // The notice may use the full width, unlike the kinds below that are held to
            // customContentWidth.
            return tipText(*tip, style).size(maxWidth);
        }
        case CustomBubbleKind::call: {
            // Icon, a gap of 4 and the text on one line: a text 60 wide in a font 18 high needs 80
            // by 18. paintCall() shares out the same width.
            const QFontMetrics metrics(style.font);
            return {callIconSize + 4 +
                        metrics.horizontalAdvance(CallTexts::callText(*content.as<CallingMessage>())),
                    std::max(callIconSize, metrics.height())};
        }
        case CustomBubbleKind::goodsShare:
        case CustomBubbleKind::contentShare:
        case CustomBubbleKind::holeShare: {
            // A square cover, a gap of 6, then title and link line with 4 between them. With a
            // font height of 20 this is 200 by 250. The size is fixed and does not follow
            // maxWidth.
            const QFontMetrics metrics(sized(style.font, 14));
            return {coverSize, coverSize + 6 + 2 * metrics.height() + 4};
        }
        case CustomBubbleKind::link: {
            // The two parts are stacked, so the wider one gives the width and the heights add up:
            // 120 by 16 above 180 by 16 makes 180 by 32.
            const QSize text = linkText(content, style).size(width);
            const QSize line = linkLine(content, style).size(width);
            return {std::max(text.width(), line.width()), text.height() + line.height()};
        }
        case CustomBubbleKind::poll:
            return pollCard(message, content, style).size(width);
        case CustomBubbleKind::webLink: {
            const QSize head = webLinkHead(content, style).size(width);
            const QSize description = webLinkDescription(content, style).size(width);
            return {std::max(head.width(), description.width()), head.height() + description.height()};
        }
        // The remaining kinds are shown as one plain text, which textOf() chooses.
        default:
            return plain(textOf(message, content), style).size(width);
        }
    }

    // Draws into the box that size() asked for, using the same helpers and offsets; a change to
    // one kind's layout has to be made in both methods, and in linkAt() where that kind has links.
    void paint(QPainter &painter, const QRect &box, const im::ImMessage &message,
               const chatkit::BubbleState &state) const override {
        const CustomMessageContent &content = m_owner.contentOf(message);
        const chatkit::ChatKitStyle &style = state.style;
        switch (content.kind) {
        case CustomBubbleKind::groupCall:
            if (const std::optional<QString> tip = groupTip(message, content))
                tipText(*tip, style).paint(painter, box.topLeft(), box.width());
            return;
        case CustomBubbleKind::call:
            paintCall(painter, box, message, *content.as<CallingMessage>(), style);
            return;
        case CustomBubbleKind::goodsShare:
            paintCard(painter, box, content.as<GoodsShareMessage>()->coverUrl,
                      content.as<GoodsShareMessage>()->title, content.kind, style);
            return;
        case CustomBubbleKind::contentShare:
            paintCard(painter, box, content.as<ContentShareMessage>()->coverUrl,
                      content.as<ContentShareMessage>()->title, content.kind, style);
            return;
        case CustomBubbleKind::holeShare:
            paintCard(painter, box, content.as<HoleShareMessage>()->coverUrl,
                      content.as<HoleShareMessage>()->title, content.kind, style);
            return;
        case CustomBubbleKind::link: {
            const chatkit::RichText text = linkText(content, style);
            // The height is measured again at the box's own width, since wrapping at that width
            // decides where the link line begins.
            const int textHeight = text.size(box.width()).height();
            text.paint(painter, box.topLeft(), box.width());
            linkLine(content, style).paint(painter, box.topLeft() + QPoint(0, textHeight), box.width());
            return;
        }
        case CustomBubbleKind::poll:
            pollCard(message, content, style).paint(painter, box.topLeft(), box.width());
            return;
        case CustomBubbleKind::webLink: {
            const chatkit::RichText head = webLinkHead(content, style);
            const int headHeight = head.size(box.width()).height();
            head.paint(painter, box.topLeft(), box.width());
            webLinkDescription(content, style)
                .paint(painter, box.topLeft() + QPoint(0, headHeight), box.width());
            return;
        }
        default:
            plain(textOf(message, content), style).paint(painter, box.topLeft(), box.width());
            return;
        }
    }

    // `pos` counts from the top left of the content. Kinds without a branch here have no links and
    // give an empty string.
    QString linkAt(const im::ImMessage &message, const QSize &box, QPoint pos,
                   const chatkit::ChatKitStyle &style) const override {
        const CustomMessageContent &content = m_owner.contentOf(message);
        if (content.kind == CustomBubbleKind::link) {
            // The link line starts below the text, so the point is moved up by the text's height
            // before testing: with a text 32 high, a click at y 40 is tested at y 8 of the line. A
            // hit there returns the link stored in the message; otherwise the text is searched for
            // links of its own.
            const int textHeight = linkText(content, style).size(box.width()).height();
            if (pos.y() >= textHeight &&
                !linkLine(content, style).linkAt(pos - QPoint(0, textHeight), box.width()).isEmpty())
                return content.as<LinkMessage>()->link.value_or(QString());
            return linkText(content, style).linkAt(pos, box.width());
        }
        // The addresses returned for a poll are the ones pollCard() writes, made of votersLink and
        // the option's index.
        if (content.kind == CustomBubbleKind::poll)
            return pollCard(message, content, style).linkAt(pos, box.width());
        if (content.kind == CustomBubbleKind::webLink) {
            // The hit only tells that the pointer is on the caption; what it returned is the
            // marker from webLinkHtml(), so the address is taken from the message instead. The
            // description below the head takes no part in this test.
            if (webLinkHead(content, style).linkAt(pos, box.width()).isEmpty())
                return {};
            const WebLinkMessage *link = content.as<WebLinkMessage>();
            return link->hyperlinksText ? link->hyperlinksText->value : QString();
        }
        return {};
    }

    QString copyText(const im::ImMessage &message) const override {
        const CustomMessageContent &content = m_owner.contentOf(message);
        // Of the custom kinds, the link message alone offers text to copy, and it gives its text
        // without the link line.
        if (const LinkMessage *link = content.as<LinkMessage>())
            return link->text.value_or(QString());
        return {};
    }

private:
    // The wording depends on whether the message is the user's own and on the group's member
    // names, which may be null when the history has none. An empty result means there is nothing
    // to show.
    std::optional<QString> groupTip(const im::ImMessage &message, const CustomMessageContent &content) const {
        return CallTexts::groupTip(*content.as<CallingMessage>(), message.isSelf, m_owner.memberNames());
    }

    // Text and links share one colour, so an address inside a notice does not stand out.
    static chatkit::RichText tipText(const QString &tip, const chatkit::ChatKitStyle &style) {
        return {tip, chatkit::RichText::Source::PlainWithLinks, sized(style.font, 9), tipColour, tipColour,
                1.0};
    }

    QString textOf(const im::ImMessage &message, const CustomMessageContent &content) const {
        switch (content.kind) {
        case CustomBubbleKind::customerService:
            // A missing content falls back to the description sent with the message. A content
            // that is present but empty is kept as it is.
            return content.as<CustomerServiceMessage>()->content.value_or(message.customDesc);
        default:
            return CustomMessageKinds::plainText(content);
        }
    }

    // A poll: its title, then each option with its count of votes as a link to the option's voters.
    static chatkit::RichText pollCard(const im::ImMessage &message, const CustomMessageContent &content,
                                      const chatkit::ChatKitStyle &style) {
        QString html;
        // A poll can reach this point without a decoded PollMessage. The options are then left out
        // and the title is read straight from the message's data.
        if (const PollMessage *poll = content.as<PollMessage>()) {
            html = u"<b>[投票] "_s + poll->title.value_or(QString()).toHtmlEscaped() + u"</b>"_s;
            for (qsizetype i = 0; i < poll->options.size(); ++i) {
                const PollMessage::Option &option = poll->options.at(i);
                html += u"<br><a href=\""_s + votersLink + QString::number(i) +
                        u"\" style=\"text-decoration:none\">"_s + option.text.toHtmlEscaped() + u"　"_s +
                        u"%1票"_s.arg(option.voters.size()) + u"</a>"_s;
            }
        } else {
            // Data that is not valid JSON, or has no title, gives an empty string at the end of
            // this chain, which leaves just the "[投票]" mark.
            html = u"<b>[投票] "_s +
                   QJsonDocument::fromJson(message.customData.toUtf8())
                       .object()
                       .value(u"title"_s)
                       .toString()
                       .toHtmlEscaped() +
                   u"</b>"_s;
        }
        return {html, chatkit::RichText::Source::Html, style.font, style.bubbleText, style.linkText};
    }

    static chatkit::RichText linkText(const CustomMessageContent &content,
                                      const chatkit::ChatKitStyle &style) {
        return plain(content.as<LinkMessage>()->text.value_or(QString()), style, 12);
    }
    static chatkit::RichText linkLine(const CustomMessageContent &content,
                                      const chatkit::ChatKitStyle &style) {
        return {CustomMessageKinds::linkMarkdown(*content.as<LinkMessage>()),
                chatkit::RichText::Source::Markdown, sized(style.font, 12), style.bubbleText, style.linkText};
    }
    static chatkit::RichText webLinkHead(const CustomMessageContent &content,
                                         const chatkit::ChatKitStyle &style) {
        // Built as HTML of escaped parts, so the sender's texts stay texts.
        chatkit::RichText head{webLinkHtml(*content.as<WebLinkMessage>()), chatkit::RichText::Source::Html,
                               sized(style.font, 12), style.bubbleText, webLinkColour};
        return head;
    }
    static chatkit::RichText webLinkDescription(const CustomMessageContent &content,
                                                const chatkit::ChatKitStyle &style) {
        return plain(content.as<WebLinkMessage>()->description.value_or(QString()), style, 10);
    }

    // The text width is measured with the style's font, as in size(), so icon, gap and text fill
    // the reserved box exactly.
    void paintCall(QPainter &painter, const QRect &box, const im::ImMessage &message,
                   const CallingMessage &call, const chatkit::ChatKitStyle &style) const {
        const QString text = CallTexts::callText(call);
        // A call type of 1 counts as a voice call; other values get the camera icon.
        const bool voice = call.callType == 1;
        const Icon icon = voice ? Icon::MessageSquare : Icon::Camera;
        const QFontMetrics metrics(style.font);
        const int textWidth = metrics.horizontalAdvance(text);
        // The icon stands after the text on own messages, before it on others'.
        const bool own = message.isSelf;
        // With a box starting at 0 and a text 60 wide, an own message has its text at 0 and the
        // icon at 64; another person's has the icon at 0 and the text at 20. Both end at 80.
        const QRect iconBox(own ? box.left() + textWidth + 4 : box.left(),
                            box.center().y() - callIconSize / 2, callIconSize, callIconSize);
        const QRect textBox(own ? box.left() : box.left() + callIconSize + 4, box.top(), textWidth,
                            box.height());
        // Just the camera of an own message gets the primary colour; the other combinations use
        // the text colour.
        Icons::paint(painter, iconBox, icon, own && !voice ? style.primary : style.bubbleText);
        painter.setPen(style.bubbleText);
        painter.setFont(style.font);
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text);
    }

    void paintCard(QPainter &painter, const QRect &box, const QString &cover, const QString &title,
                   CustomBubbleKind kind, const chatkit::ChatKitStyle &style) const {
        Q_UNUSED(style);
        const QRect coverBox(box.topLeft(), QSize(coverSize, coverSize));
        // Asks for the picture at the cover's size and the device's pixel ratio. While none is
        // available the result is null and a grey plate fills the same rounded shape, so the
        // card's layout does not depend on the picture.
        const QImage image = m_owner.images().imageOrRequest(
            {QUrl(cover), coverBox.size(), ImageFit::Crop, false, painter.device()->devicePixelRatioF()});
        QPainterPath clip;
        clip.addRoundedRect(coverBox, 4, 4);
        if (image.isNull()) {
            painter.fillPath(clip, QColor(0xFFD8D8D8));
        } else {
            // The clip must not outlast the picture: without save and restore it would also cut
            // away the title and the link line, which lie below the cover.
            painter.save();
            painter.setClipPath(clip);
            painter.drawImage(coverBox, image);
            painter.restore();
        }
        const QFont font = sized(style.font, 14);
        const QFontMetrics metrics(font);
        painter.setFont(font);
        painter.setPen(cardTitleColour);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height. For
        // a box at 0 it is 199, and adding 7 gives 206: the cover's 200 and the gap of 6 counted
        // in size().
        const QRect titleBox(box.left(), coverBox.bottom() + 7, coverSize, metrics.height());
        // The title gets one line and is shortened with an ellipsis at the cover's width, because
        // size() reserves no room for wrapping.
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(title, Qt::ElideRight, coverSize));
        painter.setPen(cardLinkColour);
        // With a font height of 20 the title starts at 206 and this line at 230, ending at 250,
        // the height size() gave.
        painter.drawText(titleBox.translated(0, metrics.height() + 4), Qt::AlignLeft | Qt::AlignVCenter,
                         CustomMessageKinds::shareLinkText(kind));
    }

    // The owner holds this painter, so the reference stays valid for as long as the painter
    // exists.
    const ChatBubblePainters &m_owner;
};

// A revoked message: the notice centred, with "重新编辑" while the own text may be edited again.
class ChatBubblePainters::RevokedPainter : public chatkit::BubblePainter {
public:
    explicit RevokedPainter(const MessageHistory &history)
        : m_history(history) {}

    // A notice has no bubble, whoever sent the message.
    Frame frame(const im::ImMessage &) const override { return Frame::Bare; }
    QSize size(const im::ImMessage &message, int maxWidth,
               const chatkit::ChatKitStyle &style) const override {
        // The extra 20 are a margin of 10 above and 10 below. paint() and linkAt() both move by
        // the upper 10; with a different shift in one of them, clicks would miss the drawn link.
        return textOf(message, style).size(maxWidth) + QSize(0, 20);
    }
    void paint(QPainter &painter, const QRect &box, const im::ImMessage &message,
               const chatkit::BubbleState &state) const override {
        textOf(message, state.style).paint(painter, box.topLeft() + QPoint(0, 10), box.width());
    }
    QString linkAt(const im::ImMessage &message, const QSize &box, QPoint pos,
                   const chatkit::ChatKitStyle &style) const override {
        // The point is moved into the text's own coordinates: a click at y 18 of the box is tested
        // at y 8 of the text.
        return textOf(message, style).linkAt(pos - QPoint(0, 10), box.width());
    }

private:
    chatkit::RichText textOf(const im::ImMessage &message, const chatkit::ChatKitStyle &style) const {
        // The notice is asked for anew on each call and not kept, so the link for editing again
        // disappears once the history no longer offers it.
        const MessageHistory::RevokedNotice notice = m_history.revokedNotice(message);
        QString html = notice.text.toHtmlEscaped();
        // The notice is escaped before this markup is added, so names or texts inside it cannot
        // become tags. reEditLink is what linkAt() returns when the link is hit.
        if (notice.offersReEdit)
            html += u"<a href=\""_s + reEditLink + u"\" style=\"text-decoration:none\">重新编辑</a>"_s;
        return {html, chatkit::RichText::Source::Html, sized(style.font, 9), tipColour, style.primary, 1.0};
    }

    const MessageHistory &m_history;
};

// A place: the pin, then the name (wrapping) and the address below it, at most 240 pixels wide.
class ChatBubblePainters::LocationPainter : public chatkit::BubblePainter {
public:
    static constexpr int pinSize = 28;
    static constexpr int pinGap = 6;

    QSize size(const im::ImMessage &message, int maxWidth,
               const chatkit::ChatKitStyle &style) const override {
        const int width = std::min(maxWidth, customContentWidth);
        // At the full width of 216 the text gets 182, after 28 for the pin and 6 for the gap. In a
        // very narrow view the lower limit of 40 applies, so the text still has some length to
        // wrap in.
        const int textWidth = std::max(40, width - pinSize - pinGap);
        const ChatResources::LocationText place = ChatResources::splitLocation(message.locationElem.desc);
        // Either part may be missing, so the text starts empty and grows. A name of 100 by 17
        // above an address of 150 by 13 makes 150 by 30, and 184 by 30 with the pin and gap.
        QSize text(0, 0);
        if (!place.name.isEmpty())
            text = nameText(place.name, style).size(textWidth);
        if (place.address) {
            const QSize address = addressText(*place.address, style).size(textWidth);
            text = QSize(std::max(text.width(), address.width()), text.height() + address.height());
        }
        return {pinSize + pinGap + text.width(), std::max(pinSize, text.height())};
    }
    void paint(QPainter &painter, const QRect &box, const im::ImMessage &message,
               const chatkit::BubbleState &state) const override {
        Icons::paint(painter, QRect(box.topLeft(), QSize(pinSize, pinSize)), Icon::MapPin, pinColour);
        const ChatResources::LocationText place = ChatResources::splitLocation(message.locationElem.desc);
        const QPoint textAt = box.topLeft() + QPoint(pinSize + pinGap, 0);
        // The reverse of the sum in size(): taking pin and gap off the box leaves the text its
        // measured width. Changing the sum in one place alone would make the lines wrap
        // differently from the reserved height.
        const int textWidth = box.width() - pinSize - pinGap;
        // Stays 0 without a name, which puts the address at the top.
        int nameHeight = 0;
        if (!place.name.isEmpty()) {
            const chatkit::RichText name = nameText(place.name, state.style);
            nameHeight = name.size(textWidth).height();
            name.paint(painter, textAt, textWidth);
        }
        if (place.address)
            addressText(*place.address, state.style)
                .paint(painter, textAt + QPoint(0, nameHeight), textWidth);
    }
    // The two parts are joined with a space into one line; without an address the name alone is
    // copied.
    QString copyText(const im::ImMessage &message) const override {
        const ChatResources::LocationText place = ChatResources::splitLocation(message.locationElem.desc);
        return place.address ? place.name + u' ' + *place.address : place.name;
    }

private:
    static inline const QColor pinColour{0xFF5C6168};
    // Link and text colours are the same, so part of a name that looks like an address is drawn no
    // differently.
    static chatkit::RichText nameText(const QString &name, const chatkit::ChatKitStyle &style) {
        return {name,
                chatkit::RichText::Source::PlainWithLinks,
                sized(style.font, 12),
                style.bubbleText,
                style.bubbleText,
                1.2};
    }
    static chatkit::RichText addressText(const QString &address, const chatkit::ChatKitStyle &style) {
        return {address,
                chatkit::RichText::Source::PlainWithLinks,
                sized(style.font, 9),
                QColor(0xFF999999),
                QColor(0xFF999999),
                1.2};
    }
};

// A kind of element the client does not know (sound, video, faces, merged messages, …).
class ChatBubblePainters::UnknownPainter : public chatkit::BubblePainter {
public:
    // Uses the full width offered, without the limit the custom kinds have; the notice is one
    // short fixed text.
    QSize size(const im::ImMessage &, int maxWidth, const chatkit::ChatKitStyle &style) const override {
        return plain(text, style).size(maxWidth);
    }
    void paint(QPainter &painter, const QRect &box, const im::ImMessage &,
               const chatkit::BubbleState &state) const override {
        plain(text, state.style).paint(painter, box.topLeft(), box.width());
    }

private:
    static inline const QString text = u"[未知消息]"_s;
};

namespace {

Icon fileIconFor(const QString &fileName) {
    static const QStringList pictures{u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s,
                                      u"bmp"_s, u"webp"_s, u"heic"_s};
    static const QStringList archives{u"zip"_s, u"rar"_s, u"7z"_s, u"tar"_s, u"gz"_s};
    static const QStringList documents{u"txt"_s, u"doc"_s,  u"docx"_s, u"pdf"_s,  u"md"_s,
                                       u"xls"_s, u"xlsx"_s, u"ppt"_s,  u"pptx"_s, u"csv"_s};
    // Takes what follows the last dot in lower case: "Holiday.JPG" gives "jpg" and a picture icon,
    // "backup.tar.gz" gives "gz" and an archive icon.
    const QString suffix = fileName.section(u'.', -1).toLower();
    // For a name without a dot, section() returns the whole name, so a file called just "zip"
    // would pass for an archive. This check has to come before the lists.
    if (!fileName.contains(u'.'))
        return Icon::File;
    if (pictures.contains(suffix))
        return Icon::FileImage;
    if (archives.contains(suffix))
        return Icon::FileArchive;
    if (documents.contains(suffix))
        return Icon::FileText;
    return Icon::File;
}

chatkit::FileBubblePainter::Looks fileLooks() {
    return {[](QPainter &painter, const QRectF &box, const QString &fileName, const QColor &colour) {
                // The formatter is given whole units of 1024 bytes, rounded up: 1 byte becomes 1,
                // 1024 stay 1, 1025 become 2, and an empty file stays 0. Rounding down would show
                // small files as empty.
                Icons::paint(painter, box, fileIconFor(fileName), colour);
            },
            [](qint64 bytes) { return FormatNum::formatFileSize((bytes + 1023) / 1024); }};
}

} // namespace

// The history and the image cache are kept by reference, here and in the painters, so both must
// outlive this object. The custom painter is given *this before construction is complete and does
// no more than store it.
ChatBubblePainters::ChatBubblePainters(const MessageHistory &history, NetworkImageCache &images)
    : m_history(history)
    , m_images(images)
    , m_image(images)
    , m_file(fileLooks())
    , m_custom(std::make_unique<CustomPainter>(*this))
    , m_revoked(std::make_unique<RevokedPainter>(history))
    , m_location(std::make_unique<LocationPainter>())
    , m_unknown(std::make_unique<UnknownPainter>()) {}

// Defined in this file because the nested painter classes are complete only here, and a unique_ptr
// cannot delete an object of an incomplete class.
ChatBubblePainters::~ChatBubblePainters() = default;

// The reference returned belongs to this object and must not be used after it is gone.
const chatkit::BubblePainter &ChatBubblePainters::painterFor(const im::ImMessage &message) const {
    // Checked before the element type, so a revoked text, picture or file gets the notice in place
    // of its contents.
    if (message.status == im::ImMessageStatus::revoked)
        return *m_revoked;
    switch (message.elemType) {
    case im::ImElemType::text:
        return m_text;
    case im::ImElemType::custom:
        return *m_custom;
    case im::ImElemType::image:
        return m_image;
    case im::ImElemType::file:
        return m_file;
    case im::ImElemType::location:
        return *m_location;
    }
    // Element types without a case above end up here, so a new type shows the notice for unknown
    // messages until it is given a painter.
    return *m_unknown;
}

// Decodes a message's payload the first time it is asked for and stores it under the message id.
// While the entry exists, later calls return it without looking at the message's data again, which
// matters because measuring, drawing and hit testing all come through here.
const CustomMessageContent &ChatBubblePainters::contentOf(const im::ImMessage &message) const {
    auto found = m_contents.find(message.msgID);
    if (found == m_contents.end())
        found = m_contents.insert(
            message.msgID,
            CustomMessageKinds::decode({message.customData, message.customExtension}, m_history.isGroup()));
    return *found;
}

// Turns the optional into a pointer that is null when the history has no names. It points at the
// history's own table and not at a copy, so use it at once, as groupTip() does.
const QHash<QString, QString> *ChatBubblePainters::memberNames() const {
    return m_history.memberNames() ? &*m_history.memberNames() : nullptr;
}

bool ChatBubblePainters::isVote(const im::ImMessage &message) const {
    // The element type is tested first, so messages of other types are not decoded and leave no
    // entry in the store.
    return message.elemType == im::ImElemType::custom && contentOf(message).kind == CustomBubbleKind::poll;
}
