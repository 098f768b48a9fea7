/*
 * Holds one note's text, style, place and size, and emits changed() only when a call really alters
 * something, so the setSelected(true) repeated on each drag movement adds no further signal.
 */
#include "provider/editor/floatTextModel.h"

FloatTextModel::FloatTextModel(QString text, FloatTextStyle style, qreal left, qreal top, QObject *parent)
    : QObject(parent)
    , m_text(std::move(text))
    , m_style(style)
    , m_left(left)
    , m_top(top) {}

void FloatTextModel::moveBy(QPointF delta) {
    if (delta.isNull())
        return;
    m_left += delta.x();
    m_top += delta.y();
    emit changed();
}

void FloatTextModel::setSize(QSizeF size) {
    if (m_size == size)
        return;
    m_size = size;
    emit changed();
}

void FloatTextModel::setSelected(bool selected) {
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    emit changed();
}
