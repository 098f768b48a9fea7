/*
 * Stores appointments and resources beside indexes derived from them. Each setter replaces its
 * lists, rebuilds the matching indexes and then emits changed(), so listeners query consistent
 * data. Positions in the appointment list tie the parts together: m_spans runs parallel to it, and
 * the day map and long-span list hold indices into it. Such indices therefore mean nothing after
 * the appointments are replaced.
 */
#include "calendarview/calendarDataSource.h"

#include <algorithm>

namespace {

// A years-long entry would fill the day index with a key per day; longer spans than this are
// kept in a short list of their own and checked one by one.
constexpr qint64 longSpanDays = 62;

} // namespace

CalendarDataSource::CalendarDataSource(QObject *parent)
    : QObject(parent) {}

CalendarDataSource::CalendarDataSource(QList<CalendarAppointment> appointments,
                                       QList<CalendarResource> resources, QObject *parent)
    : QObject(parent)
    , m_appointments(std::move(appointments))
    , m_resources(std::move(resources)) {
    // No signal is sent, as nothing can be connected during construction.
    reindexAppointments();
    reindexResources();
}

// The pointer leads into m_resources, so it must not be kept across a change of the resources.
const CalendarResource *CalendarDataSource::resource(qint64 id) const {
    const auto found = m_resourceIndex.constFind(id);
    return found == m_resourceIndex.cend() ? nullptr : &m_resources[*found];
}

void CalendarDataSource::setAppointments(QList<CalendarAppointment> appointments) {
    m_appointments = std::move(appointments);
    reindexAppointments();
    emit changed();
}

void CalendarDataSource::setResources(QList<CalendarResource> resources) {
    m_resources = std::move(resources);
    reindexResources();
    emit changed();
}

// Both lists are in place before the single signal, so no listener sees new appointments beside
// old resources.
void CalendarDataSource::setData(QList<CalendarAppointment> appointments, QList<CalendarResource> resources) {
    m_appointments = std::move(appointments);
    m_resources = std::move(resources);
    reindexAppointments();
    reindexResources();
    emit changed();
}

void CalendarDataSource::reindexAppointments() {
    m_byDay.clear();
    m_longSpans.clear();
    m_spans.clear();
    m_spans.reserve(m_appointments.size());
    for (int i = 0; i < m_appointments.size(); ++i) {
        const LocalSpan span = localSpan(m_appointments[i]);
        // Appended even when the start is invalid, or the later spans would slip out of step with
        // their appointments.
        m_spans.append(span);
        if (!span.start.isValid())
            continue;
        // First and last day 62 days apart still go into the map, as 63 keys; 63 days apart goes
        // to the long list.
        if (span.firstDay.daysTo(span.lastDay) > longSpanDays) {
            m_longSpans.append(i);
            continue;
        }
        for (QDate day = span.firstDay; day <= span.lastDay; day = day.addDays(1))
            m_byDay[day].append(i);
    }
}

CalendarDataSource::LocalSpan CalendarDataSource::localSpan(const CalendarAppointment &appointment) {
    const auto local = [](const QDateTime &moment) {
        return moment.timeSpec() == Qt::LocalTime ? moment : moment.toLocalTime();
    };
    // Days times 86,400,000 plus the milliseconds since midnight: 01:00 lies 3,600,000 above its
    // day's base.
    const auto key = [](const QDateTime &moment) {
        return moment.date().toJulianDay() * 86'400'000 + moment.time().msecsSinceStartOfDay();
    };
    LocalSpan span;
    span.start = local(appointment.start);
    if (!span.start.isValid())
        return span;
    const QDateTime end = local(appointment.end);
    span.startKey = key(span.start);
    // A missing end counts as the start, and an earlier one is raised to it below, so the span is
    // never negative.
    span.endKey = end.isValid() ? key(end) : span.startKey;
    span.end = span.endKey > span.startKey ? end : span.start;
    span.endKey = std::max(span.endKey, span.startKey);
    // From 9 May 22:00 to 10 May 00:00 the last day is 9 May. Equal keys are tested first because
    // an appointment without length at midnight would otherwise end the day before it starts.
    span.firstDay = span.start.date();
    // An end at midnight closes the day before; it does not touch the next one.
    span.lastDay = span.endKey == span.startKey     ? span.firstDay
                   : span.end.time() == QTime(0, 0) ? span.end.date().addDays(-1)
                                                    : span.end.date();
    return span;
}

void CalendarDataSource::reindexResources() {
    m_resourceIndex.clear();
    for (int i = 0; i < m_resources.size(); ++i)
        m_resourceIndex.insert(m_resources[i].id, i); // a repeated id: the last one wins
}

// Gathers candidates from the day map and the long spans, then orders them. An invalid or reversed
// range gives an empty list.
QList<int> CalendarDataSource::appointmentsBetween(QDate first, QDate last) const {
    QList<int> found;
    if (!first.isValid() || !last.isValid() || last < first)
        return found;
    for (auto it = m_byDay.lowerBound(first); it != m_byDay.cend() && it.key() <= last; ++it)
        found.append(it.value());
    for (int index : m_longSpans) {
        if (firstDay(index) <= last && lastDay(index) >= first)
            found.append(index);
    }
    // An appointment of three days is listed under each of them, and unique() removes just
    // neighbouring repeats, so the indices are sorted first.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // At the same start 9:00-12:00 comes before 9:00-10:00; full ties fall back to the list
    // position, which keeps the order stable between calls.
    std::sort(found.begin(), found.end(), [this](int a, int b) {
        const LocalSpan &spanA = m_spans[a];
        const LocalSpan &spanB = m_spans[b];
        if (spanA.startKey != spanB.startKey)
            return spanA.startKey < spanB.startKey;
        if (spanA.endKey != spanB.endKey)
            return spanA.endKey > spanB.endKey;
        return a < b;
    });
    return found;
}
