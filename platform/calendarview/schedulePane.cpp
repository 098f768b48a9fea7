/*
 * Stacks the range's appointments in one vertical list, skipping days without any. layout() walks
 * the days in order and records a box per row and a group rectangle per day; the groups then serve
 * to scroll to a date, to paint the date blocks and to recognise taps on the date column. Row
 * texts are cut to width in fitTexts(), apart from the layout, and painting calls ensureTexts()
 * for a row before it draws them.
 */
#include "calendarview/schedulePane.h"

#include "calendarview/calendarDataSource.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr qreal dateColumnWidth = 84;
constexpr qreal groupGap = 12;
constexpr qreal rowGap = 6;
constexpr qreal sideMargin = 16;
constexpr qreal colourBarWidth = 4;

} // namespace

// Days are visited in ascending order, so both the boxes and the groups end up sorted by date,
// which scrollTarget() relies on.
void SchedulePane::layout(const CalendarPaneInput &input) {
    startLayout(input);
    m_groups.clear();
    const qreal rowHeight = m_style.scheduleRowHeight;
    const qreal rowLeft = sideMargin + dateColumnWidth;
    // Rows fill what the date column and both margins leave: 500 wide gives 500 - 100 - 16 = 384.
    // The lower bound keeps the width positive in a very narrow window.
    const qreal rowWidth = std::max(40.0, m_viewport.width() - rowLeft - sideMargin);
    qreal y = groupGap;
    for (QDate day = m_range.first; day <= m_range.last; day = day.addDays(1)) {
        const QList<int> appointments = m_data->appointmentsOn(day);
        if (appointments.isEmpty())
            continue;
        const qreal groupTop = y;
        for (int index : appointments) {
            AppointmentBox box;
            box.appointment = index;
            box.day = day;
            box.rect = QRectF(rowLeft, y, rowWidth, rowHeight);
            m_boxes.append(box);
            y += rowHeight + rowGap;
        }
        // The trailing row gap is taken off again. With rows of 50, a group of two starting at 12
        // has rows at 12 and 68 and leaves y at 124, so its rectangle ends at 118.
        m_groups.append(
            {day, QRectF(sideMargin, groupTop, rowLeft + rowWidth - sideMargin, y - rowGap - groupTop)});
        // Swaps the row gap already added for the wider group gap: in the same case y becomes 130,
        // which is 12 below the last row.
        y += groupGap - rowGap;
    }
    // Never shorter than the viewport, even when the list is short or empty.
    m_contentSize = QSizeF(m_viewport.width(), std::max(y, m_viewport.height()));
}

// Fills in the two texts of a row. The title is measured in the same weight that paintBody() draws
// it in; another weight would make the cut come at the wrong width.
void SchedulePane::fitTexts(const AppointmentBox &box) const {
    // Rows are drawn by this view itself: the subject over the times and the place.
    const CalendarAppointment &appointment = m_data->appointments()[box.appointment];
    const qreal textWidth = box.rect.width() - 2 * sideMargin - colourBarWidth;
    QFont bold = m_font;
    bold.setWeight(QFont::DemiBold);
    box.title = QStaticText(CalendarPaneHelpers::fitted(QFontMetricsF(bold), appointment.subject, textWidth));
    QString detail = timeRangeText(box.appointment);
    if (!appointment.location.isEmpty())
        detail += QStringLiteral("  ·  ") + appointment.location;
    box.detail = QStaticText(CalendarPaneHelpers::fitted(QFontMetricsF(m_font), detail, textWidth));
    // Plain text keeps a subject or place that contains markup characters from being interpreted
    // as rich text.
    box.title.setTextFormat(Qt::PlainText);
    box.detail.setTextFormat(Qt::PlainText);
}

// Finds the first group on or after the date: for the 10th, with groups on the 8th and 12th, it is
// the 12th. The gap above the group stays in view, so the first group gives 0. When no such day
// follows, the result is the origin.
QPointF SchedulePane::scrollTarget(const QDateTime &display) const {
    for (const DayGroup &group : m_groups)
        if (group.day >= display.date())
            return {0, group.rect.top() - groupGap};
    return {};
}

