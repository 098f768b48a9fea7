/*
 * Lays a run of days out as a grid of seven columns, turning a day's index in the range into a
 * cell and a position back into an index. layout() must run first: it sets the content size that
 * the cell geometry depends on and fills the shared lists of appointment boxes and "+N" marks.
 * Painting and hit testing then read those lists and the same cell arithmetic, so what is drawn
 * and what a tap reports agree. The content is exactly as large as the viewport, which is why the
 * pane has no scroll direction.
 */
#include "calendarview/monthPane.h"

#include "calendarview/calendarDataSource.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr qreal dayNumberHeight = 26;
constexpr qreal chipGap = 2;
constexpr qreal chipInset = 3;

} // namespace

// Index 9 gives column 2 of row 1, as 9 % 7 is 2 and 9 / 7 is 1. The index is not checked, so
// callers keep it within the range.
QRectF MonthPane::cellRect(int dayIndex) const {
    const QSizeF cell = cellSize();
    return {(dayIndex % 7) * cell.width(), (dayIndex / 7) * cell.height(), cell.width(), cell.height()};
}

// The inverse of cellRect(). Clamping makes a position on or past an edge count as the nearest
// cell: at x equal to the full width the division gives 7, which becomes column 6.
int MonthPane::dayIndexAt(QPointF position) const {
    const QSizeF cell = cellSize();
    const int column = std::clamp(int(position.x() / cell.width()), 0, 6);
    const int row = std::clamp(int(position.y() / cell.height()), 0, weeks - 1);
    return row * 7 + column;
}

void MonthPane::layout(const CalendarPaneInput &input) {
    startLayout(input);
    m_timeInTitle = true;
    // Must come before the first cellRect() call, because cellSize() divides this size.
    m_contentSize = m_viewport;
    const qreal chipHeight = m_style.monthAppointmentHeight;
    const int dayCount = int(m_range.dayCount());

    // An appointment is listed under each day it touches, cut to the shown range. One that began
    // before the first day starts at index 0, so no index falls outside the list.
    QList<QList<int>> perDay(dayCount);
    for (int index : m_data->appointmentsBetween(m_range.first, m_range.last)) {
        const QDate lastDay = std::min(m_data->lastDay(index), m_range.last);
        for (QDate day = std::max(m_data->firstDay(index), m_range.first); day <= lastDay;
             day = day.addDays(1))
            perDay[m_range.first.daysTo(day)].append(index);
    }

    for (int dayIndex = 0; dayIndex < dayCount; ++dayIndex) {
        const QList<int> &appointments = perDay[dayIndex];
        if (appointments.isEmpty())
            continue;
        const QRectF cell = cellRect(dayIndex);
        const QDate day = m_range.first.addDays(dayIndex);
        const qreal listTop = cell.top() + dayNumberHeight;
        // With a cell 110 high and chips of 20, (110 - 26 - 2) / 22 gives 3 lines. A cell too
        // short for its day number gives a negative value, which becomes 0.
        const int lines = std::max(0, int((cell.bottom() - listTop - chipGap) / (chipHeight + chipGap)));
        const bool overflow = appointments.size() > lines;
        // The mark takes the last line for itself. With 3 lines and 5 appointments, 2 are shown
        // and the mark counts 3; with one line and 2 appointments none is shown and the mark
        // counts both.
        const int shown = overflow ? std::max(0, lines - 1) : int(appointments.size());
        for (int i = 0; i < shown; ++i) {
            AppointmentBox box;
            box.appointment = appointments[i];
            box.day = day;
            box.rect = QRectF(cell.left() + chipInset, listTop + i * (chipHeight + chipGap),
                              cell.width() - 2 * chipInset, chipHeight);
            m_boxes.append(box);
        }
        if (!overflow)
            continue;
        MoreBox more;
        more.day = day;
        more.hiddenCount = int(appointments.size()) - shown;
        // With no line to spare, the mark sits beside the day number.
        more.rect = lines > 0 ? QRectF(cell.left() + chipInset, listTop + shown * (chipHeight + chipGap),
                                       cell.width() - 2 * chipInset, chipHeight)
                              : QRectF(cell.right() - 40, cell.top() + 3, 37, dayNumberHeight - 6);
        m_more.append(more);
    }
}

