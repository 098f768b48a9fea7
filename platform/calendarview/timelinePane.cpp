/*
 * Places appointments in a grid of resource rows and time slots, paints that grid and resolves
 * taps on it. layout() has to run first: it fixes the rows, the slot width, the row height and the
 * content size, and fills the boxes and "+N" marks. xFor() turns a moment into a horizontal
 * position and slotAt() turns a position back into the start of a slot, so painting, scrolling and
 * taps share one scale. A month timeline uses a whole day as its slot, the other kinds the style's
 * interval.
 */
#include "calendarview/timelinePane.h"

#include "calendarview/calendarDataSource.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <cmath>
#include <map>

namespace {

constexpr qreal rowPadding = 4;
constexpr qreal laneGap = 2;
// Keeps very short appointments visible. The widened span is also what the lanes are computed
// from.
constexpr qreal minimumBoxWidth = 6;
constexpr qreal moreWidth = 36;
// Height of the header's upper line. paintTop() draws the dates in it and hitTop() splits at the
// same height, so both must use this value.
constexpr qreal dateRowHeight = 26;

} // namespace

qreal TimelinePane::xFor(const QDateTime &moment) const {
    // With 30-minute slots 50 wide, a moment 90 minutes into the range lands at 90 / 30 * 50 =
    // 150. Nothing is clamped here; layout() cuts appointments to the content itself.
    return CalendarPaneHelpers::minutesFrom(m_range.first, moment) / slotMinutes() * m_slotWidth;
}

QDateTime TimelinePane::slotAt(qreal x) const {
    const qint64 slotsPerDay = 24 * 60 / slotMinutes();
    // Positions outside the content give the first or the last slot, so loops over slotAt() dates
    // stay inside the range. With 48 slots a day, each 50 wide, x = 2600 is slot 52: the second
    // day, slot 4, 02:00.
    const qint64 slot = std::clamp(qint64(x / m_slotWidth), qint64(0), m_range.dayCount() * slotsPerDay - 1);
    return m_range.first.addDays(slot / slotsPerDay)
        .startOfDay()
        .addSecs((slot % slotsPerDay) * slotMinutes() * 60);
}

int TimelinePane::rowAt(qreal y) const {
    // Without resources there is still one row; the minimum of 1 also keeps the upper bound of the
    // clamp from falling below 0.
    const int rows = std::max<int>(1, int(m_rows.size()));
    return std::clamp(int(y / m_rowHeight), 0, rows - 1);
}

std::optional<qint64> TimelinePane::rowResource(int row) const {
    // Row 0 exists on screen even when m_rows is empty; it then belongs to no resource.
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows[row].id;
}

