#pragma once

#include "models/calendar/calendarData.h"

// Only the calendar component's plain records (no widgets): the page hands them on as they are.
#include "calendarview/calendarTypes.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class AddScheduleState;
class AppEvents;
class CalendarBackend;

// The calendar page without its widgets: the signed-in seller's entries, the appointments and
// resources the calendar component shows for them, the chosen view, and what the page's actions
// do (reload, "刷新", delete, after a save).
//
// Loads replace everything at once; a load answered after a later one started is dropped, and a
// failed load leaves the calendar as it was, without a message.
class CalendarPageState : public QObject {
    Q_OBJECT
public:
    // Colours of appointments and resources by top-level goods category.
    static constexpr QRgb amber = 0xFFFFC107;
    static constexpr QRgb categoryZeroColor = 0xFFA9D1BD;
    static constexpr QRgb categoryOneColor = 0xFFFF3333;
    static constexpr QRgb categoryTwoColor = 0xFFADD8E6;

    // What the details dialog of an appointment shows.
    struct Details {
        QString title;
        QColor titleColor;
        QString resourceName;
        QUrl resourceAvatar;
        QColor resourceColor;
        QStringList lines;     // type, start, end, place
        bool editable = false; // "修改" and "删除" besides "关闭"
        qint64 calendarId = 0;
    };

    // `events` must outlive the state.
    CalendarPageState(std::shared_ptr<CalendarBackend> backend, AppEvents &events, qint64 userId,
                      QObject *parent = nullptr);
    ~CalendarPageState() override;

    // The schedule editor's state over the same backend (`calendarId` 0 creates a schedule).
    AddScheduleState *editorFor(qint64 calendarId) const;

    qint64 userId() const { return m_userId; }
    CalendarViewKind view() const { return m_view; }
    void setView(CalendarViewKind view);
    // The views of the drop-down with their labels, in its order.
    static const QList<std::pair<CalendarViewKind, QString>> &viewChoices();

    const QList<UserCalendarData> &entries() const { return m_entries; }
    const QList<CalendarAppointment> &appointments() const { return m_appointments; }
    const QList<CalendarResource> &resources() const { return m_resources; }
    // True while the first load runs: later loads keep the calendar on screen.
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }

    // GET the calendar and publish it (on opening, "刷新", after a save or a delete).
    QCoro::Task<> getUserCalendarList();
    // "刷新": back to the present moment (displayDateRequested), then reload.
    QCoro::Task<> refresh();
    // "删除" confirmed: true when deleted; the list reloads and a notice says so.
    QCoro::Task<bool> deleteSchedule(qint64 calendarId);
    // The editor saved a schedule (or the business hours): reload and say what happened.
    QCoro::Task<> scheduleSaved(bool editing);

    Details detailsFor(const CalendarAppointment &appointment) const;

    static QColor appointmentColor(qint64 goodsTypePid);
    static QColor resourceColor(qint64 goodsTypePid);
    static CalendarAppointment appointmentFor(const UserCalendarData &entry);
    // One resource per distinct user, in arrival order; the first entry of each user wins.
    static QList<CalendarResource> resourcesFor(const QList<UserCalendarData> &entries);
    static bool isEditable(const CalendarAppointment &appointment);
    // Where the calendar opens: today at 08:45.
    static QDateTime initialDisplayDate(const QDateTime &now);

signals:
    void dataSourceChanged();
    void viewChanged(CalendarViewKind view);
    void loadingChanged(bool loading);
    // The calendar should show and select `moment`.
    void displayDateRequested(const QDateTime &moment);

private:
    void publish(QList<UserCalendarData> entries);
    void setLoading(bool loading);

    std::shared_ptr<CalendarBackend> m_backend;
    AppEvents &m_events;
    qint64 m_userId;
    CalendarViewKind m_view = CalendarViewKind::Week;
    QList<UserCalendarData> m_entries;
    QList<CalendarAppointment> m_appointments;
    QList<CalendarResource> m_resources;
    bool m_loading = false;
    bool m_loaded = false;
    quint64 m_generation = 0;
};
