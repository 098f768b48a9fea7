#pragma once

#include "calendarview/calendarTypes.h"

#include <QDateTime>
#include <QObject>

#include <functional>

// What the calendar shows: the display date (which page, and the time the day views scroll
// to), the selected date and the view. The page and the view share one controller; every
// change is announced, so either side can drive it.
class CalendarController : public QObject {
    Q_OBJECT
public:
    using NowFunction = std::function<QDateTime()>;

    explicit CalendarController(QObject *parent = nullptr);

    QDateTime displayDate() const { return m_displayDate; }
    QDateTime selectedDate() const { return m_selectedDate; } // invalid: nothing selected
    CalendarViewKind view() const { return m_view; }

    void setDisplayDate(const QDateTime &date);
    void setSelectedDate(const QDateTime &date);
    void setView(CalendarViewKind view);

    // One page of the current view forward or back: a day, a week or a month.
    void forward();
    void backward();
    // Display and select the present moment.
    void today();

    // The source of "now" (tests step it; the default is the system clock).
    void setNowFunction(NowFunction now);
    QDateTime now() const;

signals:
    void displayDateChanged(const QDateTime &date);
    void selectedDateChanged(const QDateTime &date);
    void viewChanged(CalendarViewKind view);

private:
    void move(int direction);

    QDateTime m_displayDate;
    QDateTime m_selectedDate;
    CalendarViewKind m_view = CalendarViewKind::Week;
    NowFunction m_now;
};
