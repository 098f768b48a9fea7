/*
 * Works out which days a view shows and which date its next page has, from the arguments alone.
 * Paging changes the display date through step(), and visibleRange() derives the days from it.
 */
#include "calendarview/calendarDates.h"

#include <QTime>

namespace CalendarDates {

QDate weekStart(QDate date, Qt::DayOfWeek firstDayOfWeek) {
    // Adding 7 keeps the remainder from going negative: a Wednesday (3) in a week starting on
    // Sunday (7) gives (3 - 7 + 7) % 7 = 3 days back.
    const int back = (date.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    return date.addDays(-back);
}

DateRange visibleRange(CalendarViewKind view, QDate displayDate, Qt::DayOfWeek firstDayOfWeek) {
    const QDate monthFirst(displayDate.year(), displayDate.month(), 1);
    switch (view) {
    case CalendarViewKind::Day:
    case CalendarViewKind::TimelineDay:
        return {displayDate, displayDate};
    case CalendarViewKind::Week:
    case CalendarViewKind::TimelineWeek: {
        const QDate first = weekStart(displayDate, firstDayOfWeek);
        return {first, first.addDays(6)};
    }
    case CalendarViewKind::Month: {
        // With weeks starting on Monday, May 2024 runs from 29 April to 9 June. At most 6 leading
        // days plus 31 make 37, so 42 days hold any month.
        const QDate first = weekStart(monthFirst, firstDayOfWeek);
        return {first, first.addDays(6 * 7 - 1)};
    }
    case CalendarViewKind::Schedule:
    case CalendarViewKind::TimelineMonth:
        break;
    }
    // The day before the next month's first, which gives 29 February in a leap year.
    return {monthFirst, monthFirst.addMonths(1).addDays(-1)};
}

QDate step(CalendarViewKind view, QDate displayDate, int direction) {
    switch (view) {
    case CalendarViewKind::Day:
    case CalendarViewKind::TimelineDay:
        return displayDate.addDays(direction);
    case CalendarViewKind::Week:
    case CalendarViewKind::TimelineWeek:
        return displayDate.addDays(7 * direction);
    case CalendarViewKind::Schedule:
    case CalendarViewKind::Month:
    case CalendarViewKind::TimelineMonth:
        break;
    }
    // addMonths() shortens the day to fit: 31 January goes to the end of February, and stepping
    // back does not return to the 31st.
    return displayDate.addMonths(direction);
}

QString weekdayName(int dayOfWeek) {
    static const QString names[] = {QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                    QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                    QStringLiteral("周日")};
    // Day 0 wraps round to Sunday, like 7.
    return names[(dayOfWeek - 1 + 7) % 7];
}

// The interval must be above zero or the loop would not end. One that does not divide the day
// leaves a shorter last slot: 50 minutes ends at 23:20.
QStringList timeSlotLabels(int intervalMinutes, const QString &format) {
    QStringList labels;
    for (int minute = 0; minute < 24 * 60; minute += intervalMinutes)
        labels << QTime(minute / 60, minute % 60).toString(format);
    return labels;
}

} // namespace CalendarDates
