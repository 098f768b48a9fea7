/*
 * Shows the image being edited as one graphics scene and turns mouse, wheel and pinch input into
 * drawing, dragging notes or moving the picture. The picture, stroke layers and notes are children
 * of one clipping boundary item, and signals from the state add, freeze and remove them. A press
 * picks one gesture, held in m_gesture, and moves follow it until it is released or cancelled.
 * Strokes and note drags go on to the state and its controllers, while pan and zoom stay here in
 * m_panZoom. Movement is measured after mapToScene, in unrotated canvas coordinates.
 */
#include "controls/image_editor/editorCanvas.h"

#include "controls/image_editor/editorCanvasItems.h"
#include "provider/editor/customImageEditorState.h"
#include "provider/editor/floatTextModel.h"
#include "provider/editor/signatureController.h"

#include <QGraphicsRectItem>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>

#include <cmath>

namespace {
// The mouse is the one pointer of a desktop.
constexpr int mousePointer = 0;
constexpr int pictureZ = 0;
// Stroke layers count up from 1, so this gap keeps notes above them without renumbering either
// kind.
constexpr int textZ = 1'000'000;
} // namespace

EditorCanvas::EditorCanvas(CustomImageEditorState &state, QWidget *parent)
    : QGraphicsView(parent)
    , m_state(state) {
    setObjectName(QStringLiteral("editorCanvas"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(Qt::white);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Only what changed is painted again: the live stroke's newest segment, a moved note.
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    // Painter state is not restored between items, so each item's paint must set the pen, brush,
    // font and hints it relies on.
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setScene(&m_scene);

    m_boundary = new QGraphicsRectItem;
    m_boundary->setPen(Qt::NoPen);
    m_boundary->setBrush(Qt::white);
    // Without the clip, a zoomed or panned picture and strokes running past the edge would show
    // outside the canvas.
    m_boundary->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    m_scene.addItem(m_boundary);
    m_picture = new PictureItem;
    m_picture->setParentItem(m_boundary);
    m_picture->setZValue(pictureZ);

    // Layers and notes the state already holds get their items here; the signals connected below
    // bring the later ones.
    for (SignatureController *layer : state.brushLayers())
        addLayer(layer);
    for (FloatTextModel *note : state.floatTexts())
        addText(note);
    connect(&state, &CustomImageEditorState::layerAdded, this, &EditorCanvas::addLayer);
    connect(&state, &CustomImageEditorState::layerFrozen, this, &EditorCanvas::freezeLayer);
    connect(&state, &CustomImageEditorState::layerRemoved, this, &EditorCanvas::removeLayer);
    connect(&state, &CustomImageEditorState::textAdded, this, &EditorCanvas::addText);
    connect(&state, &CustomImageEditorState::textRemoved, this, &EditorCanvas::removeText);
    connect(&state.rotateTurns(), &ObservableBase::changed, this, &EditorCanvas::applyRotation);
    // The mode decides who takes the pointer, so a gesture begun in the old mode is cancelled
    // before the cursor changes.
    connect(&state.panelController().operateType(), &ObservableBase::changed, this, [this] {
        cancelGesture();
        viewport()->setCursor(m_state.layersTakePointer() ? Qt::CrossCursor : Qt::ArrowCursor);
    });
}

EditorCanvas::~EditorCanvas() {
    // The items observe the state's objects; they go before the state does.
    m_scene.clear();
}

void EditorCanvas::setPicture(const QImage &picture) {
    m_picture->setPicture(QPixmap::fromImage(picture));
}

// Passes one size to everything that depends on it; layers created later read it back through
// canvasSize(). m_panZoom needs the new box before applyPanZoom copies its transform to the
// picture.
void EditorCanvas::setCanvasSize(QSizeF size) {
    m_boundary->setRect(QRectF(QPointF(), size));
    m_picture->setBox(size);
    for (StrokeLayerItem *layer : std::as_const(m_layers))
        layer->setBox(size);
    m_panZoom.setBox(size);
    applyPanZoom();
    m_scene.setSceneRect(QRectF(QPointF(), size));
}

QSizeF EditorCanvas::canvasSize() const {
    return m_boundary->rect().size();
}

QImage EditorCanvas::capture(qreal ratio) {
    const QSizeF size = canvasSize();
    // Rounded to whole pixels: a 375 × 250.4 canvas at ratio 2 gives 750 × 501. If either side
    // comes out as zero the result is a null image.
    const QSize pixels(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set on the image, the painter works in canvas units, so source and target
    // below can be the same rectangle.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The scene holds the boundary unturned; the rotation belongs to the view only.
    m_scene.render(&painter, QRectF(QPointF(), size), QRectF(QPointF(), size), Qt::IgnoreAspectRatio);
    return image;
}

QRect EditorCanvas::textViewRect(const FloatTextModel *note) const {
    const FloatTextItem *item = m_texts.value(const_cast<FloatTextModel *>(note));
    if (!item)
        return {};
    // Item to scene first, then scene to view, which adds the rotation. mapRect gives the upright
    // rectangle around the turned note, and the extra pixel on each side leaves room for smoothed
    // edges. A note without an item gives an empty rectangle.
    return (item->sceneTransform() * viewportTransform())
        .mapRect(item->boundingRect())
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

void EditorCanvas::paintText(QPainter &painter, const FloatTextModel *note) const {
    FloatTextItem *item = m_texts.value(const_cast<FloatTextModel *>(note));
    if (!item)
        return;
    painter.save();
    // Combined with the painter's own transform rather than replacing it, so an offset set by the
    // caller still applies.
    painter.setTransform(item->sceneTransform() * viewportTransform(), true);
    // A default option and no widget are enough because FloatTextItem::paint reads neither.
    const QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
    painter.restore();
}

void EditorCanvas::addLayer(SignatureController *layer) {
    auto *item = new StrokeLayerItem(*layer, m_boundary);
    item->setBox(canvasSize());
    // The counter only grows, so a newer layer lies over the older ones even after some have been
    // removed.
    item->setZValue(m_nextLayerZ++);
    m_layers.insert(layer, item);
}

void EditorCanvas::freezeLayer(SignatureController *layer) {
    if (StrokeLayerItem *item = m_layers.value(layer))
        item->freeze(devicePixelRatioF());
}

void EditorCanvas::removeLayer(SignatureController *layer) {
    // take gives null for an unknown layer, and deleting null does nothing. Deleting the item also
    // takes it out of the scene and its parent.
    delete m_layers.take(layer);
}

void EditorCanvas::addText(FloatTextModel *note) {
    auto *item = new FloatTextItem(*note, m_boundary);
    item->setZValue(textZ + m_texts.size());
    m_texts.insert(note, item);
}

void EditorCanvas::removeText(FloatTextModel *note) {
    // The drag ends here so that later moves and the release are not passed on for a note that is
    // gone. It ends whichever note is removed.
    if (m_gesture == Gesture::draggingText)
        m_gesture = Gesture::none;
    delete m_texts.take(note);
}

void EditorCanvas::applyRotation() {
    // Replaces the transform instead of adding to it, so the angle follows from the turn count
    // alone: 5 turns leave 1, or 90 degrees.
    setTransform(QTransform().rotate(90.0 * (m_state.rotateTurns().value() % 4)));
}

void EditorCanvas::applyPanZoom() {
    // Only the picture gets this transform; strokes and notes keep their place on the canvas while
    // the picture moves beneath them.
    m_picture->setTransform(m_panZoom.transform());
}

FloatTextItem *EditorCanvas::textAt(QPoint viewportPosition) const {
    // items() lists the topmost item first, so the first note found is the one the user sees on
    // top. Stroke layers and the picture are passed over.
    const QList<QGraphicsItem *> hits = items(viewportPosition);
    for (QGraphicsItem *hit : hits)
        if (auto *text = dynamic_cast<FloatTextItem *>(hit))
            return text;
    return nullptr;
}

void EditorCanvas::mousePressEvent(QMouseEvent *event) {
    // Other buttons, and a press while a gesture is running, are swallowed so they cannot replace
    // the current gesture.
    if (event->button() != Qt::LeftButton || m_gesture != Gesture::none) {
        event->accept();
        return;
    }
    const QPointF scenePosition = mapToScene(event->position().toPoint());
    m_lastScenePosition = scenePosition;
    if (m_state.layersTakePointer()) {
        m_gesture = Gesture::drawing;
        m_state.painterController().pointerDown(mousePointer, scenePosition);
    } else if (FloatTextItem *text = textAt(event->position().toPoint())) {
        m_gesture = Gesture::draggingText;
        m_state.panelController().startTextDrag(&text->note(), event->position());
    } else {
        m_gesture = Gesture::panning;
    }
    event->accept();
}

void EditorCanvas::mouseMoveEvent(QMouseEvent *event) {
    const QPointF scenePosition = mapToScene(event->position().toPoint());
    // Taken in scene coordinates so that dragging follows the pointer in a turned view: after one
    // quarter turn, 10 pixels to the right on screen is a delta of (0, -10) here.
    const QPointF delta = scenePosition - m_lastScenePosition;
    m_lastScenePosition = scenePosition;
    switch (m_gesture) {
    case Gesture::drawing:
        m_state.painterController().pointerMove(mousePointer, scenePosition);
        break;
    case Gesture::draggingText:
        m_state.panelController().dragTextBy(delta, event->position());
        break;
    case Gesture::panning:
        m_panZoom.panBy(delta);
        applyPanZoom();
        break;
    case Gesture::none:
        break;
    }
    event->accept();
}

void EditorCanvas::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // Cleared before the handlers run, so anything they set off, such as removeText, already finds
    // no gesture in progress.
    const Gesture gesture = std::exchange(m_gesture, Gesture::none);
    switch (gesture) {
    case Gesture::drawing:
        m_state.painterController().pointerUp(mousePointer, mapToScene(event->position().toPoint()));
        break;
    case Gesture::draggingText:
        m_state.endTextDrag();
        break;
    case Gesture::panning:
    case Gesture::none:
        break;
    }
    event->accept();
}

// Stops a gesture without a mouse event, which is why the stroke is cancelled at the last position
// seen. A pan is simply left where it is.
void EditorCanvas::cancelGesture() {
    const Gesture gesture = std::exchange(m_gesture, Gesture::none);
    if (gesture == Gesture::drawing)
        m_state.painterController().pointerCancel(mousePointer, m_lastScenePosition);
    else if (gesture == Gesture::draggingText)
        m_state.panelController().cancelTextDrag();
}

void EditorCanvas::wheelEvent(QWheelEvent *event) {
    const QPointF focus = mapToScene(event->position().toPoint());
    // An exponential makes steps multiply and undo each other: one usual notch of 120 zooms by
    // about 1.197, and -120 by its inverse. A purely horizontal scroll gives a factor of 1.
    m_panZoom.zoomAt(focus, std::pow(1.0015, event->angleDelta().y()));
    applyPanZoom();
    event->accept();
}

bool EditorCanvas::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is the change in scale, so 0.1 means a factor of 1.1 around the
            // fingers.
            m_panZoom.zoomAt(mapToScene(gesture->position().toPoint()), 1 + gesture->value());
            applyPanZoom();
            return true;
        }
    }
    // Everything else must reach the base class, which hands mouse, wheel and paint events to
    // their handlers.
    return QGraphicsView::viewportEvent(event);
}
