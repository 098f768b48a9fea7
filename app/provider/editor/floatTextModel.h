#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

// How a note's text is drawn.
struct FloatTextStyle {
    QColor color;
    int fontSize = 20;
    bool bold = false;

    bool operator==(const FloatTextStyle &) const = default;
};

// One text note on the canvas. Its size is known once the view has laid it out.
class FloatTextModel : public QObject {
    Q_OBJECT
public:
    FloatTextModel(QString text, FloatTextStyle style, qreal left, qreal top, QObject *parent = nullptr);

    QString text() const { return m_text; }
    FloatTextStyle style() const { return m_style; }
    qreal left() const { return m_left; }
    qreal top() const { return m_top; }
    QPointF position() const { return {m_left, m_top}; }
    QSizeF size() const { return m_size; }
    bool isSelected() const { return m_isSelected; }

    void moveBy(QPointF delta);
    void setSize(QSizeF size);
    void setSelected(bool selected);

signals:
    void changed();

private:
    QString m_text;
    FloatTextStyle m_style;
    qreal m_left;
    qreal m_top;
    QSizeF m_size;
    bool m_isSelected = false;
};
