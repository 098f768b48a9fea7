#pragma once

#include "chatkit/widgets/chatKitStyle.h"
#include "im/imTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

namespace chatkit {

// What a painter is told about the row it paints.
struct BubbleState {
    const ChatKitStyle &style;
    bool highlighted = false; // the jump blink is lit
    // Percent of the picture or file uploaded while an own message is being sent.
    std::optional<int> progress;
    // What an own picture looked like when it was dropped, until the service's copies show.
    QImage preview;
};

// How one kind of message element is measured and painted. Painters hold no per-message state:
// the delegate asks for a size once per message revision and row width and caches it.
class BubblePainter {
public:
    enum class Frame {
        Bubble, // avatar, name, the bubble background behind the element, the status column
        Plain,  // avatar and name, the element draws its own background (cards, tips of kits)
        Bare,   // the element alone across the row (notices, group tips)
    };
    virtual ~BubblePainter() = default;

    virtual Frame frame(const im::ImMessage &message) const {
        Q_UNUSED(message);
        return Frame::Bubble;
    }
    // The element's size within `maxWidth`, without the bubble's padding.
    virtual QSize size(const im::ImMessage &message, int maxWidth, const ChatKitStyle &style) const = 0;
    virtual void paint(QPainter &painter, const QRect &content, const im::ImMessage &message,
                       const BubbleState &state) const = 0;
    // The link under `pos` (relative to the element's top left); empty for none.
    virtual QString linkAt(const im::ImMessage &message, const QSize &content, QPoint pos,
                           const ChatKitStyle &style) const {
        Q_UNUSED(message);
        Q_UNUSED(content);
        Q_UNUSED(pos);
        Q_UNUSED(style);
        return {};
    }
    // The text "copy" puts on the clipboard; empty when the element has none.
    virtual QString copyText(const im::ImMessage &message) const {
        Q_UNUSED(message);
        return {};
    }
};

} // namespace chatkit
