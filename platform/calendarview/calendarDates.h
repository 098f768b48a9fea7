#pragma once

#include "calendarview/calendarTypes.h"

#include <QDate>
#include <QStringList>

// Date arithmetic shared by the controller and the views.
namespace CalendarDates {

struct DateRange {
    QDate first;
    QDate last; // inclusive
    qint64 dayCount() const { return first.daysTo(last) + 1; }
};

// The first day of the week that holds `date`.
QDate weekStart(QDate date, Qt::DayOfWeek firstDayOfWeek);
// The days a view shows for a display date; the month view shows six whole weeks.
DateRange visibleRange(CalendarViewKind view, QDate displayDate, Qt::DayOfWeek firstDayOfWeek);
// The display date one page forward (direction 1) or back (-1).
QDate step(CalendarViewKind view, QDate displayDate, int direction);
// "周一" … "周日" for Qt's day numbers 1 (Monday) … 7.
QString weekdayName(int dayOfWeek);
// Labels of the time slots of one day, e.g. "0:00", "1:00" … for 60 minutes and "H:mm".
QStringList timeSlotLabels(int intervalMinutes, const QString &format);

} // namespace CalendarDates
