#include "calendarview/calendarDataSource.h"

#include <algorithm>

namespace {

// A years-long entry would fill the day index with a key per day; longer spans than this are
// kept in a short list of their own and checked one by one.
constexpr qint64 longSpanDays = 62;

} // namespace

CalendarDataSource::CalendarDataSource(QObject *parent) : QObject(parent) {}

CalendarDataSource::CalendarDataSource(QList<CalendarAppointment> appointments,
                                       QList<CalendarResource> resources, QObject *parent)
    : QObject(parent)
    , m_appointments(std::move(appointments))
    , m_resources(std::move(resources)) {
    reindexAppointments();
    reindexResources();
}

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
        const QDateTime start = m_appointments[i].start.toLocalTime();
        const QDateTime givenEnd = m_appointments[i].end.toLocalTime();
        const QDateTime end = givenEnd.isValid() && givenEnd > start ? givenEnd : start;
        m_spans.append({start, end, start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch()});
        if (!start.isValid())
            continue;
        const QDate first = start.date();
        const QDate last = end > start ? end.addMSecs(-1).date() : first;
        if (first.daysTo(last) > longSpanDays) {
            m_longSpans.append(i);
            continue;
        }
        for (QDate day = first; day <= last; day = day.addDays(1))
            m_byDay[day].append(i);
    }
}

void CalendarDataSource::reindexResources() {
    m_resourceIndex.clear();
    for (int i = 0; i < m_resources.size(); ++i)
        m_resourceIndex.insert(m_resources[i].id, i); // a repeated id: the last one wins
}

QList<int> CalendarDataSource::appointmentsBetween(QDate first, QDate last) const {
    QList<int> found;
    if (!first.isValid() || !last.isValid() || last < first)
        return found;
    for (auto it = m_byDay.lowerBound(first); it != m_byDay.cend() && it.key() <= last; ++it)
        found.append(it.value());
    for (int index : m_longSpans) {
        const QDate spanFirst = localStart(index).date();
        const QDate spanLast = localEnd(index).addMSecs(-1).date();
        if (spanFirst <= last && spanLast >= first)
            found.append(index);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::sort(found.begin(), found.end(), [this](int a, int b) {
        const LocalSpan &spanA = m_spans[a];
        const LocalSpan &spanB = m_spans[b];
        if (spanA.startMs != spanB.startMs)
            return spanA.startMs < spanB.startMs;
        if (spanA.endMs != spanB.endMs)
            return spanA.endMs > spanB.endMs;
        return a < b;
    });
    return found;
}
