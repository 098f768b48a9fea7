#pragma once

#include "provider/editor/panZoom.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QImage>

class CustomImageEditorState;
class FloatTextModel;
class FloatTextItem;
class PictureItem;
class SignatureController;
class StrokeLayerItem;
class QGraphicsRectItem;

// The canvas: one capture boundary holding the picture (in its pan-and-zoom viewer), the stroke
// layers and the notes, turned by the state's quarter turns. Each stroke layer is an item of
// its own: the live one repaints only around the segment just drawn, frozen ones are painted
// from a cache. A press draws in brush mode, else drags the note under it, else pans the
// picture; the wheel and a pinch zoom.
//
// The view sits at the top-left of the editor, so its coordinates are the editor's.
class EditorCanvas : public QGraphicsView {
    Q_OBJECT
public:
    EditorCanvas(CustomImageEditorState &state, QWidget *parent = nullptr);
    ~EditorCanvas() override;

    // The picture decoded at its display size (devicePixelRatio set).
    void setPicture(const QImage &picture);
    // The capture boundary: the window's width × the picture's display height.
    void setCanvasSize(QSizeF size);
    QSizeF canvasSize() const;

    // The boundary as shown (pan and zoom, strokes, notes) without the rotation, `ratio` device
    // pixels to a canvas pixel.
    QImage capture(qreal ratio);

    const PanZoom &panZoom() const { return m_panZoom; }

    // Where a note is drawn in view coordinates, and drawing it there once more: the editor lifts
    // a dragged note above the trash can with these.
    QRect textViewRect(const FloatTextModel *note) const;
    void paintText(QPainter &painter, const FloatTextModel *note) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    enum class Gesture { none, drawing, draggingText, panning };

    void addLayer(SignatureController *layer);
    void freezeLayer(SignatureController *layer);
    void removeLayer(SignatureController *layer);
    void addText(FloatTextModel *note);
    void removeText(FloatTextModel *note);
    void applyRotation();
    void applyPanZoom();
    void cancelGesture();
    FloatTextItem *textAt(QPoint viewportPosition) const;

    CustomImageEditorState &m_state;
    QGraphicsScene m_scene;
    QGraphicsRectItem *m_boundary = nullptr;
    PictureItem *m_picture = nullptr;
    QHash<SignatureController *, StrokeLayerItem *> m_layers;
    QHash<FloatTextModel *, FloatTextItem *> m_texts;
    PanZoom m_panZoom;
    Gesture m_gesture = Gesture::none;
    QPointF m_lastScenePosition;
    int m_nextLayerZ = 1;
};
