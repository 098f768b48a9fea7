/*
 * Measures and paints a file message as an icon beside two lines of text, with a strip for the
 * upload bar below. Both size and paint compute the line heights from the style's font, its
 * smaller variant and a gap of 4, and must stay in step or the text will not fit the measured
 * height. The painter keeps no state per message: what changes during an upload arrives in the
 * BubbleState.
 */
#include "chatkit/widgets/fileBubblePainter.h"

#include <QFontMetrics>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace chatkit {

namespace {

constexpr int gap = 10;
constexpr int barHeight = 3;

// The floor of 6 also keeps the size positive, as setPointSizeF requires: 9 becomes 7.5, while 7
// becomes 6.
QFont smaller(const QFont &font) {
    QFont small = font;
    small.setPointSizeF(std::max(6.0, font.pointSizeF() - 1.5));
    return small;
}

} // namespace

QSize FileBubblePainter::size(const im::ImMessage &, int maxWidth, const ChatKitStyle &style) const {
    const int lines = QFontMetrics(style.font).height() + 4 + QFontMetrics(smaller(style.font)).height();
    // The bar's room is reserved whether or not an upload runs, so the row keeps its height when
    // one ends. Line heights of 20 and 17 give max(36, 41) + 3 + 4 = 48.
    return {std::min(maxWidth, width), std::max(iconSize, lines) + barHeight + 4};
}

void FileBubblePainter::paint(QPainter &painter, const QRect &content, const im::ImMessage &message,
                              const BubbleState &state) const {
    const ChatKitStyle &style = state.style;
    const im::ImFileElem &file = message.fileElem;
    const QFont small = smaller(style.font);
    const QFontMetrics nameMetrics(style.font);
    const QFontMetrics detailMetrics(small);
    // The icon and the two lines centred on each other, above the room of the upload bar.
    const int body = content.height() - barHeight - 4;
    const int linesHeight = nameMetrics.height() + 4 + detailMetrics.height();
    // In that 48-pixel example the body is 41, so the icon starts (41 - 36) / 2 = 2 pixels down.
    const QRect icon(content.left(), content.top() + (body - iconSize) / 2, iconSize, iconSize);
    if (m_looks.icon)
        m_looks.icon(painter, icon, file.fileName, style.primary);
    // QRect::right() is the last pixel inside, so 1 is added to reach the edge.
    const int textLeft = icon.right() + 1 + gap;
    const int textWidth = std::max(0, content.right() + 1 - textLeft);
    const int textTop = content.top() + (body - linesHeight) / 2;
    painter.setFont(style.font);
    painter.setPen(style.bubbleText);
    painter.drawText(QRect(textLeft, textTop, textWidth, nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(file.fileName, Qt::ElideMiddle, textWidth));
    QString detail = m_looks.sizeText ? m_looks.sizeText(file.fileSize) : QString::number(file.fileSize);
    if (state.progress)
        detail = u"上传中 %1%"_s.arg(*state.progress);
    painter.setFont(small);
    painter.setPen(style.tipText);
    painter.drawText(QRect(textLeft, textTop + nameMetrics.height() + 4, textWidth, detailMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, detail);
    painter.setFont(style.font);
    if (state.progress) {
        const QRect bar(content.left(), content.bottom() + 1 - barHeight, content.width(), barHeight);
        painter.fillRect(bar, QColor(0, 0, 0, 30));
        // Multiplies before dividing, since whole-number division would otherwise give 0 below
        // 100: half of 216 is 216 * 50 / 100 = 108. The clamp keeps the bar inside the content.
        painter.fillRect(
            QRect(bar.topLeft(), QSize(bar.width() * std::clamp(*state.progress, 0, 100) / 100, barHeight)),
            style.primary);
    }
}

} // namespace chatkit
