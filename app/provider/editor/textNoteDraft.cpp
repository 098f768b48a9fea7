/*
 * Turns the chosen weight, size and colour, with the typed text, into a note.
 */
#include "provider/editor/textNoteDraft.h"

TextNoteDraft::TextNoteDraft(QObject *parent)
    : QObject(parent) {}

FloatTextStyle TextNoteDraft::style() const {
    return {QColor::fromRgba(m_color.value()), m_fontSize.value(), m_bold.value()};
}

void TextNoteDraft::setFontSize(int size) {
    m_fontSize.set(qBound(minFontSize, size, maxFontSize));
}

FloatTextModel *TextNoteDraft::finish(const QString &text, std::optional<QPointF> fieldTopLeft,
                                      qreal topInset) const {
    if (text.trimmed().isEmpty())
        return nullptr;
    // A field at (50, 300) with a top inset of 20 puts the note at y = 300 - 20 - 44 = 236.
    const QPointF position =
        fieldTopLeft ? *fieldTopLeft - QPointF(0, topInset + fieldOffset) : fallbackPosition;
    // Created without a parent: the caller takes ownership.
    return new FloatTextModel(text, style(), position.x(), position.y());
}
