#pragma once

#include "calendarview/calendarTypes.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>

// The appointments and resources a calendar shows. Appointments are indexed by the local days
// they touch, so a view asks for its few weeks without walking the whole list.
class CalendarDataSource : public QObject {
    Q_OBJECT
public:
    explicit CalendarDataSource(QObject *parent = nullptr);
    CalendarDataSource(QList<CalendarAppointment> appointments, QList<CalendarResource> resources,
                       QObject *parent = nullptr);

    const QList<CalendarAppointment> &appointments() const { return m_appointments; }
    const QList<CalendarResource> &resources() const { return m_resources; }
    // The resource with this id, or nullptr.
    const CalendarResource *resource(qint64 id) const;

    void setAppointments(QList<CalendarAppointment> appointments);
    void setResources(QList<CalendarResource> resources);
    void setData(QList<CalendarAppointment> appointments, QList<CalendarResource> resources);

    // Indices into appointments() of those touching any day from `first` to `last` (inclusive),
    // ordered by start, longer ones first at equal starts. An appointment ending exactly at
    // midnight does not touch the next day; one with an invalid start touches none.
    QList<int> appointmentsBetween(QDate first, QDate last) const;
    QList<int> appointmentsOn(QDate day) const { return appointmentsBetween(day, day); }

    // Local start and (never earlier) local end of appointments()[index], and the first and
    // last local day it touches; worked out once per change, as every layout asks for them.
    const QDateTime &localStart(int index) const { return m_spans[index].start; }
    const QDateTime &localEnd(int index) const { return m_spans[index].end; }
    QDate firstDay(int index) const { return m_spans[index].firstDay; }
    QDate lastDay(int index) const { return m_spans[index].lastDay; }

signals:
    void changed();

private:
    struct LocalSpan;
    static LocalSpan localSpan(const CalendarAppointment &appointment);
    void reindexAppointments();
    void reindexResources();

    QList<CalendarAppointment> m_appointments;
    QList<CalendarResource> m_resources;
    QHash<qint64, int> m_resourceIndex;
    struct LocalSpan {
        QDateTime start;
        QDateTime end;
        QDate firstDay;
        QDate lastDay;
        // Wall-clock order keys: comparing local date-times would convert them on every call.
        qint64 startKey = 0;
        qint64 endKey = 0;
    };
    QList<LocalSpan> m_spans;
    QMap<QDate, QList<int>> m_byDay;
    QList<int> m_longSpans;
};
