#pragma once

#include "models/calendar/calendarData.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class AppEvents;

// What the calendar page and the schedule editor need of the outside world: the seller's
// calendar, one custom schedule, the business hours, and saving and deleting them. Failures come
// back as nothing or false; the services tell the user about them. The running client hands the
// states AppCalendarBackend; tests may hand them a fake.
class CalendarBackend {
public:
    virtual ~CalendarBackend() = default;

    virtual QCoro::Task<std::optional<UserCalendarListInfo>> userCalendar(qint64 userId) = 0;
    virtual QCoro::Task<std::optional<SingleCustomCalendarData>> customCalendar(qint64 calendarId) = 0;
    virtual QCoro::Task<std::optional<QList<EditRecurrenceData>>> editRecurrence(qint64 userId) = 0;
    virtual QCoro::Task<bool> saveCustomCalendar(SaveCustomCalendarRequest request) = 0;
    virtual QCoro::Task<bool> saveCustomRecurrence(qint64 userId, QList<AddRecurrenceModel> recurrence) = 0;
    // "删除" confirmed.
    virtual QCoro::Task<bool> deleteSchedule(qint64 calendarId) = 0;
};

// The backend's calendar (CalendarServe, DeleteScheduleServe); their failures are shown through
// `events`, which must outlive this object.
class AppCalendarBackend final : public CalendarBackend {
public:
    explicit AppCalendarBackend(AppEvents &events);

    QCoro::Task<std::optional<UserCalendarListInfo>> userCalendar(qint64 userId) override;
    QCoro::Task<std::optional<SingleCustomCalendarData>> customCalendar(qint64 calendarId) override;
    QCoro::Task<std::optional<QList<EditRecurrenceData>>> editRecurrence(qint64 userId) override;
    QCoro::Task<bool> saveCustomCalendar(SaveCustomCalendarRequest request) override;
    QCoro::Task<bool> saveCustomRecurrence(qint64 userId, QList<AddRecurrenceModel> recurrence) override;
    QCoro::Task<bool> deleteSchedule(qint64 calendarId) override;

private:
    AppEvents &m_events;
};