// Paints in layers: backgrounds and day numbers, then grid lines, the selection outline and
// finally the appointments, which therefore cover the outline where they meet.
void MonthPane::paintBody(QPainter &painter, const QRectF &visible,
                          const CalendarPaintContext &context) const {
    const CalendarStyle &style = *context.style;
    const int displayMonth = m_displayDate.month();
    QFont numberFont = context.font;
    numberFont.setWeight(QFont::DemiBold);
    for (int dayIndex = 0; dayIndex < m_range.dayCount(); ++dayIndex) {
        const QDate day = m_range.first.addDays(dayIndex);
        const QRectF cell = cellRect(dayIndex);
        CalendarPaneHelpers::paintDayBackground(painter, cell, day, context);
        const QRectF number(cell.left() + 4, cell.top() + 3, 26, dayNumberHeight - 6);
        if (day == context.today) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(style.accent);
            painter.drawRoundedRect(number, number.height() / 2, number.height() / 2);
        }
        painter.setFont(numberFont);
        // Today is tested first, so its number keeps the contrast colour on the accent fill even
        // when it belongs to a neighbouring month.
        painter.setPen(day == context.today          ? CalendarPaneHelpers::textColorOn(style.accent)
                       : day.month() == displayMonth ? style.textColor
                                                     : style.dimTextColor);
        painter.drawText(number, Qt::AlignCenter, QString::number(day.day()));
    }
    const QSizeF cell = cellSize();
    for (int row = 0; row <= weeks; ++row)
        CalendarPaneHelpers::horizontalLine(painter, row * cell.height(), 0, m_contentSize.width(),
                                            style.gridLineColor);
    for (int column = 0; column <= 7; ++column)
        CalendarPaneHelpers::verticalLine(painter, column * cell.width(), 0, m_contentSize.height(),
                                          style.gridLineColor);
    if (context.selected.isValid()) {
        // The selected date may lie outside the shown days; daysTo() is then negative or too large
        // and nothing is outlined.
        const qint64 dayIndex = m_range.first.daysTo(context.selected.date());
        if (dayIndex >= 0 && dayIndex < m_range.dayCount()) {
            painter.setPen(QPen(style.accent, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cellRect(int(dayIndex)).adjusted(1, 1, -1, -1));
        }
    }
    paintBoxes(painter, visible, context);
}

void MonthPane::paintTop(QPainter &painter, const QRectF &visible,
                         const CalendarPaintContext &context) const {
    // The same seventh of the content width as in cellSize(), so the names line up with the
    // columns below. They come from the first seven days of the range, so they follow whatever
    // weekday it starts on.
    const qreal width = m_contentSize.width() / 7;
    painter.setFont(context.font);
    painter.setPen(context.style->secondaryTextColor);
    for (int column = 0; column < 7; ++column)
        painter.drawText(QRectF(column * width, 0, width, visible.height()), Qt::AlignCenter,
                         CalendarDates::weekdayName(m_range.first.addDays(column).dayOfWeek()));
    CalendarPaneHelpers::horizontalLine(painter, visible.bottom() - 1, 0, m_contentSize.width(),
                                        context.style->gridLineColor);
}

// The mark is tried first and reports its own day, then a chip, and what remains of the cell
// counts as the cell itself.
CalendarTapDetails MonthPane::hitBody(QPointF position) const {
    const QDateTime day = m_range.first.addDays(dayIndexAt(position)).startOfDay();
    if (const MoreBox *more = moreAt(position))
        return dayTap(CalendarElement::MoreAppointmentRegion, more->day.startOfDay());
    if (const AppointmentBox *box = boxAt(position))
        return appointmentTap(*box, day);
    return dayTap(CalendarElement::CalendarCell, day);
}

CalendarTapDetails MonthPane::hitTop(QPointF position) const {
    CalendarTapDetails details;
    details.element = CalendarElement::ViewHeader;
    // A y of 0 selects the top row, so a tap on a weekday name reports that weekday's date in the
    // first row.
    details.date = m_range.first.addDays(dayIndexAt({position.x(), 0})).startOfDay();
    return details;
}
