#pragma once

#include "calendarview/calendarPane.h"

// Timelines: one row per resource, time running across — the hours of one day or of a week, or
// the days of a month. Overlapping appointments of a row stack in lanes; those beyond the
// lanes that fit are counted in a "+N" mark of their day.
class TimelinePane : public CalendarPane {
public:
    explicit TimelinePane(CalendarViewKind kind)
        : m_kind(kind) {}

    Qt::Orientations scrollDirections() const override { return Qt::Horizontal | Qt::Vertical; }
    qreal topHeight(const CalendarStyle &style) const override { return style.timelineHeaderHeight; }
    qreal leftWidth(const CalendarStyle &style) const override { return style.timelineResourceWidth; }

    void layout(const CalendarPaneInput &input) override;
    QStringList timeSlotLabels() const override;
    QPointF scrollTarget(const QDateTime &display) const override;
    QList<QPair<qint64, QRectF>> resourceRows() const override;

    void paintBody(QPainter &painter, const QRectF &visible,
                   const CalendarPaintContext &context) const override;
    void paintTop(QPainter &painter, const QRectF &visible,
                  const CalendarPaintContext &context) const override;
    void paintLeft(QPainter &painter, const QRectF &visible,
                   const CalendarPaintContext &context) const override;

    CalendarTapDetails hitBody(QPointF position) const override;
    CalendarTapDetails hitTop(QPointF position) const override;
    CalendarTapDetails hitLeft(QPointF position) const override;

private:
    bool daySlots() const { return m_kind == CalendarViewKind::TimelineMonth; }
    int slotMinutes() const { return daySlots() ? 24 * 60 : m_style.timeIntervalMinutes; }
    qreal dayWidth() const { return m_slotWidth * (24 * 60 / slotMinutes()); }
    qreal xFor(const QDateTime &moment) const;
    QDateTime slotAt(qreal x) const;
    int rowAt(qreal y) const;
    std::optional<qint64> rowResource(int row) const;

    CalendarViewKind m_kind;
    qreal m_slotWidth = 0;
    qreal m_rowHeight = 0;
    QList<CalendarResource> m_rows; // empty: one row of every appointment
};
