/*
 * Holds the values of the schedule editor, checks them, and loads and saves them through the
 * backend. Loads and pickers change members and emit changed, upon which a view can read the
 * getters again. A save stops with an error toast if the check fails; otherwise it awaits the
 * backend, and success on either face ends in succeeded. The object may be destroyed during that
 * wait, so a save holds the backend in a local shared pointer and afterwards touches members only
 * if its QPointer is still set.
 */
#include "provider/calendar/addScheduleState.h"

#include "provider/calendar/calendarBackend.h"
#include "provider/common/appEvents.h"
#include "services/format/formatDate.h"
#include "utils/clock.h"
#include "utils/taskUtils.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

QDateTime withDay(const QDateTime &moment, QDate day) {
    return QDateTime(day, moment.time());
}

// Local time cut to the minute: 09:30:45 becomes 09:30.
QTime localTimeOfDay(qint64 seconds) {
    const QTime time = QDateTime::fromSecsSinceEpoch(seconds).time();
    return {time.hour(), time.minute()};
}

} // namespace

// The end copies the start instead of reading the clock again, so a new schedule begins with equal
// times, which checkInput accepts. This relies on m_startTime being declared before m_endTime.
AddScheduleState::AddScheduleState(std::shared_ptr<CalendarBackend> backend, AppEvents &events,
                                   qint64 calendarId, qint64 userId, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_events(events)
    , m_calendarId(calendarId)
    , m_userId(userId)
    , m_startTime(Clock::instance().now())
    , m_endTime(m_startTime) {}

AddScheduleState::~AddScheduleState() = default;

// A schedule from 5 March 22:00 to 6 March 01:00, moved to 10 March, ends on 10 March at 01:00;
// checkInput then refuses it until the end is moved.
void AddScheduleState::setStartDate(QDate day) {
    m_startTime = withDay(m_startTime, day);
    m_endTime = withDay(m_endTime, day);
    emit changed();
}

void AddScheduleState::setEndDate(QDate day) {
    m_endTime = withDay(m_endTime, day);
    emit changed();
}

void AddScheduleState::setStartTimeOfDay(QTime time) {
    m_startTime = QDateTime(m_startTime.date(), QTime(time.hour(), time.minute()));
    emit changed();
}

void AddScheduleState::setEndTimeOfDay(QTime time) {
    m_endTime = QDateTime(m_endTime.date(), QTime(time.hour(), time.minute()));
    emit changed();
}

void AddScheduleState::setShowBusinessHours(bool show) {
    if (show == m_showBusinessHours)
        return;
    m_showBusinessHours = show;
    emit changed();
}

void AddScheduleState::setIsInBusiness(bool inBusiness) {
    if (inBusiness == m_isInBusiness)
        return;
    m_isInBusiness = inBusiness;
    emit changed();
}

// dayOfWeek runs from 1 to 7; at() throws std::out_of_range for other values. Whether the end is
// before the start isn't checked until buildRecurrence.
void AddScheduleState::setDayStart(int dayOfWeek, QTime time) {
    m_weekHours.at(dayOfWeek - 1).start = time;
    emit changed();
}

void AddScheduleState::setDayEnd(int dayOfWeek, QTime time) {
    m_weekHours.at(dayOfWeek - 1).end = time;
    emit changed();
}

void AddScheduleState::setBatchStart(QTime time) {
    for (DayHours &day : m_weekHours)
        day.start = time;
    emit changed();
}

void AddScheduleState::setBatchEnd(QTime time) {
    for (DayHours &day : m_weekHours)
        day.end = time;
    emit changed();
}

QCoro::Task<> AddScheduleState::initState() {
    // The object may be destroyed while the calendar loads; the pointer is then null and the hours
    // aren't requested.
    const QPointer<AddScheduleState> self(this);
    if (m_calendarId != 0)
        co_await getCustomCalendar();
    if (self)
        // Not awaited: the dialog shows the defaults until the hours arrive.
        runFor(this, getCustomRecurrence());
}

QCoro::Task<> AddScheduleState::getCustomCalendar() {
    const std::shared_ptr<CalendarBackend> backend = m_backend;
    auto reading = whileAlive(this, backend->customCalendar(m_calendarId));
    const std::optional<SingleCustomCalendarData> schedule = co_await reading;
    if (!schedule)
        co_return;
    m_title = schedule->title;
    m_startTime = QDateTime::fromSecsSinceEpoch(schedule->beginTime);
    m_endTime = QDateTime::fromSecsSinceEpoch(schedule->endTime);
    m_locationId = schedule->locationId;
    m_location = schedule->location;
    emit changed();
}

QCoro::Task<> AddScheduleState::getCustomRecurrence() {
    const std::shared_ptr<CalendarBackend> backend = m_backend;
    auto reading = whileAlive(this, backend->editRecurrence(m_userId));
    const std::optional<QList<EditRecurrenceData>> days = co_await reading;
    if (!days)
        co_return;
    // In the backend's order: for a weekday given twice the later entry wins, and the last
    // entry decides the mode.
    for (const EditRecurrenceData &day : *days) {
        // Set before the range check, so an entry with a weekday outside 1 to 7 still decides the
        // mode, though its hours are skipped. Weekdays that aren't listed keep their hours.
        m_isInBusiness = day.isInBusiness;
        if (day.dayOfWeek >= 1 && day.dayOfWeek <= 7)
            m_weekHours.at(day.dayOfWeek - 1) = {localTimeOfDay(day.beginTime), localTimeOfDay(day.endTime)};
    }
    emit changed();
}

std::optional<QString> AddScheduleState::checkInput() const {
    if (m_title.isEmpty())
        return u"请输入日程名称"_s;
    if (m_startTime > m_endTime)
        return u"开始时间不能晚于结束时间"_s;
    return std::nullopt;
}

QCoro::Task<bool> AddScheduleState::postCustomCalendar() {
    if (const std::optional<QString> problem = checkInput()) {
        m_events.showErrorToast(*problem);
        co_return false;
    }
    SaveCustomCalendarRequest request;
    request.userId = m_userId;
    request.otherUserId = m_userId;
    request.locationId = m_locationId;
    request.beginTime = FormatDate::dateTime2Int(m_startTime);
    request.endTime = FormatDate::dateTime2Int(m_endTime);
    request.title = m_title;
    if (m_calendarId != 0)
        request.id = m_calendarId;
    const QPointer<AddScheduleState> self(this);
    const std::shared_ptr<CalendarBackend> backend = m_backend;
    auto saving = backend->saveCustomCalendar(request);
    const bool saved = co_await saving;
    // The result is a local value, so the caller gets it even when the object is gone. A failed
    // save emits nothing here.
    if (saved && self)
        succeeded();
    co_return saved;
}

// Stops at the first weekday whose end is before its start and returns no days: with Wednesday
// from 18:00 to 09:00 the error starts with 周三. Equal times pass. On success the entries run from
// Monday to Sunday and share one mode, 1 or 0.
AddScheduleState::Recurrence AddScheduleState::buildRecurrence() const {
    Recurrence recurrence;
    for (int day = 1; day <= 7; ++day) {
        const DayHours &hours = m_weekHours.at(day - 1);
        const qint64 begin = FormatDate::detailTime2Int(hours.start.hour(), hours.start.minute());
        const qint64 end = FormatDate::detailTime2Int(hours.end.hour(), hours.end.minute());
        if (end < begin)
            return {{}, weekdayName(day) + u"结束时间不能早于开始时间"_s};
        recurrence.days.append({begin, end, day, m_isInBusiness ? 1 : 0});
    }
    return recurrence;
}

QCoro::Task<bool> AddScheduleState::postCustomRecurrence() {
    // Cleared first, so recurrence() is empty after a refused save.
    m_recurrence.clear();
    Recurrence recurrence = buildRecurrence();
    if (!recurrence.error.isEmpty()) {
        m_events.showErrorToast(recurrence.error);
        co_return false;
    }
    // Copied before the list is moved into the request below; it stays set even if the backend
    // then fails to save.
    m_recurrence = recurrence.days;
    const QPointer<AddScheduleState> self(this);
    const std::shared_ptr<CalendarBackend> backend = m_backend;
    auto saving = backend->saveCustomRecurrence(m_userId, std::move(recurrence.days));
    const bool saved = co_await saving;
    if (saved && self)
        succeeded();
    co_return saved;
}

// closeRequested comes last, so nothing here touches a member after its listeners have reacted.
void AddScheduleState::succeeded() {
    emit saved();
    m_events.showSuccessToast(u"保存成功"_s);
    emit closeRequested();
}

QString AddScheduleState::formatPDTime(QTime time) {
    return u"%1:%2"_s.arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString AddScheduleState::weekdayName(int dayOfWeek) {
    static const QString names[] = {u"周一"_s, u"周二"_s, u"周三"_s, u"周四"_s,
                                    u"周五"_s, u"周六"_s, u"周日"_s};
    // Out-of-range days are clamped, not rejected: 0 gives Monday's name and 9 gives Sunday's.
    return names[qBound(1, dayOfWeek, 7) - 1];
}
