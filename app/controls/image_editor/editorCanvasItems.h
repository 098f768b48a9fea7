#pragma once

#include <QGraphicsObject>
#include <QPixmap>

class FloatTextModel;
class SignatureController;

// The picture, fitted into the canvas box; its transform is the viewer's pan and zoom.
class PictureItem : public QGraphicsItem {
public:
    void setPicture(const QPixmap &picture);
    void setBox(QSizeF box);
    QRectF boundingRect() const override { return {QPointF(), m_box}; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPixmap m_picture;
    QSizeF m_box;
};

// One stroke layer, drawn from its controller's points. The live layer repaints only the strokes
// that cross the area to repaint; a frozen one is drawn from a picture of its strokes made once
// (only as large as the strokes reach, at the screen's pixel ratio).
class StrokeLayerItem : public QGraphicsObject {
    Q_OBJECT
public:
    explicit StrokeLayerItem(SignatureController &layer, QGraphicsItem *parent = nullptr);
    void setBox(QSizeF box);
    // From now on the layer no longer changes.
    void freeze(qreal devicePixelRatio);
    bool isFrozen() const { return !m_frozen.isNull(); }
    QRectF boundingRect() const override { return {QPointF(), m_box}; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    SignatureController &m_layer;
    QSizeF m_box;
    QPixmap m_frozen;
    QPointF m_frozenAt;
};

// One note: its text with 4 pixels of padding, 10 to 335 pixels wide, with a white dashed border
// while it is dragged.
class FloatTextItem : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr qreal padding = 4;
    static constexpr qreal minWidth = 10;
    static constexpr qreal maxWidth = 335;

    explicit FloatTextItem(FloatTextModel &note, QGraphicsItem *parent = nullptr);
    FloatTextModel &note() const { return m_note; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The size a note's text takes when laid out.
    static QSizeF measure(const FloatTextModel &note);

private:
    void follow();

    FloatTextModel &m_note;
};
