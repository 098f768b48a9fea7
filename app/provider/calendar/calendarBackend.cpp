/*
 * Hands calendar reads, saves and deletes on to the service classes as awaitable tasks, adding no
 * checks or retries of its own. Apart from the plain calendar read, a service object is built per
 * call over the shared event sink, and its answer goes back unchanged.
 */
#include "provider/calendar/calendarBackend.h"

#include "services/calendar/calendarServe.h"
#include "services/calendar/deleteScheduleServe.h"

AppCalendarBackend::AppCalendarBackend(AppEvents &events)
    : m_events(events) {}

QCoro::Task<std::optional<UserCalendarListInfo>> AppCalendarBackend::userCalendar(qint64 userId) {
    // A static call with no local object to keep alive, so its task can be returned directly.
    return CalendarServe::getUserCalendar(userId);
}

QCoro::Task<std::optional<SingleCustomCalendarData>> AppCalendarBackend::customCalendar(qint64 calendarId) {
    // Being a local of this coroutine, the service lives until the awaited task is done. Returning
    // the task directly would destroy the service while the read may still be using it.
    CalendarServe serve(m_events);
    auto reading = serve.getCustomCalendar(calendarId);
    co_return co_await reading;
}

QCoro::Task<std::optional<QList<EditRecurrenceData>>> AppCalendarBackend::editRecurrence(qint64 userId) {
    CalendarServe serve(m_events);
    auto reading = serve.getEditRecurrence(userId);
    co_return co_await reading;
}

QCoro::Task<bool> AppCalendarBackend::saveCustomCalendar(SaveCustomCalendarRequest request) {
    CalendarServe serve(m_events);
    auto saving = serve.saveCustomCalendar(std::move(request));
    co_return co_await saving;
}

QCoro::Task<bool> AppCalendarBackend::saveCustomRecurrence(qint64 userId,
                                                           QList<AddRecurrenceModel> recurrence) {
    CalendarServe serve(m_events);
    auto saving = serve.saveCustomRecurrence(userId, std::move(recurrence));
    co_return co_await saving;
}

QCoro::Task<bool> AppCalendarBackend::deleteSchedule(qint64 calendarId) {
    DeleteScheduleServe serve(m_events);
    auto deleting = serve.call(calendarId);
    co_return co_await deleting;
}
