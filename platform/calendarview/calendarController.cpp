/*
 * Keeps the display date, selected date and view, and announces changes after storing them.
 * Setters ignore an equal value, which stops two listeners that mirror each other from echoing
 * forever.
 */
#include "calendarview/calendarController.h"

#include "calendarview/calendarDates.h"

CalendarController::CalendarController(QObject *parent)
    : QObject(parent)
    , m_displayDate(QDateTime::currentDateTime()) {}

void CalendarController::setDisplayDate(const QDateTime &date) {
    if (!date.isValid() || date == m_displayDate)
        return;
    m_displayDate = date;
    emit displayDateChanged(m_displayDate);
}

// An invalid date is accepted here, unlike for the display date, and clears the selection.
void CalendarController::setSelectedDate(const QDateTime &date) {
    if (date == m_selectedDate)
        return;
    m_selectedDate = date;
    emit selectedDateChanged(m_selectedDate);
}

void CalendarController::setView(CalendarViewKind view) {
    if (view == m_view)
        return;
    m_view = view;
    emit viewChanged(m_view);
}

void CalendarController::forward() {
    move(1);
}

void CalendarController::backward() {
    move(-1);
}

// The time of day survives: in the week view 10 March 14:30 becomes 17 March 14:30.
void CalendarController::move(int direction) {
    setDisplayDate(
        QDateTime(CalendarDates::step(m_view, m_displayDate.date(), direction), m_displayDate.time()));
}

void CalendarController::today() {
    // Read once, so both dates hold the same instant.
    const QDateTime present = now();
    setDisplayDate(present);
    setSelectedDate(present);
}

void CalendarController::setNowFunction(NowFunction now) {
    m_now = std::move(now);
}

QDateTime CalendarController::now() const {
    return m_now ? m_now() : QDateTime::currentDateTime();
}
