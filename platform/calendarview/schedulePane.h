#pragma once

#include "calendarview/calendarPane.h"

// Schedule: the month's appointments as a list, one group per day that has any, the date on
// the left and one row per appointment with its time and place.
class SchedulePane : public CalendarPane {
public:
    Qt::Orientations scrollDirections() const override { return Qt::Vertical; }
    qreal topHeight(const CalendarStyle &) const override { return 0; }
    qreal leftWidth(const CalendarStyle &) const override { return 0; }

    void layout(const CalendarPaneInput &input) override;
    QPointF scrollTarget(const QDateTime &display) const override;

    void paintBody(QPainter &painter, const QRectF &visible,
                   const CalendarPaintContext &context) const override;

    CalendarTapDetails hitBody(QPointF position) const override;

protected:
    void fitTexts(const AppointmentBox &box) const override;

private:
    struct DayGroup {
        QDate day;
        QRectF rect; // the date block and its rows
    };
    QList<DayGroup> m_groups;
};
