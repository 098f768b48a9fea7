#pragma once

#include "calendarview/calendarPane.h"

// Day and week: one column per day, the hours of the day down the side. Appointments that
// overlap share their column side by side; one that crosses midnight shows a piece in each day.
class TimeGridPane : public CalendarPane {
public:
    Qt::Orientations scrollDirections() const override { return Qt::Vertical; }
    qreal topHeight(const CalendarStyle &style) const override { return style.viewHeaderHeight; }
    qreal leftWidth(const CalendarStyle &style) const override { return style.timeRulerWidth; }

    void layout(const CalendarPaneInput &input) override;
    QStringList timeSlotLabels() const override { return m_slotLabels; }
    QPointF scrollTarget(const QDateTime &display) const override;

    void paintBody(QPainter &painter, const QRectF &visible,
                   const CalendarPaintContext &context) const override;
    void paintTop(QPainter &painter, const QRectF &visible,
                  const CalendarPaintContext &context) const override;
    void paintLeft(QPainter &painter, const QRectF &visible,
                   const CalendarPaintContext &context) const override;

    CalendarTapDetails hitBody(QPointF position) const override;
    CalendarTapDetails hitTop(QPointF position) const override;

private:
    int dayCount() const { return int(m_range.dayCount()); }
    qreal columnWidth() const { return m_contentSize.width() / dayCount(); }
    qreal slotHeight() const { return m_style.timeSlotHeight; }
    qreal yForMinutes(qreal minutes) const { return minutes / m_style.timeIntervalMinutes * slotHeight(); }
    QDateTime slotAt(QPointF position) const;

    QStringList m_slotLabels;
};
