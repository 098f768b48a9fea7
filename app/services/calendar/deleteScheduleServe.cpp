/*
 * Forwards a deletion to a CalendarServe that lives for that one call; once the AppEvents object
 * is gone, it answers false without a request.
 */
#include "services/calendar/deleteScheduleServe.h"

#include "provider/common/appEvents.h"
#include "services/calendar/calendarServe.h"

DeleteScheduleServe::DeleteScheduleServe(AppEvents &events)
    : m_events(&events) {}

QCoro::Task<bool> DeleteScheduleServe::call(qint64 calendarId) {
    if (!m_events)
        co_return false;
    CalendarServe serve(*m_events);
    const bool deleted = co_await serve.deleteCustomCalendar(calendarId);
    co_return deleted;
}
