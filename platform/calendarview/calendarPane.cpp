/*
 * Gives calendar panes their common ground: layout state, hit testing, tap details and the
 * painting of appointment boxes. startLayout() has to come first, as it sets the data, style and
 * font the other methods read and empties the box lists. Boxes name appointments by index into the
 * data source, so a change of the appointments calls for a new layout before the next paint or
 * tap. Box texts are requested during painting, for boxes in sight. The helper functions at the
 * end keep no state and receive what they need as arguments.
 */
#include "calendarview/calendarPane.h"

#include "calendarview/calendarDataSource.h"
#include "calendarview/calendarImageSource.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal boxPaddingX = 5;
constexpr qreal boxGap = 1; // keeps neighbouring boxes apart

QFont titleFont(const QFont &base) {
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

// By default the scroll target is the origin, whatever the moment.
QPointF CalendarPane::scrollTarget(const QDateTime &) const {
    return {};
}

// The default top and left bands paint nothing and their hit tests return empty details, so a pane
// that draws a band has to override the matching hit test too.
void CalendarPane::paintTop(QPainter &, const QRectF &, const CalendarPaintContext &) const {}

void CalendarPane::paintLeft(QPainter &, const QRectF &, const CalendarPaintContext &) const {}

CalendarTapDetails CalendarPane::hitTop(QPointF) const {
    return {};
}

CalendarTapDetails CalendarPane::hitLeft(QPointF) const {
    return {};
}

// The style is read through its pointer and must not be null. Clearing the lists ends the life of
// pointers handed out by boxAt() and moreAt().
void CalendarPane::startLayout(const CalendarPaneInput &input) {
    m_data = input.data;
    m_range = input.range;
    m_displayDate = input.displayDate;
    m_viewport = input.viewport;
    m_style = *input.style;
    m_font = input.font;
    m_boxes.clear();
    m_more.clear();
}

const AppointmentBox *CalendarPane::boxAt(QPointF position) const {
    // Later boxes are painted over earlier ones, so the last hit is the one the user sees.
    for (auto it = m_boxes.crbegin(); it != m_boxes.crend(); ++it)
        if (it->rect.contains(position))
            return &*it;
    return nullptr;
}

const MoreBox *CalendarPane::moreAt(QPointF position) const {
    for (const MoreBox &more : m_more)
        if (more.rect.contains(position))
            return &more;
    return nullptr;
}

// The resource stays unset when the box has no resource id or the data source does not know it.
CalendarTapDetails CalendarPane::appointmentTap(const AppointmentBox &box, const QDateTime &at) const {
    CalendarTapDetails details;
    details.element = CalendarElement::Appointment;
    details.appointments = {m_data->appointments()[box.appointment]};
    details.date = at;
    if (box.resourceId)
        if (const CalendarResource *resource = m_data->resource(*box.resourceId))
            details.resource = *resource;
    return details;
}

// Without a resource id the day's appointments are all taken; with one, just those that name it.
// They keep the order of appointmentsOn(): by start, longer first.
CalendarTapDetails CalendarPane::dayTap(CalendarElement element, const QDateTime &at,
                                        std::optional<qint64> resourceId) const {
    CalendarTapDetails details;
    details.element = element;
    details.date = at;
    for (int index : m_data->appointmentsOn(at.date())) {
        const CalendarAppointment &appointment = m_data->appointments()[index];
        if (!resourceId || appointment.resourceIds.contains(*resourceId))
            details.appointments.append(appointment);
    }
    if (resourceId)
        if (const CalendarResource *resource = m_data->resource(*resourceId))
            details.resource = *resource;
    return details;
}

const QString &CalendarPane::timeText(const QTime &time) const {
    // The key is the second of the day, 32400 for 09:00, so times that differ in milliseconds
    // share one text.
    const int second = time.msecsSinceStartOfDay() / 1000;
    auto found = m_timeTexts.find(second);
    if (found == m_timeTexts.end())
        found = m_timeTexts.insert(second, time.toString(m_style.timeSlotFormat));
    return *found;
}

QString CalendarPane::timeRangeText(int appointment) const {
    const QDateTime &start = m_data->localStart(appointment);
    const QDateTime &end = m_data->localEnd(appointment);
    // An appointment ending at midnight has its start day as last day and gets the short form,
    // "22:00 - 0:00" with "H:mm". One that runs into the next morning reads "05-09 22:00 - 05-10
    // 8:00".
    if (m_data->firstDay(appointment) == m_data->lastDay(appointment))
        return timeText(start.time()) + QStringLiteral(" - ") + timeText(end.time());
    return start.date().toString(QStringLiteral("MM-dd ")) + timeText(start.time()) + QStringLiteral(" - ") +
           end.date().toString(QStringLiteral("MM-dd ")) + timeText(end.time());
}

void CalendarPane::fitTexts(const AppointmentBox &box) const {
    // A box 100 wide leaves 100 - 10 - 1 = 89 for text. Below a width of 19 or a height of 10 no
    // text is set.
    const qreal width = box.rect.width() - 2 * boxPaddingX - boxGap;
    if (width < 8 || box.rect.height() < 10)
        return;
    const CalendarAppointment &appointment = m_data->appointments()[box.appointment];
    const QFontMetricsF bold(titleFont(m_font));
    // On its later days a box leaves the time out of the title, since the appointment does not
    // start there.
    const bool startsHere = m_data->firstDay(box.appointment) == box.day;
    const QString title = m_timeInTitle && startsHere ? timeText(m_data->localStart(box.appointment).time()) +
                                                            QLatin1Char(' ') + appointment.subject
                                                      : appointment.subject;
    box.title = QStaticText(CalendarPaneHelpers::fitted(bold, title, width));
    // QStaticText guesses the format by default, and a subject containing tags would be rendered
    // as markup.
    box.title.setTextFormat(Qt::PlainText);
    const QFontMetricsF plain(m_font);
    // The second line needs both font heights plus 4: two fonts 14 high ask for a box of at least
    // 32.
    if (m_twoLineBoxes && box.rect.height() >= bold.height() + plain.height() + 4) {
        box.detail = QStaticText(CalendarPaneHelpers::fitted(plain, timeRangeText(box.appointment), width));
        box.detail.setTextFormat(Qt::PlainText);
    }
}

void CalendarPane::paintBoxes(QPainter &painter, const QRectF &visible,
                              const CalendarPaintContext &context) const {
    // Fills first, then all titles, then all details: three font changes per frame instead of
    // three per box.
    QList<const AppointmentBox *> shown;
    shown.reserve(m_boxes.size());
    // The pointers lead into m_boxes, which must not change until painting is done. Their order is
    // kept, so later boxes cover earlier ones, as boxAt() expects.
    for (const AppointmentBox &box : m_boxes)
        if (box.rect.intersects(visible))
            shown.append(&box);
    painter.setPen(Qt::NoPen);
    // Starts invalid, so it differs from the first valid fill and the brush gets set; after that a
    // run of equal colours sets it once.
    QColor lastFill;
    for (const AppointmentBox *box : shown) {
        const QColor fill =
            CalendarPaneHelpers::appointmentColor(m_data->appointments()[box->appointment], *context.style);
        if (fill != lastFill) {
            painter.setBrush(fill);
            lastFill = fill;
        }
        // Slivers of a crowded column get plain corners: rounding them is the dearest part of a
        // frame and cannot be seen at that size.
        const QRectF rect = box->rect.adjusted(boxGap, boxGap, -boxGap, -boxGap);
        if (rect.width() >= 20 && rect.height() >= 12)
            painter.drawRoundedRect(rect, 4, 4);
        else
            painter.drawRect(rect);
    }
    const QFont bold = titleFont(context.font);
    const QFontMetricsF boldMetrics(bold);
    // Where a box's texts start: inside the box, but moved into sight when the box is partly
    // scrolled away and the texts still fit in the part that shows.
    const auto textOrigin = [&](const AppointmentBox &box) {
        const qreal textWidth = std::max(box.title.size().width(), box.detail.size().width());
        // The detail line is counted with the bold height, the same measure that sets its offset
        // when it is drawn.
        const qreal textHeight =
            boldMetrics.height() + (box.detail.text().isEmpty() ? 0 : boldMetrics.height());
        // For a box from 0 to 300 with text 80 wide, scrolling to 100 puts the text at 105;
        // scrolling to 260 holds it at 300 - 5 - 80 = 215, against the box's end. Text wider than
        // the box stays at the box's left padding.
        const qreal left =
            std::max(box.rect.left() + boxPaddingX,
                     std::min(visible.left() + boxPaddingX, box.rect.right() - boxPaddingX - textWidth));
        const qreal top =
            std::max(box.rect.top() + 3, std::min(visible.top() + 3, box.rect.bottom() - 3 - textHeight));
        return QPointF(left, top);
    };
    painter.setFont(bold);
    for (const AppointmentBox *box : shown) {
        // Must come before the texts are read or measured. The detail pass below goes over the
        // same boxes and relies on this having been done.
        ensureTexts(*box);
        if (box->title.text().isEmpty())
            continue;
        const QColor fill =
            CalendarPaneHelpers::appointmentColor(m_data->appointments()[box->appointment], *context.style);
        painter.setPen(CalendarPaneHelpers::textColorOn(fill));
        QPointF origin = textOrigin(*box);
        // One-line boxes centre their text; taller ones start at the top.
        if (box->detail.text().isEmpty() && box->rect.height() < 2 * boldMetrics.height())
            origin.setY(box->rect.center().y() - boldMetrics.height() / 2);
        painter.drawStaticText(origin, box->title);
    }
    painter.setFont(context.font);
    for (const AppointmentBox *box : shown) {
        if (box->detail.text().isEmpty())
            continue;
        const QColor fill =
            CalendarPaneHelpers::appointmentColor(m_data->appointments()[box->appointment], *context.style);
        QColor detailColor = CalendarPaneHelpers::textColorOn(fill);
        detailColor.setAlphaF(0.75f);
        painter.setPen(detailColor);
        // One unit below the title line. No centring has to be matched here, because a box with a
        // detail keeps its title at the top.
        painter.drawStaticText(textOrigin(*box) + QPointF(0, 1 + boldMetrics.height()), box->detail);
    }
    // Painted last, so they lie above boxes and texts.
    for (const MoreBox &more : m_more)
        if (more.rect.intersects(visible))
            CalendarPaneHelpers::paintMoreBox(painter, more, context);
}

namespace CalendarPaneHelpers {

// Places overlapping intervals side by side. They must come sorted by start, and the result at i
// belongs to the interval at i. Each interval takes the lowest lane that is free, and intervals
// linked by overlaps form a group that shares one lane count.
QList<Lane> assignLanes(const QList<QPair<qreal, qreal>> &intervals) {
    QList<Lane> lanes(intervals.size());
    QList<qreal> laneEnds; // where each lane of the current group is free again
    qsizetype groupStart = 0;
    qreal groupEnd = 0;
    // The lane count is known just when a group is complete, so it is written back then, before
    // laneEnds is cleared for the next one.
    const auto closeGroup = [&](qsizetype until) {
        for (qsizetype i = groupStart; i < until; ++i) {
            lanes[i].groupLanes = int(laneEnds.size());
            // An interval widens over the lanes to its right until one holds something that
            // overlaps it. With (0,60), (10,30), (20,40) and (45,60) the last goes back to lane 1;
            // lane 2 is free by 45, so its span is 2 of 3 lanes.
            int next = lanes[i].lane + 1;
            for (; next < lanes[i].groupLanes; ++next) {
                bool taken = false;
                for (qsizetype j = groupStart; j < until && !taken; ++j)
                    taken = lanes[j].lane == next && intervals[j].first < intervals[i].second &&
                            intervals[i].first < intervals[j].second;
                if (taken)
                    break;
            }
            lanes[i].span = next - lanes[i].lane;
        }
    };
    for (qsizetype i = 0; i < intervals.size(); ++i) {
        const auto [begin, end] = intervals[i];
        // Touching is not overlapping: (0,30) and (30,60) form two groups, each with the full
        // width.
        if (i > 0 && begin >= groupEnd) {
            closeGroup(i);
            laneEnds.clear();
            groupStart = i;
        }
        qsizetype lane = 0;
        // A lane whose last interval ends exactly at this start is free again.
        while (lane < laneEnds.size() && laneEnds[lane] > begin)
            ++lane;
        if (lane == laneEnds.size())
            laneEnds.append(end);
        else
            laneEnds[lane] = end;
        lanes[i].lane = int(lane);
        // The latest end counts, not the last one: after (0,60) and (10,30) the group runs to 60,
        // so (40,50) still joins it.
        groupEnd = i == groupStart ? end : std::max(groupEnd, end);
    }
    // No later interval closes the final group. For empty input the loop inside does not run.
    closeGroup(intervals.size());
    return lanes;
}

// Counts by the wall clock, 1440 minutes for each day even when the clocks change: 01:30 on the
// day after origin is 1530. Earlier days give negative values.
qreal minutesFrom(QDate origin, const QDateTime &moment) {
    return origin.daysTo(moment.date()) * 24.0 * 60 + moment.time().msecsSinceStartOfDay() / 60000.0;
}

QString fitted(const QFontMetricsF &metrics, const QString &text, qreal width) {
    const QString elided = metrics.elidedText(text, Qt::ElideRight, width);
    // A single letter and an ellipsis tell nothing; the box's colour says more without them.
    return elided != text && elided.size() <= 2 ? QString() : elided;
}

// Whole coordinates keep the line sharp under antialiasing. The start is rounded down and the end
// up, so 10.4 to 20.2 covers 10 to 21 and adjoining lines leave no gap.
void horizontalLine(QPainter &painter, qreal y, qreal left, qreal right, const QColor &colour) {
    const int from = int(std::floor(left));
    painter.fillRect(QRect(from, int(std::floor(y)), int(std::ceil(right)) - from, 1), colour);
}

void verticalLine(QPainter &painter, qreal x, qreal top, qreal bottom, const QColor &colour) {
    const int from = int(std::floor(top));
    painter.fillRect(QRect(int(std::floor(x)), from, 1, int(std::ceil(bottom)) - from), colour);
}

// Blends as if the bottom colour were opaque, and the result is opaque: white at alpha 0.25 over
// black gives a 25% grey.
QColor over(const QColor &top, const QColor &bottom) {
    const float alpha = top.alphaF();
    return QColor::fromRgbF(top.redF() * alpha + bottom.redF() * (1 - alpha),
                            top.greenF() * alpha + bottom.greenF() * (1 - alpha),
                            top.blueF() * alpha + bottom.blueF() * (1 - alpha));
}

// The tints are stacked, today's over the weekend's, so a Saturday that is today shows both.
void paintDayBackground(QPainter &painter, const QRectF &area, QDate day,
                        const CalendarPaintContext &context) {
    const CalendarStyle &style = *context.style;
    QColor fill = style.background;
    if (day.dayOfWeek() >= Qt::Saturday)
        fill = over(style.weekendTint, fill);
    if (day == context.today)
        fill = over(style.todayTint, fill);
    // A plain day is left unpainted, which takes for granted that the area already has the
    // background colour.
    if (fill != style.background)
        painter.fillRect(area, fill);
}

QColor appointmentColor(const CalendarAppointment &appointment, const CalendarStyle &style) {
    return appointment.color.isValid() ? appointment.color : style.accent;
}

QColor textColorOn(const QColor &background) {
    // Relative luminance by the usual weights; above the middle a dark text reads better.
    const qreal luminance =
        0.299 * background.redF() + 0.587 * background.greenF() + 0.114 * background.blueF();
    return luminance > 0.6 ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white);
}

QString timeRange(const QDateTime &start, const QDateTime &end, const QString &timeFormat) {
    // An end at the first moment of the next day still counts as the same day and gets no dates.
    // startOfDay() also finds that moment where a clock change skips midnight.
    if (start.date() == end.date() || end == start.date().addDays(1).startOfDay())
        return start.toString(timeFormat) + QStringLiteral(" - ") + end.toString(timeFormat);
    const QString dayFormat = QStringLiteral("MM-dd ");
    return start.toString(dayFormat + timeFormat) + QStringLiteral(" - ") +
           end.toString(dayFormat + timeFormat);
}

void paintMoreBox(QPainter &painter, const MoreBox &more, const CalendarPaintContext &context) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(context.style->moreBackground);
    painter.drawRoundedRect(more.rect.adjusted(1, 1, -1, -1), 4, 4);
    painter.setPen(context.style->secondaryTextColor);
    painter.setFont(context.font);
    painter.drawText(more.rect, Qt::AlignCenter | Qt::TextSingleLine,
                     QStringLiteral("+%1").arg(more.hiddenCount));
}