void SchedulePane::paintBody(QPainter &painter, const QRectF &visible,
                             const CalendarPaintContext &context) const {
    const CalendarStyle &style = *context.style;
    if (m_groups.isEmpty()) {
        painter.setFont(context.font);
        painter.setPen(style.secondaryTextColor);
        painter.drawText(QRectF(QPointF(0, 0), m_viewport), Qt::AlignCenter, QStringLiteral("本月暂无日程"));
        return;
    }
    QFont numberFont = context.font;
    numberFont.setPixelSize(26);
    numberFont.setWeight(QFont::DemiBold);
    QFont bold = context.font;
    bold.setWeight(QFont::DemiBold);
    const QFontMetricsF boldMetrics(bold);
    for (const DayGroup &group : m_groups) {
        if (!group.rect.intersects(visible))
            continue;
        const bool isToday = group.day == context.today;
        const bool isSelected = context.selected.isValid() && context.selected.date() == group.day;
        // The date stays in sight while its day's rows scroll under it.
        const qreal blockTop = std::clamp(visible.top() + 4, group.rect.top(),
                                          std::max(group.rect.top(), group.rect.bottom() - 64));
        const QRectF dateBlock(group.rect.left(), blockTop, dateColumnWidth - 12, 64);
        // The two states are independent: today gives the fill, the selection gives the outline,
        // and a day that is both gets both.
        if (isToday || isSelected) {
            painter.setPen(isSelected ? QPen(style.accent, 1.5) : Qt::NoPen);
            painter.setBrush(isToday ? style.todayTint : Qt::transparent);
            painter.drawRoundedRect(dateBlock, 8, 8);
        }
        painter.setFont(numberFont);
        painter.setPen(isToday ? style.accent : style.textColor);
        painter.drawText(dateBlock.adjusted(0, 4, 0, -24), Qt::AlignCenter, QString::number(group.day.day()));
        painter.setFont(context.font);
        painter.setPen(isToday ? style.accent : style.secondaryTextColor);
        painter.drawText(dateBlock.adjusted(0, 40, 0, -4), Qt::AlignCenter,
                         CalendarDates::weekdayName(group.day.dayOfWeek()));
    }
    for (const AppointmentBox &box : m_boxes) {
        if (!box.rect.intersects(visible))
            continue;
        // Must precede the drawStaticText() calls below. Coming after the visibility test, it asks
        // for texts only on rows in sight.
        ensureTexts(box);
        const QColor colour =
            CalendarPaneHelpers::appointmentColor(m_data->appointments()[box.appointment], style);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.moreBackground);
        painter.drawRoundedRect(box.rect, 8, 8);
        painter.setBrush(colour);
        painter.drawRoundedRect(
            QRectF(box.rect.left() + 8, box.rect.top() + 8, colourBarWidth, box.rect.height() - 16), 2, 2);
        const qreal textLeft = box.rect.left() + 8 + colourBarWidth + 10;
        const qreal half = box.rect.height() / 2;
        painter.setFont(bold);
        painter.setPen(style.textColor);
        // The title ends just above the middle of the row and the detail starts just below it, so
        // the pair stays centred at other row heights.
        painter.drawStaticText(QPointF(textLeft, box.rect.top() + half - 1 - boldMetrics.height()),
                               box.title);
        painter.setFont(context.font);
        painter.setPen(style.secondaryTextColor);
        painter.drawStaticText(QPointF(textLeft, box.rect.top() + half + 2), box.detail);
    }
}

// Rows are tried first. The date column then answers over the full height of its group, not just
// where the block is painted, while the gaps between rows and groups hit nothing and give default
// details.
CalendarTapDetails SchedulePane::hitBody(QPointF position) const {
    if (const AppointmentBox *box = boxAt(position))
        return appointmentTap(*box, box->day.startOfDay());
    for (const DayGroup &group : m_groups)
        if (group.rect.contains(position) && position.x() < group.rect.left() + dateColumnWidth)
            return dayTap(CalendarElement::CalendarCell, group.day.startOfDay());
    return {};
}