void TimelinePane::layout(const CalendarPaneInput &input) {
    // Has to stay first: the range, style and viewport read below are not assigned in this method,
    // and m_boxes and m_more are only appended to.
    startLayout(input);
    m_rows = m_data->resources();
    const int rowCount = std::max<int>(1, int(m_rows.size()));
    const qint64 slotCount = m_range.dayCount() * (24 * 60 / slotMinutes());
    const qreal preferredSlot = m_kind == CalendarViewKind::TimelineDay    ? m_style.timelineSlotWidth
                                : m_kind == CalendarViewKind::TimelineWeek ? m_style.timelineWeekSlotWidth
                                                                           : m_style.timelineMonthDayWidth;
    // Slots grow beyond the preferred width when they would not fill the viewport: 31 days at 30
    // in a viewport of 1240 become 40 wide. Rows are stretched the same way below.
    m_slotWidth = std::max(preferredSlot, m_viewport.width() / slotCount);
    m_rowHeight = std::max(m_style.timelineRowHeight, m_viewport.height() / rowCount);
    m_contentSize = QSizeF(slotCount * m_slotWidth, rowCount * m_rowHeight);

    QHash<qint64, int> rowOf;
    for (int row = 0; row < m_rows.size(); ++row)
        if (!rowOf.contains(m_rows[row].id)) // a repeated id: its first row takes the appointments
            rowOf.insert(m_rows[row].id, row);
    // The horizontal extent of one appointment in one row; its vertical place follows once the
    // lanes are known.
    struct Piece {
        int appointment;
        qreal left;
        qreal right;
    };
    QList<QList<Piece>> rows(rowCount);
    for (int index : m_data->appointmentsBetween(m_range.first, m_range.last)) {
        const qreal left = std::max(0.0, xFor(m_data->localStart(index)));
        // The end is cut to the content first and the minimum width applied last, so the minimum
        // wins: left 100 and end 102 give right 106.
        const qreal right =
            std::max(std::min(m_contentSize.width(), xFor(m_data->localEnd(index))), left + minimumBoxWidth);
        if (m_rows.isEmpty()) {
            rows[0].append({index, left, right});
            continue;
        }
        // An appointment with several resources gets a piece in each of their rows, but one per
        // row even if an id repeats. Ids without a row are skipped, so an appointment with no
        // known resource is not shown.
        QList<int> appointmentRows;
        for (qint64 id : m_data->appointments()[index].resourceIds) {
            const auto row = rowOf.constFind(id);
            if (row != rowOf.cend() && !appointmentRows.contains(*row))
                appointmentRows.append(*row);
        }
        for (int row : appointmentRows)
            rows[row].append({index, left, right});
    }

    const qreal laneHeight = m_style.timelineAppointmentHeight;
    // n lanes need n heights but only n - 1 gaps, hence the one gap added before dividing. A row
    // of 100 with lanes of 28 gives (100 - 8 + 2) / 30, so 3 lanes fit.
    const int fitting = std::max(1, int((m_rowHeight - 2 * rowPadding + laneGap) / (laneHeight + laneGap)));
    for (int row = 0; row < rowCount; ++row) {
        const QList<Piece> &pieces = rows[row];
        // Must keep the order of pieces, because lanes[i] is later read as the lane of pieces[i].
        QList<QPair<qreal, qreal>> spans;
        spans.reserve(pieces.size());
        for (const Piece &piece : pieces)
            spans.append({piece.left, piece.right});
        const QList<CalendarPaneHelpers::Lane> lanes = CalendarPaneHelpers::assignLanes(spans);
        // Lanes count from 0, so the highest number plus one is how many are in use. The empty
        // case is separate because max_element would return the end iterator.
        const int used = lanes.isEmpty() ? 0
                                         : std::max_element(
                                               lanes.cbegin(), lanes.cend(),
                                               [](auto a, auto b) {
                                                   return a.lane < b.lane;
                                               })->lane +
                                               1;
        // When not every lane fits, the last one is given to the "+N" marks.
        const int shownLanes = used > fitting ? std::max(0, fitting - 1) : used;
        const qreal rowTop = row * m_rowHeight + rowPadding;
        // Sorted by day, so a row's marks are appended in date order.
        std::map<QDate, MoreBox> hiddenByDay;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // An appointment that began before the range counts for the first day shown. A longer
            // one is counted on its first day only.
            const QDate day = std::max(m_data->firstDay(pieces[i].appointment), m_range.first);
            // With 5 lanes used and 3 fitting, lanes 0 and 1 are drawn and the marks take the
            // place of lane 2. If just one fits, an overlapping row shows nothing but marks.
            if (lanes[i].lane >= shownLanes) {
                MoreBox &more = hiddenByDay[day];
                // The first hidden piece of a day places the mark; later ones only raise the
                // count.
                if (more.hiddenCount++ == 0) {
                    const qreal dayLeft = m_range.first.daysTo(day) * dayWidth();
                    // The mark starts at the piece but is pulled back to end within its day: for a
                    // day from 200 to 300 and a piece at 290 it starts at 264. In a day narrower
                    // than the mark, the day's left edge wins.
                    const qreal left =
                        std::max(dayLeft, std::min(pieces[i].left, dayLeft + dayWidth() - moreWidth));
                    more.rect =
                        QRectF(left, rowTop + shownLanes * (laneHeight + laneGap), moreWidth, laneHeight);
                    more.day = day;
                    more.row = row;
                    more.resourceId = rowResource(row);
                }
                continue;
            }
            AppointmentBox box;
            box.appointment = pieces[i].appointment;
            box.day = day;
            box.row = row;
            box.resourceId = rowResource(row);
            box.rect = QRectF(pieces[i].left, rowTop + lanes[i].lane * (laneHeight + laneGap),
                              pieces[i].right - pieces[i].left, laneHeight);
            m_boxes.append(box);
        }
        for (const auto &entry : hiddenByDay)
            m_more.append(entry.second);
    }
}

QStringList TimelinePane::timeSlotLabels() const {
    // Month slots are whole days and have no times to label.
    if (daySlots())
        return {};
    return CalendarDates::timeSlotLabels(m_style.timeIntervalMinutes, m_style.timeSlotFormat);
}

QPointF TimelinePane::scrollTarget(const QDateTime &display) const {
    // A month timeline scrolls to the start of the day, so that its column is not cut.
    const QDateTime target = daySlots() ? display.date().startOfDay() : display;
    return {xFor(target), 0};
}

// Empty without resources, although the body then still has one row.
QList<QPair<qint64, QRectF>> TimelinePane::resourceRows() const {
    QList<QPair<qint64, QRectF>> result;
    for (int row = 0; row < m_rows.size(); ++row)
        result.append({m_rows[row].id, QRectF(0, row * m_rowHeight, m_contentSize.width(), m_rowHeight)});
    return result;
}

