#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

class AppEvents;

// Deletes one of the seller's custom schedules.
class DeleteScheduleServe {
public:
    explicit DeleteScheduleServe(AppEvents &events);

    // True once the backend deleted it (the token is stored); otherwise an error toast shows the
    // backend's message and the answer is false.
    QCoro::Task<bool> call(qint64 calendarId);

private:
    QPointer<AppEvents> m_events;
};
