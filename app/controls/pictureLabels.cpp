/*
 * Both kinds of label go through one routine that fills a rounded box and centres the text in it;
 * they differ only in background and text colour. The box is measured with the same font that
 * paints the text, so size() tells the exact room a label takes.
 */
#include "controls/pictureLabels.h"

#include "controls/theme.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace {

int paintLabel(QPainter &painter, QPoint topLeft, const QString &text, const QBrush &background,
               const QColor &textColour) {
    const QRect box(topLeft, PictureLabelStyle::size(text));
    // The caller's pen, brush, font and render hints survive the call through this save and the
    // restore below.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(box, PictureLabelStyle::cornerRadius, PictureLabelStyle::cornerRadius);
    painter.setFont(PictureLabelStyle::font());
    painter.setPen(textColour);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
    return box.width();
}

} // namespace

QFont PictureLabelStyle::font() {
    QFont font = Theme::font();
    font.setPixelSize(textPixelSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize PictureLabelStyle::size(const QString &text) {
    const QFontMetrics metrics(font());
    // A text 30 pixels wide gets a box of 30 + 2 * 8 = 46 pixels.
    return {metrics.horizontalAdvance(text) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

int GoldenLabel::paint(QPainter &painter, QPoint topLeft, const QString &text) {
    const QSize size = PictureLabelStyle::size(text);
    // The gradient lies in the painter's coordinates, not the box's, so it is built from topLeft
    // for each label.
    QLinearGradient gold(topLeft, topLeft + QPoint(size.width(), size.height()));
    gold.setColorAt(0, QColor::fromRgba(gradientStart));
    gold.setColorAt(1, QColor::fromRgba(gradientEnd));
    return paintLabel(painter, topLeft, text, gold, QColor::fromRgba(textColour));
}

int SimpleLabel::paint(QPainter &painter, QPoint topLeft, const QString &text) {
    return paintLabel(painter, topLeft, text, QColor::fromRgba(Theme::accent), Qt::white);
}
