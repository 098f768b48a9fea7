/*
 * Loads a user's calendar through the backend, turns its entries into appointments plus one
 * resource per counterpart user, and announces the new set with a single signal. Refresh, delete
 * and save all reload through getUserCalendarList, where a running number decides which answer
 * counts. Appointments and resources are linked by the counterpart's user id, which detailsFor
 * uses to join them again. The state may be destroyed while an answer is awaited, so members are
 * used after a backend call only once a QPointer has confirmed it still exists.
 */
#include "provider/calendar/calendarPageState.h"

#include "provider/calendar/addScheduleState.h"
#include "provider/calendar/calendarBackend.h"
#include "provider/common/appEvents.h"
#include "services/format/formatDate.h"
#include "utils/clock.h"

#include <QSet>

using namespace Qt::StringLiterals;

CalendarPageState::CalendarPageState(std::shared_ptr<CalendarBackend> backend, AppEvents &events,
                                     qint64 userId, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_events(events)
    , m_userId(userId) {}

CalendarPageState::~CalendarPageState() = default;

AddScheduleState *CalendarPageState::editorFor(qint64 calendarId) const {
    // A new editor is made per call and not kept here, so the caller has to take ownership of it.
    return new AddScheduleState(m_backend, m_events, calendarId, m_userId);
}

void CalendarPageState::setView(CalendarViewKind view) {
    if (view == m_view)
        return;
    // Stored before the signal, so a slot that reads view() already gets the new value.
    m_view = view;
    emit viewChanged(view);
}

const QList<std::pair<CalendarViewKind, QString>> &CalendarPageState::viewChoices() {
    static const QList<std::pair<CalendarViewKind, QString>> choices = {
        {CalendarViewKind::Schedule, u"日程表"_s},
        {CalendarViewKind::Day, u"日视图"_s},
        {CalendarViewKind::Week, u"周视图"_s},
        {CalendarViewKind::Month, u"月视图"_s},
        {CalendarViewKind::TimelineDay, u"日时间线"_s},
        {CalendarViewKind::TimelineWeek, u"周时间线"_s},
        {CalendarViewKind::TimelineMonth, u"月时间线"_s},
    };
    return choices;
}

QCoro::Task<> CalendarPageState::getUserCalendarList() {
    // Each call takes the next number, and an answer is used only if its number is still the
    // latest. With loads 1 and 2 under way, answer 1 finds m_generation at 2 and is dropped,
    // whichever arrives first.
    const quint64 generation = ++m_generation;
    const QPointer<CalendarPageState> self(this);
    if (!m_loaded)
        setLoading(true);
    // The local copy keeps the backend alive through the await even if this state, and its own
    // reference, is destroyed meanwhile.
    const std::shared_ptr<CalendarBackend> backend = m_backend;
    auto reading = backend->userCalendar(m_userId);
    std::optional<UserCalendarListInfo> info = co_await reading;
    // The pointer has to be tested first, because m_generation belongs to an object that may be
    // gone. An overtaken load also leaves the loading flag alone, since the newer load will clear
    // it.
    if (!self || generation != m_generation)
        co_return;
    setLoading(false);
    if (info)
        publish(std::move(info->calendarInfo));
}

QCoro::Task<> CalendarPageState::refresh() {
    emit displayDateRequested(Clock::instance().now());
    co_await getUserCalendarList();
}

QCoro::Task<bool> CalendarPageState::deleteSchedule(qint64 calendarId) {
    const QPointer<CalendarPageState> self(this);
    // The toast sink is tracked separately from the state, as both can disappear while the delete
    // is awaited.
    const QPointer<AppEvents> events(&m_events);
    const std::shared_ptr<CalendarBackend> backend = m_backend;
    auto deleting = backend->deleteSchedule(calendarId);
    const bool deleted = co_await deleting;
    // The outcome is reported even when the state is gone; just the notice and the reload are
    // skipped.
    if (!deleted || !self)
        co_return deleted;
    if (events)
        events->showSuccessToast(u"删除自定义日程成功"_s);
    co_await getUserCalendarList();
    co_return true;
}

QCoro::Task<> CalendarPageState::scheduleSaved(bool editing) {
    m_events.showSuccessToast(editing ? u"编辑自定义日程成功"_s : u"添加自定义日程成功"_s);
    co_await getUserCalendarList();
}

CalendarPageState::Details CalendarPageState::detailsFor(const CalendarAppointment &appointment) const {
    Details details;
    details.title = appointment.subject;
    details.titleColor = appointment.color;
    // Only the first resource id is looked up. Without a match the resource's name and avatar stay
    // empty and its colour invalid.
    if (!appointment.resourceIds.isEmpty()) {
        for (const CalendarResource &resource : m_resources) {
            if (resource.id == appointment.resourceIds.first()) {
                details.resourceName = resource.displayName;
                details.resourceAvatar = resource.avatarUrl;
                details.resourceColor = resource.color;
                break;
            }
        }
    }
    details.lines = {
        u"类型："_s + appointment.notes, u"开始时间："_s + FormatDate::dateTime2Str(appointment.start),
        u"结束时间："_s + FormatDate::dateTime2Str(appointment.end), u"地址："_s + appointment.location};
    details.editable = isEditable(appointment);
    details.calendarId = appointment.id;
    return details;
}

QColor CalendarPageState::appointmentColor(qint64 goodsTypePid) {
    switch (goodsTypePid) {
    case 0:
        return QColor::fromRgba(categoryZeroColor);
    case 1:
        return QColor::fromRgba(categoryOneColor);
    case 2:
        return QColor::fromRgba(categoryTwoColor);
    default:
        return QColor::fromRgba(amber);
    }
}

QColor CalendarPageState::resourceColor(qint64 goodsTypePid) {
    // As the appointments, except that category 0's people are amber.
    return goodsTypePid == 0 ? QColor::fromRgba(amber) : appointmentColor(goodsTypePid);
}

CalendarAppointment CalendarPageState::appointmentFor(const UserCalendarData &entry) {
    CalendarAppointment appointment;
    // The id is the entry's targetId, which detailsFor passes on as calendarId for editing and
    // deleting.
    appointment.id = entry.targetId;
    appointment.subject = entry.subject;
    appointment.location = entry.location;
    // The category name travels in notes, where isEditable compares it and detailsFor prints it as
    // the type; putting other text here would break both.
    appointment.notes = entry.goodsTypeName;
    appointment.start = QDateTime::fromSecsSinceEpoch(entry.beginTime);
    appointment.end = QDateTime::fromSecsSinceEpoch(entry.endTime);
    appointment.color = appointmentColor(entry.goodsTypePid);
    appointment.resourceIds = {entry.oppositeUid};
    return appointment;
}

QList<CalendarResource> CalendarPageState::resourcesFor(const QList<UserCalendarData> &entries) {
    QList<CalendarResource> resources;
    QSet<qint64> seen;
    for (const UserCalendarData &entry : entries) {
        // Users 7, 9, 7 give the resources 7 and 9; the third entry adds nothing, even if its name
        // or category differs.
        if (seen.contains(entry.oppositeUid))
            continue;
        seen.insert(entry.oppositeUid);
        resources.append({entry.oppositeUid, entry.oppositeName, resourceColor(entry.goodsTypePid),
                          QUrl(entry.oppositeAvatarUrl)});
    }
    return resources;
}

bool CalendarPageState::isEditable(const CalendarAppointment &appointment) {
    return appointment.notes == QStringView(customScheduleType);
}

QDateTime CalendarPageState::initialDisplayDate(const QDateTime &now) {
    // Converted to local time before the date is taken: 20:00 UTC in a UTC+8 zone is 04:00 the
    // next day, so the calendar opens at 08:45 of that next day.
    return QDateTime(now.toLocalTime().date(), QTime(8, 45));
}

void CalendarPageState::publish(QList<UserCalendarData> entries) {
    // Resources and appointments are both derived from the stored entries, so these are replaced
    // first. The signal comes last, when all three lists and the loaded flag agree.
    m_entries = std::move(entries);
    m_resources = resourcesFor(m_entries);
    m_appointments.clear();
    m_appointments.reserve(m_entries.size());
    for (const UserCalendarData &entry : std::as_const(m_entries))
        m_appointments.append(appointmentFor(entry));
    m_loaded = true;
    emit dataSourceChanged();
}

void CalendarPageState::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged(loading);
}
