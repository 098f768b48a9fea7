/*
 * Keeps the current tool, the visibility of the bars and the state of one note drag, and publishes
 * the first two through observables. A drag runs from startTextDrag through dragTextBy to
 * endTextDrag or cancelTextDrag; both endings go through finishDrag, which brings the bars back
 * and hides the trash can. Whether the note lies over the can is worked out afresh from the
 * pointer, the note's size and the can's rectangle.
 */
#include "provider/editor/editorPanelController.h"

#include "provider/editor/floatTextModel.h"

EditorPanelController::EditorPanelController(QObject *parent)
    : QObject(parent) {}

bool EditorPanelController::tapTool(OperateType tool) {
    if (m_operateType.value() == tool) {
        m_operateType.set(OperateType::non);
        return false;
    }
    m_operateType.set(tool);
    return true;
}

void EditorPanelController::setBarsVisible(bool visible) {
    m_appBarVisible.set(visible);
    m_controlBarVisible.set(visible);
}

QRectF EditorPanelController::trashCanRect() const {
    // In a window 800 high without an inset the can's bottom is at 800 - 0 - 80 = 720 and its top
    // at 720 - 77 = 643.
    const qreal bottom = m_windowSize.height() - m_bottomInset - trashCanBottomOffset;
    return {QPointF(trashCanLeft, bottom - trashCanSize.height()), trashCanSize};
}

QRectF EditorPanelController::trashCanShownRect() const {
    return m_trashCanShownRect.value_or(trashCanRect());
}

void EditorPanelController::startTextDrag(FloatTextModel *note, QPointF pointer) {
    m_moveStuff = MoveStuff::text;
    m_movingText = note;
    m_pointerPosition = pointer;
}

void EditorPanelController::dragTextBy(QPointF delta, QPointF pointer) {
    // The note is held by a QPointer, so one destroyed in mid-drag reads as null here.
    if (m_moveStuff != MoveStuff::text || !m_movingText)
        return;
    m_pointerPosition = pointer;
    m_movingText->moveBy(delta);
    m_movingText->setSelected(true);
    setBarsVisible(false);
    m_trashCanVisible.set(true);
    m_trashCanColor.set(overTrashCan() ? trashCanActiveColor : trashCanIdleColor);
}

bool EditorPanelController::endTextDrag() {
    // Judged before finishDrag(), which forgets the note and with it the rectangle to compare.
    const bool dropped = m_moveStuff == MoveStuff::text && m_movingText && overTrashCan();
    finishDrag();
    return dropped;
}

void EditorPanelController::cancelTextDrag() {
    // The bars and the trash can follow the drag: a cancelled one must not leave the editor
    // without its bars.
    finishDrag();
}

QRectF EditorPanelController::draggedTextRect() const {
    if (!m_movingText)
        return {};
    const QSizeF size = m_movingText->size();
    return {m_pointerPosition - QPointF(size.width() / 2, size.height() / 2), size};
}

bool EditorPanelController::overTrashCan() const {
    return draggedTextRect().intersects(trashCanShownRect());
}

void EditorPanelController::finishDrag() {
    if (m_movingText)
        m_movingText->setSelected(false);
    m_moveStuff = MoveStuff::non;
    m_movingText = nullptr;
    m_trashCanColor.set(trashCanIdleColor);
    m_trashCanVisible.set(false);
    setBarsVisible(true);
}
