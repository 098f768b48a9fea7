/*
 * Measures, paints and hit-tests a message's text by building a RichText from the message and the
 * style for each call. One builder serves all three, so they agree on text and font.
 */
#include "chatkit/widgets/textBubblePainter.h"

#include "chatkit/widgets/textDocumentPainter.h"

namespace chatkit {

namespace {

// The values follow the order of RichText's fields; the line height keeps its default.
RichText textOf(const im::ImMessage &message, const ChatKitStyle &style) {
    return {message.text, RichText::Source::PlainWithLinks, style.font, style.bubbleText, style.linkText};
}

} // namespace

QSize TextBubblePainter::size(const im::ImMessage &message, int maxWidth, const ChatKitStyle &style) const {
    return textOf(message, style).size(maxWidth);
}

void TextBubblePainter::paint(QPainter &painter, const QRect &content, const im::ImMessage &message,
                              const BubbleState &state) const {
    textOf(message, state.style).paint(painter, content.topLeft(), content.width());
}

QString TextBubblePainter::linkAt(const im::ImMessage &message, const QSize &content, QPoint pos,
                                  const ChatKitStyle &style) const {
    // The layout starts at the origin without a margin, so pos counts from the content's top left.
    return textOf(message, style).linkAt(pos, content.width());
}

} // namespace chatkit
