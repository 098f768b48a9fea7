/*
 * Paints a fixed table of emoji and turns mouse positions back into its entries. The cell method
 * is the one source of geometry: painting and hit-testing both go through it, so what is drawn and
 * what is hit agree. Moving the mouse changes m_hovered and asks for a repaint; releasing it over
 * an emoji emits picked and closes the widget, which also deletes it.
 */
#include "chatkit/widgets/emojiGrid.h"

#include "chatkit/widgets/popUp.h"

#include <QMouseEvent>
#include <QPainter>

namespace chatkit {

namespace {
constexpr int cellSize = 36;
constexpr int margin = 8;
} // namespace

// The body reads m_emoji because the parameter has been moved from by then. At least one column is
// kept, since the column count is a divisor here and in cell.
EmojiGrid::EmojiGrid(QStringList emoji, int columns, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_emoji(std::move(emoji))
    , m_columns(std::max(1, columns)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_DeleteOnClose);
    // Rounds up so a partly filled last row gets its height: 17 emoji in 8 columns give (17 + 7) /
    // 8 = 3 rows.
    const int rows = int((m_emoji.size() + m_columns - 1) / m_columns);
    setFixedSize(2 * margin + m_columns * cellSize, 2 * margin + rows * cellSize);
}

// Code points above 0xFFFF take two UTF-16 units, so an entry is a whole string and never a single
// QChar.
QStringList EmojiGrid::panelEmoji() {
    QStringList all;
    // Faces and gestures people use in chats every day.
    for (char32_t code = 128513; code <= 128591; ++code)
        all.append(QString::fromUcs4(&code, 1));
    for (const char32_t code : {128077U, 128078U, 128079U, 128076U, 128591U, 10084U, 127881U, 128293U})
        all.append(QString::fromUcs4(&code, 1));
    return all;
}

QStringList EmojiGrid::reactionEmoji() {
    QStringList all;
    for (const char32_t code : {128077U, 10084U, 128514U, 128558U, 128546U, 128591U, 127881U, 128076U})
        all.append(QString::fromUcs4(&code, 1));
    return all;
}

void EmojiGrid::popUpAt(QPoint globalBottomLeft) {
    popUpAbove(*this, globalBottomLeft);
}

// Fills row by row. With 8 columns index 10 is column 2 of row 1, so its corner is at 8 + 2 * 36 =
// 80, 8 + 36 = 44.
QRect EmojiGrid::cell(int index) const {
    return {margin + (index % m_columns) * cellSize, margin + (index / m_columns) * cellSize, cellSize,
            cellSize};
}

QString EmojiGrid::emojiAt(QPoint pos) const {
    for (int index = 0; index < m_emoji.size(); ++index) {
        if (cell(index).contains(pos))
            return m_emoji.at(index);
    }
    return {};
}

void EmojiGrid::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0xFFD9DDE0));
    painter.setBrush(QColor(0xFFFFFFFF));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QFont font = painter.font();
    font.setPixelSize(22);
    painter.setFont(font);
    for (int index = 0; index < m_emoji.size(); ++index) {
        const QRect box = cell(index);
        if (index == m_hovered) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xFFEDEFF2));
            painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), 4, 4);
        }
        // Set again for each cell, because the hover background leaves the painter without a pen.
        painter.setPen(QColor(0xFF333333));
        painter.drawText(box, Qt::AlignCenter, m_emoji.at(index));
    }
}

void EmojiGrid::mouseMoveEvent(QMouseEvent *event) {
    const QString under = emojiAt(event->position().toPoint());
    const int hovered = under.isEmpty() ? -1 : int(m_emoji.indexOf(under));
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void EmojiGrid::mouseReleaseEvent(QMouseEvent *event) {
    const QString under = emojiAt(event->position().toPoint());
    // A release on the margin or an unfilled cell leaves the grid open.
    if (under.isEmpty())
        return;
    emit picked(under);
    close();
}

} // namespace chatkit
