/*
 * Maps days to columns and minutes to heights, and places each appointment as one box per day it
 * touches. layout() builds the slot labels first, takes the content height from their number, cuts
 * appointments at midnight and shares each column out among the pieces that overlap. Scrolling,
 * painting and hit testing reuse the same conversions between position and time, so they hold only
 * after a layout. The top and left strips are painted separately but use the same column width and
 * slot height, which keeps them in line with the body.
 */
#include "calendarview/timeGridPane.h"

#include "calendarview/calendarDataSource.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr qreal minimumBoxHeight = 18;

using CalendarPaneHelpers::minutesFrom;

} // namespace

void TimeGridPane::layout(const CalendarPaneInput &input) {
    startLayout(input);
    m_twoLineBoxes = true;
    // The order of these steps matters: the label count sets the content height, and columnWidth()
    // reads the content width.
    m_slotLabels = CalendarDates::timeSlotLabels(m_style.timeIntervalMinutes, m_style.timeSlotFormat);
    m_contentSize = QSizeF(m_viewport.width(), m_slotLabels.size() * slotHeight());
    const qreal dayMinutes = 24 * 60;
    const qreal column = columnWidth();

    // Pieces per day, already in start order because the data source returns them so.
    struct Piece {
        int appointment;
        qreal top;
        qreal bottom;
    };
    QList<QList<Piece>> days(dayCount());
    for (int index : m_data->appointmentsBetween(m_range.first, m_range.last)) {
        const QDateTime &start = m_data->localStart(index);
        const QDateTime &end = m_data->localEnd(index);
        const QDate lastDay = std::min(m_data->lastDay(index), m_range.last);
        for (QDate day = std::max(m_data->firstDay(index), m_range.first); day <= lastDay;
             day = day.addDays(1)) {
            // Times are cut to this day's 0 to 1440 minutes. An appointment from 22:00 to 03:00
            // gives 1320 to 1440 on the first day and 0 to 180 on the next.
            const qreal from = std::max(0.0, minutesFrom(day, start));
            const qreal to = std::min(dayMinutes, minutesFrom(day, end));
            const qreal top = yForMinutes(from);
            // Very short appointments are stretched so that they can be seen and tapped. The
            // stretched extent is also what the lanes are assigned from, so two short ones that
            // would cover each other on screen are set side by side even if their times do not
            // overlap.
            const qreal bottom = std::max(yForMinutes(to), top + minimumBoxHeight);
            // The stretch stops at the end of the content, so a piece just before midnight may be
            // lower than the minimum.
            days[m_range.first.daysTo(day)].append({index, top, std::min(bottom, m_contentSize.height())});
        }
    }

    for (int dayIndex = 0; dayIndex < dayCount(); ++dayIndex) {
        QList<Piece> &pieces = days[dayIndex];
        // Stable, so pieces with the same top keep the data source's order; those continued from
        // the day before all start at 0.
        std::stable_sort(pieces.begin(), pieces.end(),
                         [](const Piece &a, const Piece &b) { return a.top < b.top; });
        QList<QPair<qreal, qreal>> spans;
        spans.reserve(pieces.size());
        for (const Piece &piece : pieces)
            spans.append({piece.top, piece.bottom});
        // The lanes match the pieces by index, so the pieces must not be reordered after this
        // point.
        const QList<CalendarPaneHelpers::Lane> lanes = CalendarPaneHelpers::assignLanes(spans);
        // A small gap on the right leaves room to tap the empty slot under a full column.
        const qreal usable = column - std::min(8.0, column * 0.08);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // A column of 200 has 192 usable. In a group of two lanes each is 96 wide, so the
            // piece in lane 1 starts 96 from the column's left edge, and a piece spanning both
            // lanes is 192 wide.
            const qreal laneWidth = usable / lanes[i].groupLanes;
            AppointmentBox box;
            box.appointment = pieces[i].appointment;
            box.day = m_range.first.addDays(dayIndex);
            box.rect = QRectF(dayIndex * column + lanes[i].lane * laneWidth, pieces[i].top,
                              laneWidth * lanes[i].span, pieces[i].bottom - pieces[i].top);
            m_boxes.append(box);
        }
    }
}

// Only the time of day counts, since the days lie side by side and x stays 0. Seconds are dropped.
QPointF TimeGridPane::scrollTarget(const QDateTime &display) const {
    return {0, yForMinutes(display.time().hour() * 60 + display.time().minute())};
}

// Rounds down to the start of a slot: with slots 50 high and 60 minutes long, y = 130 is slot 2,
// two hours into the day. Positions outside the grid go to the nearest day and slot.
QDateTime TimeGridPane::slotAt(QPointF position) const {
    const int dayIndex = std::clamp(int(position.x() / columnWidth()), 0, dayCount() - 1);
    const int slot = std::clamp(int(position.y() / slotHeight()), 0, int(m_slotLabels.size()) - 1);
    return m_range.first.addDays(dayIndex).startOfDay().addSecs(qint64(slot) * m_style.timeIntervalMinutes *
                                                                60);
}

