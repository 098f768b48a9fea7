/*
 * Records a layer's strokes as one flat list of points. The device that presses first is tracked
 * until its release or cancel, and events of other devices are dropped meanwhile. Each finished
 * stroke adds a snapshot to the history, which undo steps back through, and strokes() splits the
 * flat list again by pointer id.
 */
#include "provider/editor/signatureController.h"

SignatureController::SignatureController(QColor color, QObject *parent)
    : QObject(parent)
    , m_color(color) {}

void SignatureController::pointerDown(int device, QPointF position) {
    if (m_tracked && *m_tracked != device)
        return;
    m_tracked = device;
    m_strokePointerId = m_nextPointerId++;
    m_points.update([&](StrokePoints &points) {
        points.append({position, m_strokePointerId, PointType::tap});
    });
    emit strokeExtended(position, position);
}

void SignatureController::pointerMove(int device, QPointF position) {
    if (!m_tracked || *m_tracked != device)
        return;
    // An undo in mid-stroke can empty the list, so there may be no earlier point to start from.
    const QPointF from = m_points.value().isEmpty() ? position : m_points.value().constLast().position;
    m_points.update([&](StrokePoints &points) {
        points.append({position, m_strokePointerId, PointType::move});
    });
    emit strokeExtended(from, position);
}

void SignatureController::pointerUp(int device, QPointF position) {
    finish(device, position);
}

// A cancel keeps the stroke and its snapshot, just as a release does.
void SignatureController::pointerCancel(int device, QPointF position) {
    finish(device, position);
}

void SignatureController::finish(int device, QPointF position) {
    if (!m_tracked || *m_tracked != device)
        return;
    const QPointF from = m_points.value().isEmpty() ? position : m_points.value().constLast().position;
    m_points.update([&](StrokePoints &points) {
        points.append({position, m_strokePointerId, PointType::tap});
    });
    // The snapshot is the whole layer, not this stroke alone: after strokes A and B the history
    // holds A, then A and B. One undo therefore restores A, a second an empty layer.
    m_history.append(m_points.value());
    m_redo.clear();
    m_tracked.reset();
    emit strokeExtended(from, position);
}

void SignatureController::undo() {
    if (m_history.isEmpty())
        return;
    m_redo.append(m_history.takeLast());
    m_points.set(m_history.isEmpty() ? StrokePoints{} : m_history.constLast());
    emit rewound();
}

QList<StrokePoints> SignatureController::strokes() const {
    QList<StrokePoints> grouped;
    for (const StrokePoint &point : m_points.value()) {
        if (grouped.isEmpty() || grouped.constLast().constFirst().pointerId != point.pointerId) {
            // Ids only ever grow, so an id seen before cannot come back after another stroke.
            grouped.append(StrokePoints{});
        }
        grouped.last().append(point);
    }
    return grouped;
}
