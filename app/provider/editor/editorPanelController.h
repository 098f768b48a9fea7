#pragma once

#include "provider/editor/floatTextModel.h"
#include "provider/editor/imageEditorTypes.h"
#include "utils/observable.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>

#include <optional>

// The editor's tool and bar state, and the drag of a note towards the trash can. Widget-free:
// the view shows it and reports pointer positions in window coordinates.
class EditorPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr QRgb trashCanIdleColor = 0x26FFFFFF;
    static constexpr QRgb trashCanActiveColor = 0xFFFF0000;
    static constexpr qreal trashCanLeft = 400;
    static constexpr qreal trashCanBottomOffset = 80;
    static constexpr QSizeF trashCanSize{153, 77};

    explicit EditorPanelController(QObject *parent = nullptr);

    const Observable<OperateType> &operateType() const { return m_operateType; }
    const Observable<QRgb> &colorSelected() const { return m_colorSelected; }
    const Observable<bool> &appBarVisible() const { return m_appBarVisible; }
    const Observable<bool> &controlBarVisible() const { return m_controlBarVisible; }
    const Observable<bool> &trashCanVisible() const { return m_trashCanVisible; }
    const Observable<QRgb> &trashCanColor() const { return m_trashCanColor; }

    // A tool button: the current tool's button leaves the mode (false), another one makes its
    // tool current (true: the caller runs the tool's action).
    bool tapTool(OperateType tool);
    void setTool(OperateType tool) { m_operateType.set(tool); }
    void setColorSelected(QRgb color) { m_colorSelected.set(color); }
    void setBarsVisible(bool visible);

    // The window the editor fills and its bottom inset (none on a desktop).
    void setWindowSize(QSize size) { m_windowSize = size; }
    QSize windowSize() const { return m_windowSize; }
    void setBottomInset(qreal inset) { m_bottomInset = inset; }
    // Where the trash can stands once it has slid in: left 400, its bottom 80 above the inset.
    QRectF trashCanRect() const;
    // Where the trash can is drawn right now (it slides); the overlap is judged against this.
    // Until a view reports it, the can counts as standing in its place.
    void setTrashCanShownRect(QRectF rect) { m_trashCanShownRect = rect; }
    QRectF trashCanShownRect() const;

    MoveStuff moveStuff() const { return m_moveStuff; }
    FloatTextModel *movingText() const { return m_movingText; }
    QPointF pointerPosition() const { return m_pointerPosition; }

    // A note's drag. `pointer` is in window coordinates; `delta` is the pointer's movement in the
    // note's own (canvas) coordinates.
    void startTextDrag(FloatTextModel *note, QPointF pointer);
    void dragTextBy(QPointF delta, QPointF pointer);
    // Whether the note was let go over the trash can (the caller removes it). Ends the drag.
    bool endTextDrag();
    void cancelTextDrag();
    // The note's rectangle as the overlap sees it: its measured size centred on the pointer.
    QRectF draggedTextRect() const;

private:
    bool overTrashCan() const;
    void finishDrag();

    Observable<OperateType> m_operateType{OperateType::non};
    Observable<QRgb> m_colorSelected{ImageEditorPalette::colors.front()};
    Observable<bool> m_appBarVisible{true};
    Observable<bool> m_controlBarVisible{true};
    Observable<bool> m_trashCanVisible{false};
    Observable<QRgb> m_trashCanColor{trashCanIdleColor};
    QSize m_windowSize;
    qreal m_bottomInset = 0;
    std::optional<QRectF> m_trashCanShownRect;
    MoveStuff m_moveStuff = MoveStuff::non;
    QPointer<FloatTextModel> m_movingText;
    QPointF m_pointerPosition;
};