void paintAvatar(QPainter &painter, const QRectF &circle, const CalendarResource &resource,
                 const CalendarPaintContext &context) {
    // Asking for a picture that is not at hand starts its fetch, so the lettered circle below
    // stands in until a later repaint. Without an image source or avatar address nothing is
    // requested.
    const QImage picture = context.images && !resource.avatarUrl.isEmpty()
                               ? context.images->circularImage(resource.avatarUrl, circle.size().toSize(),
                                                               context.devicePixelRatio)
                               : QImage();
    if (!picture.isNull()) {
        painter.drawImage(circle, picture);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(resource.color.isValid() ? resource.color : context.style->accent);
    painter.drawEllipse(circle);
    QFont initialFont = context.font;
    // The letter takes 42% of the circle's height but at least 8 pixels: 32 gives 13, while 16
    // would give 6 and is raised to 8.
    initialFont.setPixelSize(qMax(8, int(circle.height() * 0.42)));
    initialFont.setWeight(QFont::DemiBold);
    painter.setFont(initialFont);
    // Reads back the fill set above, so the letter contrasts with the resource's own colour and
    // the accent alike.
    painter.setPen(textColorOn(painter.brush().color()));
    // Trimmed so that a leading space is not taken for the initial; a blank name shows "?".
    const QString name = resource.displayName.trimmed();
    // The first character as the user sees it, whole even when it is a surrogate pair.
    const QString initial =
        name.isEmpty() ? QStringLiteral("?") : name.left(name.at(0).isHighSurrogate() ? 2 : 1);
    painter.drawText(circle, Qt::AlignCenter, initial.toUpper());
}

} // namespace CalendarPaneHelpers