void TimeGridPane::paintBody(QPainter &painter, const QRectF &visible,
                             const CalendarPaintContext &context) const {
    const CalendarStyle &style = *context.style;
    const qreal column = columnWidth();
    for (int dayIndex = 0; dayIndex < dayCount(); ++dayIndex)
        CalendarPaneHelpers::paintDayBackground(
            painter, QRectF(dayIndex * column, visible.top(), column, visible.height()),
            m_range.first.addDays(dayIndex), context);
    // Slot lines, with a fainter line halfway through each slot.
    const int firstSlot = std::max(0, int(visible.top() / slotHeight()));
    // The upper bound is the number of labels, not the last index, so that the line closing the
    // final slot is drawn too.
    const int lastSlot = std::min(int(m_slotLabels.size()), int(visible.bottom() / slotHeight()) + 1);
    for (int slot = firstSlot; slot <= lastSlot; ++slot) {
        const qreal y = slot * slotHeight();
        CalendarPaneHelpers::horizontalLine(painter, y, visible.left(), visible.right(), style.gridLineColor);
        CalendarPaneHelpers::horizontalLine(painter, y + slotHeight() / 2, visible.left(), visible.right(),
                                            style.faintGridLineColor);
    }
    for (int dayIndex = 0; dayIndex <= dayCount(); ++dayIndex)
        CalendarPaneHelpers::verticalLine(painter, dayIndex * column, visible.top(), visible.bottom(),
                                          style.gridLineColor);
    paintBoxes(painter, visible, context);
    // Drawn after the appointments, so the outline stays visible over a full slot.
    if (context.selected.isValid()) {
        const qint64 dayIndex = m_range.first.daysTo(context.selected.date());
        if (dayIndex >= 0 && dayIndex < dayCount()) {
            const qreal minutes = minutesFrom(context.selected.date(), context.selected);
            // Truncation outlines the slot that contains the time: 10:40 in 30-minute slots is 640
            // / 30, slot 21, which begins at 10:30.
            const int slot = int(minutes / style.timeIntervalMinutes);
            painter.setPen(QPen(style.accent, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(
                QRectF(dayIndex * column, slot * slotHeight(), column, slotHeight()).adjusted(1, 1, -1, -1));
        }
    }
    // The present moment over everything else on today's column.
    const qint64 todayIndex = m_range.first.daysTo(context.today);
    // Requires both that today is among the shown days and that the given moment falls on it;
    // otherwise its minutes would not belong to this column.
    if (todayIndex >= 0 && todayIndex < dayCount() && context.now.date() == context.today) {
        const qreal y = yForMinutes(minutesFrom(context.today, context.now));
        const qreal left = todayIndex * column;
        painter.setPen(QPen(style.currentTimeColor, 2));
        painter.drawLine(QPointF(left, y), QPointF(left + column, y));
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.currentTimeColor);
        painter.drawEllipse(QPointF(left, y), 4, 4);
    }
}

void TimeGridPane::paintTop(QPainter &painter, const QRectF &visible,
                            const CalendarPaintContext &context) const {
    const CalendarStyle &style = *context.style;
    const qreal column = columnWidth();
    QFont small = context.font;
    QFont large = context.font;
    large.setPixelSize(22);
    large.setWeight(QFont::DemiBold);
    for (int dayIndex = 0; dayIndex < dayCount(); ++dayIndex) {
        const QDate day = m_range.first.addDays(dayIndex);
        const QRectF cell(dayIndex * column, 0, column, visible.height());
        const bool isToday = day == context.today;
        painter.setFont(small);
        painter.setPen(isToday ? style.accent : style.secondaryTextColor);
        painter.drawText(cell.adjusted(0, 6, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                         CalendarDates::weekdayName(day.dayOfWeek()));
        // Placed from the cell's bottom while the weekday name hangs from its top, so a change of
        // header height alters only the space between them.
        const QRectF number(cell.center().x() - 16, cell.bottom() - 36, 32, 32);
        if (isToday) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(style.accent);
            painter.drawEllipse(number);
        }
        painter.setFont(large);
        painter.setPen(isToday ? CalendarPaneHelpers::textColorOn(style.accent) : style.textColor);
        painter.drawText(number, Qt::AlignCenter, QString::number(day.day()));
    }
    CalendarPaneHelpers::horizontalLine(painter, visible.bottom() - 1, 0, m_contentSize.width(),
                                        style.gridLineColor);
}

void TimeGridPane::paintLeft(QPainter &painter, const QRectF &visible,
                             const CalendarPaintContext &context) const {
    painter.setFont(context.font);
    painter.setPen(context.style->secondaryTextColor);
    const QFontMetricsF metrics(context.font);
    for (int slot = 0; slot < m_slotLabels.size(); ++slot) {
        const qreal y = slot * slotHeight();
        // The margin of one text height on either side keeps a label that is partly in sight,
        // since it extends above and below its line.
        if (y + metrics.height() < visible.top() || y - metrics.height() > visible.bottom())
            continue;
        // Each label sits on its slot's line; the first one below it so that it is not cut off.
        const qreal textTop = slot == 0 ? y + 2 : y - metrics.height() / 2;
        painter.drawText(QRectF(0, textTop, visible.width() - 8, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, m_slotLabels[slot]);
    }
}

CalendarTapDetails TimeGridPane::hitBody(QPointF position) const {
    // Without this test slotAt() would clamp the position and report the last slot for a tap on
    // the empty area.
    if (position.y() >= m_contentSize.height())
        return {}; // below midnight, in a window taller than a day
    // The tap carries the slot under the pointer, not the start of the appointment: a long box
    // gives different times at different heights.
    if (const AppointmentBox *box = boxAt(position))
        return appointmentTap(*box, slotAt(position));
    return dayTap(CalendarElement::CalendarCell, slotAt(position));
}

CalendarTapDetails TimeGridPane::hitTop(QPointF position) const {
    // The header has no time axis, so a y of 0 stands in for one, and the date is then set to the
    // start of the day.
    CalendarTapDetails details = dayTap(CalendarElement::ViewHeader, slotAt({position.x(), 0}));
    details.date = details.date.date().startOfDay();
    return details;
}