// Later steps paint over earlier ones: backgrounds, grid, appointments, selection, current time.
void TimelinePane::paintBody(QPainter &painter, const QRectF &visible,
                             const CalendarPaintContext &context) const {
    const CalendarStyle &style = *context.style;
    // Day backgrounds: weekends and today.
    for (QDate day = slotAt(visible.left()).date(); day <= slotAt(visible.right()).date();
         day = day.addDays(1)) {
        const QRectF column(m_range.first.daysTo(day) * dayWidth(), visible.top(), dayWidth(),
                            visible.height());
        CalendarPaneHelpers::paintDayBackground(painter, column, day, context);
    }
    // Slot lines, stronger at the start of a day.
    const qint64 slotsPerDay = 24 * 60 / slotMinutes();
    const qint64 firstSlot = std::max<qint64>(0, qint64(visible.left() / m_slotWidth));
    // The upper bound is the slot count, not the last index, so the line closing the final slot is
    // drawn too.
    const qint64 lastSlot =
        std::min<qint64>(m_range.dayCount() * slotsPerDay, qint64(visible.right() / m_slotWidth) + 1);
    for (qint64 slot = firstSlot; slot <= lastSlot; ++slot) {
        CalendarPaneHelpers::verticalLine(painter, slot * m_slotWidth, visible.top(), visible.bottom(),
                                          slot % slotsPerDay == 0 ? style.gridLineColor
                                                                  : style.faintGridLineColor);
    }
    // One line more than there are visible rows, as each line is the top of its row and the last
    // row also needs a bottom.
    const int lastRow = rowAt(visible.bottom());
    for (int row = rowAt(visible.top()); row <= lastRow + 1; ++row)
        CalendarPaneHelpers::horizontalLine(painter, row * m_rowHeight, visible.left(), visible.right(),
                                            style.gridLineColor);
    paintBoxes(painter, visible, context);
    if (context.selected.isValid() && context.selected.date() >= m_range.first &&
        context.selected.date() <= m_range.last) {
        // Going through xFor() and slotAt() rounds the selection down to its slot: 10:40 becomes
        // 10:30 with 30-minute slots. The outline spans all visible rows.
        const qreal x =
            xFor(daySlots() ? context.selected.date().startOfDay() : slotAt(xFor(context.selected)));
        painter.setPen(QPen(style.accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(x, visible.top(), m_slotWidth, visible.height()).adjusted(1, 0, -1, 0));
    }
    // Left out in month timelines, where a slot is a whole day.
    if (context.now.date() >= m_range.first && context.now.date() <= m_range.last && !daySlots()) {
        const qreal x = xFor(context.now);
        painter.setPen(QPen(style.currentTimeColor, 2));
        painter.drawLine(QPointF(x, visible.top()), QPointF(x, visible.bottom()));
    }
}

void TimelinePane::paintTop(QPainter &painter, const QRectF &visible,
                            const CalendarPaintContext &context) const {
    const CalendarStyle &style = *context.style;
    const QFontMetricsF metrics(context.font);
    QFont dateFont = context.font;
    dateFont.setWeight(QFont::DemiBold);
    const QDate firstDay = slotAt(visible.left()).date();
    const QDate lastDay = slotAt(visible.right()).date();
    for (QDate day = firstDay; day <= lastDay; day = day.addDays(1)) {
        const QRectF column(m_range.first.daysTo(day) * dayWidth(), 0, dayWidth(), dateRowHeight);
        painter.setFont(dateFont);
        painter.setPen(day == context.today ? style.accent : style.textColor);
        // Month columns have two centred lines, the weekday above the day number, and no hours.
        if (daySlots()) {
            painter.drawText(column, Qt::AlignCenter, CalendarDates::weekdayName(day.dayOfWeek()));
            painter.setFont(context.font);
            painter.setPen(day == context.today ? style.accent : style.secondaryTextColor);
            painter.drawText(column.translated(0, dateRowHeight).adjusted(0, 0, 0, -2), Qt::AlignCenter,
                             QString::number(day.day()));
            continue;
        }
        // The day's name stays in sight while its hours scroll by.
        const qreal left = std::max(column.left(), std::min(visible.left(), column.right() - 120));
        // For a day from 0 to 960 with the view starting at 300 the text begins at 308; from 840
        // on it stops following and leaves with its day.
        painter.drawText(QRectF(left + 8, 0, 200, dateRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         day.toString(QStringLiteral("MM-dd ")) +
                             CalendarDates::weekdayName(day.dayOfWeek()));
    }
    if (!daySlots()) {
        const QStringList labels = timeSlotLabels();
        // Labels that would run into each other are thinned out.
        const qreal widest = metrics.horizontalAdvance(QStringLiteral("23:00")) + 10;
        // If a label needs 45 and a slot is 20 wide, every third one is drawn.
        const int every = std::max(1, int(std::ceil(widest / m_slotWidth)));
        painter.setFont(context.font);
        painter.setPen(style.secondaryTextColor);
        const qint64 slotsPerDay = labels.size();
        const qint64 firstSlot = std::max<qint64>(0, qint64(visible.left() / m_slotWidth) - 1);
        const qint64 lastSlot =
            std::min<qint64>(m_range.dayCount() * slotsPerDay - 1, qint64(visible.right() / m_slotWidth));
        for (qint64 slot = firstSlot; slot <= lastSlot; ++slot) {
            // Counted within the day, so the thinning starts afresh with each day's first label.
            if ((slot % slotsPerDay) % every != 0)
                continue;
            painter.drawText(QRectF(slot * m_slotWidth + 4, dateRowHeight, m_slotWidth * every - 4,
                                    visible.height() - dateRowHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, labels[slot % slotsPerDay]);
        }
    }
    CalendarPaneHelpers::horizontalLine(painter, visible.bottom() - 1, visible.left(), visible.right(),
                                        style.gridLineColor);
}

void TimelinePane::paintLeft(QPainter &painter, const QRectF &visible,
                             const CalendarPaintContext &context) const {
    const CalendarStyle &style = *context.style;
    QFont nameFont = context.font;
    nameFont.setWeight(QFont::Medium);
    // A font set in the style replaces the derived one entirely; the metrics must be taken after
    // this choice.
    nameFont = style.resourceNameFont.value_or(nameFont);
    const QFontMetricsF metrics(nameFont);
    // rowAt() returns 0 even without resources, so the size check is what keeps m_rows from being
    // read when empty.
    for (int row = rowAt(visible.top()); row <= rowAt(visible.bottom()) && row < m_rows.size(); ++row) {
        const CalendarResource &resource = m_rows[row];
        const QRectF cell(0, row * m_rowHeight, visible.width(), m_rowHeight);
        const qreal block = style.avatarSize + 4 + metrics.height();
        // Avatar and name are centred as one block: 52 high in a cell of 100 starts 24 down. In a
        // low cell the block keeps 4 at the top and may run past the bottom.
        const qreal top = cell.top() + std::max(4.0, (cell.height() - block) / 2);
        const QRectF avatar(cell.center().x() - style.avatarSize / 2, top, style.avatarSize,
                            style.avatarSize);
        CalendarPaneHelpers::paintAvatar(painter, avatar, resource, context);
        painter.setFont(nameFont);
        painter.setPen(style.resourceNameColor);
        const QRectF name(cell.left() + 4, avatar.bottom() + 4, cell.width() - 8, metrics.height());
        painter.drawText(name, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(resource.displayName, Qt::ElideRight, name.width()));
        CalendarPaneHelpers::horizontalLine(painter, cell.bottom(), 0, cell.right(), style.gridLineColor);
    }
}

CalendarTapDetails TimelinePane::hitBody(QPointF position) const {
    const int row = rowAt(position.y());
    // Marks are tested before boxes, and a position that hits neither counts as an empty cell.
    if (const MoreBox *more = moreAt(position))
        return dayTap(CalendarElement::MoreAppointmentRegion, more->day.startOfDay(), more->resourceId);
    // Reports the slot under the finger, not the start of the appointment.
    if (const AppointmentBox *box = boxAt(position))
        return appointmentTap(*box, slotAt(position.x()));
    return dayTap(CalendarElement::CalendarCell, slotAt(position.x()), rowResource(row));
}

CalendarTapDetails TimelinePane::hitTop(QPointF position) const {
    CalendarTapDetails details;
    details.element = CalendarElement::ViewHeader;
    // The date line gives the start of the day, the hours below it the slot that was hit.
    details.date =
        position.y() < dateRowHeight ? slotAt(position.x()).date().startOfDay() : slotAt(position.x());
    return details;
}

CalendarTapDetails TimelinePane::hitLeft(QPointF position) const {
    const std::optional<qint64> id = rowResource(rowAt(position.y()));
    // rowAt() clamps, so without the height test a tap below the last row would name the last
    // resource. The id test guards the access to m_rows below.
    if (!id || position.y() >= m_contentSize.height())
        return {};
    CalendarTapDetails details;
    details.element = CalendarElement::ResourceHeader;
    details.resource = m_rows[rowAt(position.y())];
    return details;
}
