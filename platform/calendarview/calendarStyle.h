#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

// Settings and look of a calendar view. The defaults are a dark calendar with a periwinkle
// accent; the page sets what it must fix (header format, header colours, resource names).
struct CalendarStyle {
    Qt::DayOfWeek firstDayOfWeek = Qt::Monday;
    QString headerDateFormat = QStringLiteral("yyyy-MM-dd");
    QString timeSlotFormat = QStringLiteral("H:mm");
    int timeIntervalMinutes = 60; // one slot; a divisor of a day
    bool showNavigationArrows = true;

    // Unset fonts follow the widget's font: texts at its size, the title at 18 points.
    std::optional<QFont> font;
    std::optional<QFont> headerFont;
    std::optional<QFont> resourceNameFont;

    QColor background{0x20, 0x20, 0x20};
    QColor headerBackground{0x20, 0x20, 0x20};
    QColor headerTextColor{0xF7, 0xF7, 0xF7};
    QColor textColor{0xF2, 0xF2, 0xF5};
    QColor secondaryTextColor{0xA8, 0xA8, 0xB3};
    QColor dimTextColor{0x6C, 0x6C, 0x75};
    QColor gridLineColor{0xFF, 0xFF, 0xFF, 0x1F};
    QColor faintGridLineColor{0xFF, 0xFF, 0xFF, 0x0D};
    QColor accent{0x7E, 0x91, 0xFA};
    QColor todayTint{0x7E, 0x91, 0xFA, 0x14};
    QColor weekendTint{0xFF, 0xFF, 0xFF, 0x06};
    QColor currentTimeColor{0xFF, 0x45, 0x3A};
    QColor resourceNameColor{0xF2, 0xF2, 0xF5};
    QColor moreBackground{0xFF, 0xFF, 0xFF, 0x14};

    qreal headerHeight = 56;
    qreal viewHeaderHeight = 56;     // day and week: weekday and day number
    qreal monthHeaderHeight = 32;    // month: weekday names
    qreal timelineHeaderHeight = 52; // timeline: dates over time slots
    qreal timeRulerWidth = 60;
    qreal timeSlotHeight = 56; // day and week: one slot
    qreal monthAppointmentHeight = 20;
    qreal timelineResourceWidth = 112;
    qreal timelineRowHeight = 92;
    qreal timelineAppointmentHeight = 22;
    qreal timelineSlotWidth = 96;      // timeline day: one time slot
    qreal timelineWeekSlotWidth = 48;  // timeline week: one time slot
    qreal timelineMonthDayWidth = 120; // timeline month: one day
    qreal avatarSize = 50;
    qreal scheduleRowHeight = 52;
};
