#pragma once

#include "provider/editor/imageEditorTypes.h"
#include "utils/observable.h"

#include <QColor>
#include <QObject>

#include <optional>

// One stroke layer: its points, the snapshots undo steps back through, and its pen. The layer
// follows one pointer at a time; each press starts a new stroke with a pointer id of its own.
class SignatureController : public QObject {
    Q_OBJECT
public:
    static constexpr qreal strokeWidth = 5;

    explicit SignatureController(QColor color, QObject *parent = nullptr);

    const Observable<StrokePoints> &points() const { return m_points; }
    const QList<StrokePoints> &history() const { return m_history; }
    const QList<StrokePoints> &redo() const { return m_redo; }
    QColor color() const { return m_color; }
    DrawStyle drawStyle() const { return m_drawStyle; }
    bool isTracking() const { return m_tracked.has_value(); }

    // Pointer events in layer coordinates. `device` names the physical pointer (the mouse, a
    // finger); presses of another pointer while one is tracked are ignored.
    void pointerDown(int device, QPointF position);
    void pointerMove(int device, QPointF position);
    void pointerUp(int device, QPointF position);
    void pointerCancel(int device, QPointF position);

    // Steps back to the previous snapshot; nothing happens without one.
    void undo();

    // The points grouped per stroke, in drawing order.
    QList<StrokePoints> strokes() const;

signals:
    // The live stroke changed between these two points (for repainting only that part).
    void strokeExtended(QPointF from, QPointF to);
    // Undo replaced the points as a whole.
    void rewound();

private:
    void finish(int device, QPointF position);

    Observable<StrokePoints> m_points;
    QList<StrokePoints> m_history;
    QList<StrokePoints> m_redo;
    QColor m_color;
    DrawStyle m_drawStyle = DrawStyle::normal;
    std::optional<int> m_tracked;
    int m_nextPointerId = 1;
    int m_strokePointerId = 0;
};
