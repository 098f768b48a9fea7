/*
 * Holds the state of an image being edited: brush layers, text notes, rotation and the tool panel.
 * The last entry of m_brushLayers is the live layer, which undo() is meant for and selectColor()
 * replaces or freezes. Layers and notes are children of this object, and those taken out are
 * announced by a signal before being deleted later.
 */
#include "provider/editor/customImageEditorState.h"

#include "provider/editor/floatTextModel.h"
#include "provider/editor/signatureController.h"

CustomImageEditorState::CustomImageEditorState(QObject *parent)
    : QObject(parent) {
    // selectColor() reads the last layer without checking, so there must be one from the start.
    startLayer(QColor::fromRgba(ImageEditorPalette::firstLayerColor));
}

CustomImageEditorState::~CustomImageEditorState() = default;

void CustomImageEditorState::measurePicture(QSize pictureSize, int windowWidth) {
    if (pictureSize.isEmpty() || windowWidth <= 0)
        return;
    // The empty check above rules out a division by zero. A 4000 x 3000 picture in a 400 wide
    // window gets a height of 300.
    m_imageDisplayHeight.set(qreal(pictureSize.height()) * windowWidth / pictureSize.width());
}

bool CustomImageEditorState::layersTakePointer() const {
    const OperateType tool = m_panel.operateType().value();
    return tool == OperateType::brush || tool == OperateType::mosaic;
}

void CustomImageEditorState::tapBrush() {
    m_panel.tapTool(OperateType::brush);
}

bool CustomImageEditorState::tapText() {
    if (!m_panel.tapTool(OperateType::text))
        return false;
    m_panel.setBarsVisible(false);
    return true;
}

void CustomImageEditorState::tapRotate() {
    if (m_panel.tapTool(OperateType::rotated))
        m_rotateTurns.set(m_rotateTurns.value() + 1);
}

void CustomImageEditorState::resetRotation() {
    m_rotateTurns.set(0);
}

void CustomImageEditorState::notePageClosed(FloatTextModel *note) {
    // The bars tapText() hid come back even when the page closed without a note.
    m_panel.setBarsVisible(true);
    if (!note)
        return;
    note->setParent(this);
    m_floatTexts.append(note);
    emit textAdded(note);
}

void CustomImageEditorState::selectColor(QRgb color) {
    if (QColor::fromRgba(color) == m_painterColor)
        return;
    m_panel.setColorSelected(color);
    SignatureController *live = m_brushLayers.constLast();
    if (live->points().value().isEmpty() && !live->isTracking()) {
        // An empty layer has nothing to keep: it is replaced rather than kept behind the others.
        m_brushLayers.removeLast();
        emit layerRemoved(live);
        live->deleteLater();
    } else {
        emit layerFrozen(live);
    }
    // Both branches end here, so the list has a live layer again.
    startLayer(QColor::fromRgba(color));
}

void CustomImageEditorState::undo() {
    painterController().undo();
}

void CustomImageEditorState::endTextDrag() {
    FloatTextModel *note = m_panel.movingText();
    if (m_panel.endTextDrag())
        removeText(note);
}

void CustomImageEditorState::removeText(FloatTextModel *note) {
    // A note not in the list is ignored, so removing one twice emits nothing the second time.
    if (!note || !m_floatTexts.removeOne(note))
        return;
    emit textRemoved(note);
    // Deleted later, so slots of textRemoved can still use the note.
    note->deleteLater();
}

bool CustomImageEditorState::beginSaving() {
    if (m_isSaving)
        return false;
    m_isSaving = true;
    return true;
}

void CustomImageEditorState::startLayer(QColor color) {
    m_painterColor = color;
    auto *layer = new SignatureController(color, this);
    m_brushLayers.append(layer);
    emit layerAdded(layer);
}
