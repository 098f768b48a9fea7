#pragma once

#include "chatkit/widgets/bubblePainter.h"

namespace chatkit {

// The kit's text element: the message text with its web addresses as links, line height 1.3.
class TextBubblePainter : public BubblePainter {
public:
    QSize size(const im::ImMessage &message, int maxWidth, const ChatKitStyle &style) const override;
    void paint(QPainter &painter, const QRect &content, const im::ImMessage &message,
               const BubbleState &state) const override;
    QString linkAt(const im::ImMessage &message, const QSize &content, QPoint pos,
                   const ChatKitStyle &style) const override;
    QString copyText(const im::ImMessage &message) const override { return message.text; }
};

} // namespace chatkit
