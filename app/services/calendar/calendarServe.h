#pragma once

#include "models/calendar/calendarData.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <optional>

class AppEvents;

// The calendar endpoints. A call counts with code 0 and a reply that decodes; then the reply's
// token renews the session and the payload is answered. A refusal shows the backend's message in
// an error toast (a call without any reply a network message); a reply that does not decode is
// logged and otherwise ignored, so the screen keeps what it shows. The calendar list never shows
// a message.
class CalendarServe {
public:
    // `events` may go away before a reply arrives; toasts then go unheard.
    explicit CalendarServe(AppEvents &events);

    // GET "get_user_calendar": the user's entries and weekly hours. Silent on every failure.
    static QCoro::Task<std::optional<UserCalendarListInfo>> getUserCalendar(qint64 userId);
    // GET "get_custom_calendar_by_id": one custom schedule.
    QCoro::Task<std::optional<SingleCustomCalendarData>> getCustomCalendar(qint64 calendarId);
    // POST "save_custom_calendar": creates a schedule, or changes the one `request.id` names.
    QCoro::Task<bool> saveCustomCalendar(SaveCustomCalendarRequest request);
    // POST "save_custom_calendar" with `id` and "is_delete" 1.
    QCoro::Task<bool> deleteCustomCalendar(qint64 calendarId);
    // GET "get_user_edit_recurrence": the business hours in the backend's order.
    QCoro::Task<std::optional<QList<EditRecurrenceData>>> getEditRecurrence(qint64 userId);
    // POST "save_custom_recurrence": all weekdays at once.
    QCoro::Task<bool> saveCustomRecurrence(qint64 userId, QList<AddRecurrenceModel> recurrence);

    static const QString getUserCalendarPath;
    static const QString getCustomCalendarPath;
    static const QString saveCustomCalendarPath;
    static const QString getEditRecurrencePath;
    static const QString saveCustomRecurrencePath;

private:
    QCoro::Task<bool> post(QString path, QJsonObject body, QString what);

    QPointer<AppEvents> m_events;
};
