/*
 * Reads and saves a user's calendar entries and business hours through the shared backend client.
 * The getters go through the template read(), which decodes the reply into a model, and hand on
 * that model's data; the saving calls build a JSON body and go through post(). Both paths log a
 * failure and answer nullopt or false, so callers need no error handling beyond that check. Toasts
 * go through a guarded pointer to AppEvents, which this class does not own.
 */
#include "services/calendar/calendarServe.h"

#include "models/calendar/calendarReplyModels.h"
#include "provider/common/appEvents.h"
#include "services/backend/backendClient.h"
#include "services/logger/loggerManager.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

const QString CalendarServe::getUserCalendarPath = u"/mobileapp/user/calendar/get_user_calendar"_s;
const QString CalendarServe::getCustomCalendarPath = u"/mobileapp/user/calendar/get_custom_calendar_by_id"_s;
const QString CalendarServe::saveCustomCalendarPath = u"/mobileapp/user/calendar/save_custom_calendar"_s;
const QString CalendarServe::getEditRecurrencePath = u"/mobileapp/user/calendar/get_user_edit_recurrence"_s;
const QString CalendarServe::saveCustomRecurrencePath = u"/mobileapp/user/calendar/save_custom_recurrence"_s;

namespace {

void logFailure(const QString &what, const QString &detail) {
    LoggerManager::instance().warning(what + u": "_s + detail);
}

// What the user is told about a call that did not count; nothing for a reply that came but does
// not decode, which is ignored without a word.
std::optional<QString> failureMessage(const BackendOutcome &outcome, const std::optional<int> code,
                                      const QString &message) {
    // A decoded code wins over the transport's outcome, because the server's own message is then
    // at hand: code 5 with "x" shows "x", and code 5 with no message shows the general text.
    if (code)
        return message.isEmpty() ? u"操作失败"_s : message;
    // Reached only when nothing was decoded. A refusal or a reply without a body has a message
    // worth showing; a body that is there but did not decode falls through to nullopt.
    if (outcome.kind == BackendOutcome::Kind::Refused || !outcome.body)
        return outcome.message();
    return std::nullopt;
}

// One read: the reply decoded as `Model`, the session renewed, the model answered; failures are
// logged and, unless `events` is null, shown.
template <typename Model>
QCoro::Task<std::optional<Model>> read(QString path, QVariantMap query, QPointer<AppEvents> events,
                                       bool silent, QString what) {
    // Accepted by the decoded model's code, not by the client's envelope check: one endpoint may
    // send a null token.
    auto reading = BackendClient::shared().read<Model>(
        path, query,
        [](const BackendOutcome &, const std::optional<Model> &model) { return model && model->code == 0; });
    // The parameters are held by value in the coroutine, so they stay valid across this wait.
    // `events` turns null if its object is destroyed meanwhile, which is why it is tested again
    // before the toast.
    BackendRead<Model> read = co_await reading;
    const BackendOutcome &outcome = read.outcome;
    const std::optional<Model> &model = read.model;
    const QString &error = read.decodeError;
    if (read.accepted)
        co_return std::move(read.model);
    // Empty when the reply did not decode, which failureMessage() tells apart from a decoded reply
    // with an error code.
    const std::optional<int> code = model ? std::optional<int>(model->code) : std::nullopt;
    const std::optional<QString> shown = failureMessage(outcome, code, model ? model->message : QString());
    // With the message "x" and the detail "d" the log reads "<what>: x (d)"; for a reply that did
    // not decode it is "<what>: " and the decoder's error, since there is no message to show.
    logFailure(what, shown ? *shown + u" ("_s + outcome.detail + u')' : error);
    if (shown && !silent && events)
        events->showErrorToast(*shown);
    co_return std::nullopt;
}

} // namespace

CalendarServe::CalendarServe(AppEvents &events)
    : m_events(&events) {}

QCoro::Task<std::optional<UserCalendarListInfo>> CalendarServe::getUserCalendar(qint64 userId) {
    const QVariantMap query{{u"user_id"_s, userId}};
    const QString what = u"获取日程失败"_s;
    // The null events and the silent flag each suppress the toast, so a failed load of the
    // calendar is only logged, unlike the two getters below.
    auto reading = read<UserCalendarListModel>(getUserCalendarPath, query, nullptr, true, what);
    std::optional<UserCalendarListModel> model = co_await reading;
    if (!model)
        co_return std::nullopt;
    co_return std::move(model->data);
}

QCoro::Task<std::optional<SingleCustomCalendarData>> CalendarServe::getCustomCalendar(qint64 calendarId) {
    const QVariantMap query{{u"calendar_id"_s, calendarId}};
    const QString what = u"获取自定义日程失败"_s;
    auto reading = read<SingleCustomCalendarModel>(getCustomCalendarPath, query, m_events, false, what);
    std::optional<SingleCustomCalendarModel> model = co_await reading;
    if (!model)
        co_return std::nullopt;
    co_return std::move(model->data);
}

QCoro::Task<std::optional<QList<EditRecurrenceData>>> CalendarServe::getEditRecurrence(qint64 userId) {
    const QVariantMap query{{u"user_id"_s, userId}};
    const QString what = u"获取营业时间失败"_s;
    auto reading = read<EditRecurrenceModel>(getEditRecurrencePath, query, m_events, false, what);
    std::optional<EditRecurrenceModel> model = co_await reading;
    if (!model)
        co_return std::nullopt;
    co_return std::move(model->data);
}

QCoro::Task<bool> CalendarServe::post(QString path, QJsonObject body, QString what) {
    // Copied before the wait so that nothing after it touches `this`: the service may be gone when
    // the reply arrives, and the guarded copy still tells whether AppEvents exists.
    const QPointer<AppEvents> events = m_events;
    const BackendOutcome outcome = co_await BackendClient::shared().post(path, body);
    // Judged by the client's own check of the outcome, as no model is decoded here, whereas read()
    // goes by the code in the model.
    if (outcome.succeeded())
        co_return true;
    // The log gets the technical detail and the toast the outcome's message. No failure is kept
    // from the user here, as each one follows an action that was meant to change data.
    logFailure(what, outcome.detail);
    if (events)
        events->showErrorToast(outcome.message());
    co_return false;
}

QCoro::Task<bool> CalendarServe::saveCustomCalendar(SaveCustomCalendarRequest request) {
    const QJsonObject body = request.toJson();
    const QString what = u"保存自定义日程失败"_s;
    const bool saved = co_await post(saveCustomCalendarPath, body, what);
    co_return saved;
}

QCoro::Task<bool> CalendarServe::deleteCustomCalendar(qint64 calendarId) {
    // Deleting goes through the save endpoint: the entry's id with is_delete set to 1, and none of
    // its other fields.
    const QJsonObject body{{u"id"_s, calendarId}, {u"is_delete"_s, 1}};
    const QString what = u"删除自定义日程失败"_s;
    const bool deleted = co_await post(saveCustomCalendarPath, body, what);
    co_return deleted;
}

QCoro::Task<bool> CalendarServe::saveCustomRecurrence(qint64 userId, QList<AddRecurrenceModel> recurrence) {
    QJsonArray days;
    // The days keep the order of the list, and an empty list is still sent, as an empty array.
    for (const AddRecurrenceModel &day : recurrence)
        days.append(day.toJson());
    const QJsonObject body{{u"user_id"_s, userId}, {u"recurrence"_s, days}};
    const QString what = u"保存营业时间失败"_s;
    const bool saved = co_await post(saveCustomRecurrencePath, body, what);
    co_return saved;
}
