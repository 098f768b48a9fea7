#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>

// The ways the calendar can show its appointments.
enum class CalendarViewKind {
    Schedule,      // agenda: the month's appointments as a list, grouped by day
    Day,           // one day, hours down the side
    Week,          // seven days, hours down the side
    Month,         // six weeks of day cells
    TimelineDay,   // resources as rows, one day's hours across
    TimelineWeek,  // resources as rows, seven days' hours across
    TimelineMonth, // resources as rows, the month's days across
};

// One entry on the calendar. Times are shown in local time.
struct CalendarAppointment {
    qint64 id = 0;
    QString subject;
    QString location;
    QString notes;
    QDateTime start;
    QDateTime end;
    QColor color; // an invalid colour is drawn in the style's accent
    QList<qint64> resourceIds;
};

// A person or room appointments belong to; timeline views show one row each.
struct CalendarResource {
    qint64 id = 0;
    QString displayName;
    QColor color; // background of the avatar placeholder
    QUrl avatarUrl;
};

// What a tap landed on.
enum class CalendarElement {
    None,                  // outside every part that means something
    Header,                // the title bar with the display date
    ViewHeader,            // the weekday / date / time-slot headings
    CalendarCell,          // an empty time slot or day cell
    Appointment,           // one appointment
    MoreAppointmentRegion, // the "+N" mark of a day that has more appointments than fit
    ResourceHeader,        // a resource's avatar and name in a timeline view
};

struct CalendarTapDetails {
    CalendarElement element = CalendarElement::None;
    // Appointment: the tapped one. More region and day cells: all of that day's appointments
    // (of the row's resource in timeline views), ordered by start.
    QList<CalendarAppointment> appointments;
    // The tapped day, or the start of the tapped time slot where the view has slots.
    QDateTime date;
    // Timeline views: the row's resource.
    std::optional<CalendarResource> resource;
};

Q_DECLARE_METATYPE(CalendarViewKind)
Q_DECLARE_METATYPE(CalendarTapDetails)
