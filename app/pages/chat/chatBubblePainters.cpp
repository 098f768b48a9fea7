#include "pages/chat/chatBubblePainters.h"

#include "chatkit/widgets/textBubblePainter.h"
#include "chatkit/widgets/textDocumentPainter.h"
#include "controls/icons/icons.h"
#include "imagecache/networkImageCache.h"
#include "models/txim/linkPreviewData.h"
#include "models/txim/messageReplyData.h"
#include "provider/chat/chatResources.h"
#include "provider/chat/messageHistory.h"
#include "services/format/formatNum.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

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

chatkit::RichText plain(const QString &text, const chatkit::ChatKitStyle &style, qreal points = 0) {
    return {text, chatkit::RichText::Source::PlainWithLinks,
            points > 0 ? sized(style.font, points) : style.font, style.bubbleText, style.linkText};
}

// A web link: the title with the caption in link colour as one paragraph, the description below.
QString webLinkHtml(const WebLinkMessage &link) {
    QString html = link.title.value_or(QString()).toHtmlEscaped();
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
    explicit CustomPainter(const ChatBubblePainters &owner)
        : m_owner(owner) {}

    Frame frame(const im::ImMessage &message) const override {
        return m_owner.contentOf(message).kind == CustomBubbleKind::groupCall ? Frame::Bare : Frame::Bubble;
    }

    QSize size(const im::ImMessage &message, int maxWidth,
               const chatkit::ChatKitStyle &style) const override {
        const CustomMessageContent &content = m_owner.contentOf(message);
        const int width = std::min(maxWidth, customContentWidth);
        switch (content.kind) {
        case CustomBubbleKind::groupCall: {
            const std::optional<QString> tip = groupTip(message, content);
            if (!tip)
                return {0, 0};
            return tipText(*tip, style).size(maxWidth);
        }
        case CustomBubbleKind::call: {
            const QFontMetrics metrics(style.font);
            return {callIconSize + 4 +
                        metrics.horizontalAdvance(CallTexts::callText(*content.as<CallingMessage>())),
                    std::max(callIconSize, metrics.height())};
        }
        case CustomBubbleKind::goodsShare:
        case CustomBubbleKind::contentShare:
        case CustomBubbleKind::holeShare: {
            const QFontMetrics metrics(sized(style.font, 14));
            return {coverSize, coverSize + 6 + 2 * metrics.height() + 4};
        }
        case CustomBubbleKind::link: {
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
        default:
            return plain(textOf(message, content), style).size(width);
        }
    }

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

    QString linkAt(const im::ImMessage &message, const QSize &box, QPoint pos,
                   const chatkit::ChatKitStyle &style) const override {
        const CustomMessageContent &content = m_owner.contentOf(message);
        if (content.kind == CustomBubbleKind::link) {
            const int textHeight = linkText(content, style).size(box.width()).height();
            if (pos.y() >= textHeight &&
                !linkLine(content, style).linkAt(pos - QPoint(0, textHeight), box.width()).isEmpty())
                return content.as<LinkMessage>()->link.value_or(QString());
            return linkText(content, style).linkAt(pos, box.width());
        }
        if (content.kind == CustomBubbleKind::poll)
            return pollCard(message, content, style).linkAt(pos, box.width());
        if (content.kind == CustomBubbleKind::webLink) {
            if (webLinkHead(content, style).linkAt(pos, box.width()).isEmpty())
                return {};
            const WebLinkMessage *link = content.as<WebLinkMessage>();
            return link->hyperlinksText ? link->hyperlinksText->value : QString();
        }
        return {};
    }

    QString copyText(const im::ImMessage &message) const override {
        const CustomMessageContent &content = m_owner.contentOf(message);
        if (const LinkMessage *link = content.as<LinkMessage>())
            return link->text.value_or(QString());
        return {};
    }

private:
    std::optional<QString> groupTip(const im::ImMessage &message, const CustomMessageContent &content) const {
        return CallTexts::groupTip(*content.as<CallingMessage>(), message.isSelf, m_owner.memberNames());
    }

    static chatkit::RichText tipText(const QString &tip, const chatkit::ChatKitStyle &style) {
        return {tip, chatkit::RichText::Source::PlainWithLinks, sized(style.font, 9), tipColour, tipColour,
                1.0};
    }

    QString textOf(const im::ImMessage &message, const CustomMessageContent &content) const {
        switch (content.kind) {
        case CustomBubbleKind::customerService:
            return content.as<CustomerServiceMessage>()->content.value_or(message.customDesc);
        default:
            return CustomMessageKinds::plainText(content);
        }
    }

    // A poll: its title, then each option with its count of votes as a link to the option's voters.
    static chatkit::RichText pollCard(const im::ImMessage &message, const CustomMessageContent &content,
                                      const chatkit::ChatKitStyle &style) {
        QString html;
        if (const PollMessage *poll = content.as<PollMessage>()) {
            html = u"<b>[投票] "_s + poll->title.value_or(QString()).toHtmlEscaped() + u"</b>"_s;
            for (qsizetype i = 0; i < poll->options.size(); ++i) {
                const PollMessage::Option &option = poll->options.at(i);
                html += u"<br><a href=\""_s + votersLink + QString::number(i) +
                        u"\" style=\"text-decoration:none\">"_s + option.text.toHtmlEscaped() + u"　"_s +
                        u"%1票"_s.arg(option.voters.size()) + u"</a>"_s;
            }
        } else {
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

    void paintCall(QPainter &painter, const QRect &box, const im::ImMessage &message,
                   const CallingMessage &call, const chatkit::ChatKitStyle &style) const {
        const QString text = CallTexts::callText(call);
        const bool voice = call.callType == 1;
        const Icon icon = voice ? Icon::MessageSquare : Icon::Camera;
        const QFontMetrics metrics(style.font);
        const int textWidth = metrics.horizontalAdvance(text);
        // The icon stands after the text on own messages, before it on others'.
        const bool own = message.isSelf;
        const QRect iconBox(own ? box.left() + textWidth + 4 : box.left(),
                            box.center().y() - callIconSize / 2, callIconSize, callIconSize);
        const QRect textBox(own ? box.left() : box.left() + callIconSize + 4, box.top(), textWidth,
                            box.height());
        Icons::paint(painter, iconBox, icon, own && !voice ? style.primary : style.bubbleText);
        painter.setPen(style.bubbleText);
        painter.setFont(style.font);
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text);
    }

    void paintCard(QPainter &painter, const QRect &box, const QString &cover, const QString &title,
                   CustomBubbleKind kind, const chatkit::ChatKitStyle &style) const {
        Q_UNUSED(style);
        const QRect coverBox(box.topLeft(), QSize(coverSize, coverSize));
        const QImage image = m_owner.images().imageOrRequest(
            {QUrl(cover), coverBox.size(), ImageFit::Crop, false, painter.device()->devicePixelRatioF()});
        QPainterPath clip;
        clip.addRoundedRect(coverBox, 4, 4);
        if (image.isNull()) {
            painter.fillPath(clip, QColor(0xFFD8D8D8));
        } else {
            painter.save();
            painter.setClipPath(clip);
            painter.drawImage(coverBox, image);
            painter.restore();
        }
        const QFont font = sized(style.font, 14);
        const QFontMetrics metrics(font);
        painter.setFont(font);
        painter.setPen(cardTitleColour);
        const QRect titleBox(box.left(), coverBox.bottom() + 7, coverSize, metrics.height());
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(title, Qt::ElideRight, coverSize));
        painter.setPen(cardLinkColour);
        painter.drawText(titleBox.translated(0, metrics.height() + 4), Qt::AlignLeft | Qt::AlignVCenter,
                         CustomMessageKinds::shareLinkText(kind));
    }

    const ChatBubblePainters &m_owner;
};

// A revoked message: the notice centred, with "重新编辑" while the own text may be edited again.
class ChatBubblePainters::RevokedPainter : public chatkit::BubblePainter {
public:
    explicit RevokedPainter(const MessageHistory &history)
        : m_history(history) {}

    Frame frame(const im::ImMessage &) const override { return Frame::Bare; }
    QSize size(const im::ImMessage &message, int maxWidth,
               const chatkit::ChatKitStyle &style) const override {
        return textOf(message, style).size(maxWidth) + QSize(0, 20);
    }
    void paint(QPainter &painter, const QRect &box, const im::ImMessage &message,
               const chatkit::BubbleState &state) const override {
        textOf(message, state.style).paint(painter, box.topLeft() + QPoint(0, 10), box.width());
    }
    QString linkAt(const im::ImMessage &message, const QSize &box, QPoint pos,
                   const chatkit::ChatKitStyle &style) const override {
        return textOf(message, style).linkAt(pos - QPoint(0, 10), box.width());
    }

private:
    chatkit::RichText textOf(const im::ImMessage &message, const chatkit::ChatKitStyle &style) const {
        const MessageHistory::RevokedNotice notice = m_history.revokedNotice(message);
        QString html = notice.text.toHtmlEscaped();
        if (notice.offersReEdit)
            html += u"<a href=\""_s + reEditLink + u"\" style=\"text-decoration:none\">重新编辑</a>"_s;
        return {html, chatkit::RichText::Source::Html, sized(style.font, 9), tipColour, style.primary, 1.0};
    }

    const MessageHistory &m_history;
};

// The client's text bubble: the text with its web addresses as links and, under it, the preview
// card of the first one once the page's preview came (the whole card opens the page).
class ChatBubblePainters::CustomTextElem : public chatkit::BubblePainter {
public:
    explicit CustomTextElem(const ChatBubblePainters &owner)
        : m_owner(owner) {}

    QSize size(const im::ImMessage &message, int maxWidth,
               const chatkit::ChatKitStyle &style) const override {
        const int quote = quoteHeight(message, maxWidth, style);
        const QSize text = m_text.size(message, maxWidth, style);
        int width = text.width();
        if (quote > 0)
            width = std::max(width, std::min(maxWidth, quoteWidth(message, style)));
        int height = quote + text.height();
        if (const std::optional<LinkPreviewData> preview =
                LinkPreviewData::fromLocalCustomData(message.localCustomData)) {
            const int cardWidth = std::min(maxWidth, std::max(width, previewCardWidth));
            width = std::max(width, cardWidth);
            height += previewGap + cardLayout(*preview, cardWidth, style).height;
        }
        return {width, height};
    }

    void paint(QPainter &painter, const QRect &content, const im::ImMessage &message,
               const chatkit::BubbleState &state) const override {
        // A row painted is a row seen: its link's preview is asked for now (once).
        m_owner.m_history.requestLinkPreview(message.msgID);
        const int quote = quoteHeight(message, content.width(), state.style);
        if (quote > 0)
            paintQuote(painter, QRect(content.topLeft(), QSize(content.width(), quote - quoteGap)),
                       *MessageReplyData::fromCloudCustomData(message.cloudCustomData), state.style);
        const QRect text = content.adjusted(0, quote, 0, 0);
        m_text.paint(painter, text, message, state);
        const std::optional<LinkPreviewData> preview =
            LinkPreviewData::fromLocalCustomData(message.localCustomData);
        if (!preview)
            return;
        const QRect card = cardRect(message, content.size(), state.style).translated(content.topLeft());
        paintCard(painter, card, *preview, state.style);
    }

    QString linkAt(const im::ImMessage &message, const QSize &content, QPoint pos,
                   const chatkit::ChatKitStyle &style) const override {
        const int quote = quoteHeight(message, content.width(), style);
        if (pos.y() < quote)
            return quote > 0 ? quoteLink : QString();
        const std::optional<LinkPreviewData> preview =
            LinkPreviewData::fromLocalCustomData(message.localCustomData);
        if (preview && cardRect(message, content, style).contains(pos))
            return preview->url;
        return m_text.linkAt(message, content, pos - QPoint(0, quote), style);
    }

    QString copyText(const im::ImMessage &message) const override { return m_text.copyText(message); }

    static constexpr int previewCardWidth = 240;
    static constexpr int previewGap = 8;

private:
    static constexpr int cardPadding = 8;
    static constexpr int thumbSize = 48;

    struct CardLayout {
        QStringList title, description;
        QString host;
        int height = 0;
    };

    // At most `maxLines` lines of `text` within `width`, the last one cut with "…" when more follows.
    static QStringList clampedLines(const QString &text, const QFont &font, int width, int maxLines) {
        QStringList lines;
        if (text.isEmpty() || width <= 0)
            return lines;
        QTextLayout layout(text, font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (lines.size() == maxLines - 1) {
                const QFontMetrics metrics(font);
                lines.append(metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
                break;
            }
            lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return lines;
    }

    static QFont titleFont(const chatkit::ChatKitStyle &style) {
        QFont font = style.font;
        font.setWeight(QFont::DemiBold);
        return font;
    }

    static CardLayout cardLayout(const LinkPreviewData &preview, int width,
                                 const chatkit::ChatKitStyle &style) {
        CardLayout layout;
        const int textWidth =
            width - 2 * cardPadding - (preview.imageUrl.isEmpty() ? 0 : thumbSize + cardPadding);
        layout.title = clampedLines(preview.title, titleFont(style), textWidth, 2);
        const QFont small = sized(style.font, 9);
        layout.description = clampedLines(preview.description, small, textWidth, 3);
        layout.host = QUrl(preview.url).host();
        const int lines = QFontMetrics(titleFont(style)).lineSpacing() * int(layout.title.size()) +
                          QFontMetrics(small).lineSpacing() * int(layout.description.size() + 1);
        layout.height = 2 * cardPadding + std::max(lines, preview.imageUrl.isEmpty() ? 0 : thumbSize);
        return layout;
    }

    static constexpr int quoteGap = 6;
    static constexpr int quotePadding = 6;
    static constexpr int quoteBar = 3;

    static QString quoteText(const MessageReplyData &reply) {
        return reply.messageSender + u"："_s + reply.messageAbstract;
    }
    static QStringList quoteLines(const MessageReplyData &reply, int width,
                                  const chatkit::ChatKitStyle &style) {
        return clampedLines(quoteText(reply), sized(style.font, 9), width - quoteBar - 2 * quotePadding, 2);
    }
    // The quote above the text, with the gap below it; 0 for a text that quotes nothing.
    static int quoteHeight(const im::ImMessage &message, int width, const chatkit::ChatKitStyle &style) {
        const std::optional<MessageReplyData> reply =
            MessageReplyData::fromCloudCustomData(message.cloudCustomData);
        if (!reply)
            return 0;
        const int lines = int(std::max<qsizetype>(1, quoteLines(*reply, width, style).size()));
        return lines * QFontMetrics(sized(style.font, 9)).lineSpacing() + 2 * quotePadding + quoteGap;
    }
    static int quoteWidth(const im::ImMessage &message, const chatkit::ChatKitStyle &style) {
        const std::optional<MessageReplyData> reply =
            MessageReplyData::fromCloudCustomData(message.cloudCustomData);
        return QFontMetrics(sized(style.font, 9)).horizontalAdvance(quoteText(*reply)) + quoteBar +
               2 * quotePadding + 1;
    }
    static void paintQuote(QPainter &painter, const QRect &box, const MessageReplyData &reply,
                           const chatkit::ChatKitStyle &style) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0x14000000));
        painter.drawRoundedRect(box, 4, 4);
        painter.fillRect(QRect(box.left(), box.top(), quoteBar, box.height()), QColor(0xFFB0B7C3));
        const QFont font = sized(style.font, 9);
        const QFontMetrics metrics(font);
        painter.setFont(font);
        painter.setPen(QColor(0xFF666666));
        int y = box.top() + quotePadding;
        for (const QString &line : quoteLines(reply, box.width(), style)) {
            painter.drawText(QRect(box.left() + quoteBar + quotePadding, y,
                                   box.width() - quoteBar - 2 * quotePadding, metrics.lineSpacing()),
                             Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.lineSpacing();
        }
        painter.restore();
    }

    QRect cardRect(const im::ImMessage &message, const QSize &content,
                   const chatkit::ChatKitStyle &style) const {
        const int textHeight = quoteHeight(message, content.width(), style) +
                               m_text.size(message, content.width(), style).height();
        const int top = textHeight + previewGap;
        return {0, top, content.width(), content.height() - top};
    }

    void paintCard(QPainter &painter, const QRect &card, const LinkPreviewData &preview,
                   const chatkit::ChatKitStyle &style) const {
        const CardLayout layout = cardLayout(preview, card.width(), style);
        painter.save();
        painter.setPen(QColor::fromRgba(0x1F000000));
        painter.setBrush(QColor::fromRgba(0xB3FFFFFF));
        painter.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        int y = card.top() + cardPadding;
        const int x = card.left() + cardPadding;
        const int textWidth =
            card.width() - 2 * cardPadding - (preview.imageUrl.isEmpty() ? 0 : thumbSize + cardPadding);
        const auto drawLines = [&](const QStringList &lines, const QFont &font, const QColor &colour) {
            const QFontMetrics metrics(font);
            painter.setFont(font);
            painter.setPen(colour);
            for (const QString &line : lines) {
                painter.drawText(QRect(x, y, textWidth, metrics.lineSpacing()),
                                 Qt::AlignLeft | Qt::AlignVCenter, line);
                y += metrics.lineSpacing();
            }
        };
        drawLines(layout.title, titleFont(style), style.bubbleText);
        drawLines(layout.description, sized(style.font, 9), QColor(0xFF666666));
        drawLines({layout.host}, sized(style.font, 9), tipColour);
        if (!preview.imageUrl.isEmpty()) {
            const QRect thumb(card.right() - cardPadding - thumbSize + 1, card.top() + cardPadding, thumbSize,
                              thumbSize);
            const QImage image =
                m_owner.images().imageOrRequest({QUrl(preview.imageUrl), thumb.size(), ImageFit::Crop, false,
                                                 painter.device()->devicePixelRatioF()});
            QPainterPath clip;
            clip.addRoundedRect(thumb, 4, 4);
            if (image.isNull()) {
                painter.fillPath(clip, QColor(0xFFD8D8D8));
            } else {
                painter.setClipPath(clip);
                painter.drawImage(thumb, image);
            }
        }
        painter.restore();
    }

    const ChatBubblePainters &m_owner;
    chatkit::TextBubblePainter m_text;
};

// A sticker, without a bubble: its picture from the face folders (or a custom package's address);
// a face without a picture reads "[表情]".
class ChatBubblePainters::FacePainter : public chatkit::BubblePainter {
public:
    static constexpr int stickerSize = 80;

    explicit FacePainter(const FaceImages &faces)
        : m_faces(faces) {}

    Frame frame(const im::ImMessage &message) const override {
        return m_faces.hasPicture(message.faceElem.data) ? Frame::Plain : Frame::Bubble;
    }
    QSize size(const im::ImMessage &message, int maxWidth,
               const chatkit::ChatKitStyle &style) const override {
        if (!m_faces.hasPicture(message.faceElem.data))
            return plain(placeholder, style).size(maxWidth);
        return {std::min(maxWidth, stickerSize), std::min(maxWidth, stickerSize)};
    }
    void paint(QPainter &painter, const QRect &box, const im::ImMessage &message,
               const chatkit::BubbleState &state) const override {
        if (!m_faces.hasPicture(message.faceElem.data)) {
            plain(placeholder, state.style).paint(painter, box.topLeft(), box.width());
            return;
        }
        const QImage image =
            m_faces.image(message.faceElem.data, box.size(), painter.device()->devicePixelRatioF());
        if (image.isNull())
            return;
        const QSize shown = image.deviceIndependentSize().toSize();
        painter.drawImage(QRect(box.topLeft() + QPoint((box.width() - shown.width()) / 2, 0), shown), image);
        if (state.highlighted) {
            painter.setPen(QPen(state.style.highlightBubble, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 6, 6);
        }
    }

private:
    static inline const QString placeholder = QStringLiteral("[表情]");
    const FaceImages &m_faces;
};

// A place: the pin, then the name (wrapping) and the address below it, at most 240 pixels wide.
class ChatBubblePainters::LocationPainter : public chatkit::BubblePainter {
public:
    static constexpr int pinSize = 28;
    static constexpr int pinGap = 6;

    QSize size(const im::ImMessage &message, int maxWidth,
               const chatkit::ChatKitStyle &style) const override {
        const int width = std::min(maxWidth, customContentWidth);
        const int textWidth = std::max(40, width - pinSize - pinGap);
        const ChatResources::LocationText place = ChatResources::splitLocation(message.locationElem.desc);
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
        const int textWidth = box.width() - pinSize - pinGap;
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
    QString copyText(const im::ImMessage &message) const override {
        const ChatResources::LocationText place = ChatResources::splitLocation(message.locationElem.desc);
        return place.address ? place.name + u' ' + *place.address : place.name;
    }

private:
    static inline const QColor pinColour{0xFF5C6168};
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

// A kind of element the client does not know (sound, video, merged messages, …).
class ChatBubblePainters::UnknownPainter : public chatkit::BubblePainter {
public:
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
    const QString suffix = fileName.section(u'.', -1).toLower();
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
                Icons::paint(painter, box, fileIconFor(fileName), colour);
            },
            [](qint64 bytes) { return FormatNum::formatFileSize((bytes + 1023) / 1024); }};
}

} // namespace

ChatBubblePainters::ChatBubblePainters(MessageHistory &history, NetworkImageCache &images)
    : m_history(history)
    , m_images(images)
    , m_faces(images)
    , m_text(std::make_unique<CustomTextElem>(*this))
    , m_face(std::make_unique<FacePainter>(m_faces))
    , m_image(images)
    , m_file(fileLooks())
    , m_custom(std::make_unique<CustomPainter>(*this))
    , m_revoked(std::make_unique<RevokedPainter>(history))
    , m_location(std::make_unique<LocationPainter>())
    , m_unknown(std::make_unique<UnknownPainter>()) {}

ChatBubblePainters::~ChatBubblePainters() = default;

const chatkit::BubblePainter &ChatBubblePainters::painterFor(const im::ImMessage &message) const {
    if (message.status == im::ImMessageStatus::revoked)
        return *m_revoked;
    switch (message.elemType) {
    case im::ImElemType::text:
        return *m_text;
    case im::ImElemType::custom:
        return *m_custom;
    case im::ImElemType::face:
        return *m_face;
    case im::ImElemType::image:
        return m_image;
    case im::ImElemType::file:
        return m_file;
    case im::ImElemType::location:
        return *m_location;
    }
    return *m_unknown;
}

const CustomMessageContent &ChatBubblePainters::contentOf(const im::ImMessage &message) const {
    auto found = m_contents.find(message.msgID);
    if (found == m_contents.end())
        found = m_contents.insert(
            message.msgID,
            CustomMessageKinds::decode({message.customData, message.customExtension}, m_history.isGroup()));
    return *found;
}

const QHash<QString, QString> *ChatBubblePainters::memberNames() const {
    return m_history.memberNames() ? &*m_history.memberNames() : nullptr;
}

bool ChatBubblePainters::isVote(const im::ImMessage &message) const {
    return message.elemType == im::ImElemType::custom && contentOf(message).kind == CustomBubbleKind::poll;
}
