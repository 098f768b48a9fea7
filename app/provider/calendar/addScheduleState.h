#pragma once

#include "models/calendar/calendarData.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>

#include <array>
#include <memory>
#include <optional>

class AppEvents;
class CalendarBackend;

// The schedule editor without its widgets: a custom schedule (title, start, end) on one face and
// the weekly business hours on the other. Both faces keep their values while the user switches
// between them and save independently.
//
// Date rules: a new start day moves the end to the same day (each keeps its time of day); a new
// end day moves only the end; a new time keeps the day.
class AddScheduleState : public QObject {
    Q_OBJECT
public:
    struct DayHours {
        QTime start{9, 0};
        QTime end{17, 0};
    };

    // `calendarId` 0 creates a schedule; otherwise that schedule is changed. Both times start as
    // the present moment. `events` must outlive the state.
    AddScheduleState(std::shared_ptr<CalendarBackend> backend, AppEvents &events, qint64 calendarId,
                     qint64 userId, QObject *parent = nullptr);
    ~AddScheduleState() override;

    qint64 calendarId() const { return m_calendarId; }
    bool editing() const { return m_calendarId != 0; }

    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QDateTime startTime() const { return m_startTime; }
    QDateTime endTime() const { return m_endTime; }
    qint64 locationId() const { return m_locationId; }
    const QString &location() const { return m_location; }

    void setStartDate(QDate day);
    void setEndDate(QDate day);
    void setStartTimeOfDay(QTime time);
    void setEndTimeOfDay(QTime time);

    bool showBusinessHours() const { return m_showBusinessHours; }
    void setShowBusinessHours(bool show);
    bool isInBusiness() const { return m_isInBusiness; }
    void setIsInBusiness(bool inBusiness);

    // Weekdays 1 (Monday) … 7 (Sunday).
    DayHours dayHours(int dayOfWeek) const { return m_weekHours.at(dayOfWeek - 1); }
    void setDayStart(int dayOfWeek, QTime time);
    void setDayEnd(int dayOfWeek, QTime time);
    // "批量改时": every weekday at once.
    void setBatchStart(QTime time);
    void setBatchEnd(QTime time);

    // Loads the schedule being changed (and waits for it), then starts loading the business hours.
    QCoro::Task<> initState();
    QCoro::Task<> getCustomCalendar();
    QCoro::Task<> getCustomRecurrence();

    // The message that stops a save of the schedule, if any.
    std::optional<QString> checkInput() const;
    // "保存" on the schedule face: true when saved (saved() and closeRequested() follow).
    QCoro::Task<bool> postCustomCalendar();
    // "保存" on the business-hours face.
    QCoro::Task<bool> postCustomRecurrence();
    // The weekdays as they are sent, or the message that stops the save.
    struct Recurrence {
        QList<AddRecurrenceModel> days;
        QString error;
    };
    Recurrence buildRecurrence() const;
    const QList<AddRecurrenceModel> &recurrence() const { return m_recurrence; }

    // A time of day as two-digit hour ":" two-digit minute.
    static QString formatPDTime(QTime time);
    static QString weekdayName(int dayOfWeek);

signals:
    // A value shown by the dialog changed (loads and pickers).
    void changed();
    void saved();
    void closeRequested();

private:
    void succeeded();

    std::shared_ptr<CalendarBackend> m_backend;
    AppEvents &m_events;
    qint64 m_calendarId;
    qint64 m_userId;
    QString m_title;
    QDateTime m_startTime;
    QDateTime m_endTime;
    qint64 m_locationId = 0;
    QString m_location;
    bool m_showBusinessHours = false;
    bool m_isInBusiness = true;
    std::array<DayHours, 7> m_weekHours;
    QList<AddRecurrenceModel> m_recurrence;
};
