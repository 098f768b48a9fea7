// The calendar's records, its services over an in-process backend, and the widget-free states of
// the calendar page and the schedule editor (loading, resources, colours, what may be changed,
// "刷新", deleting, loading a schedule and the business hours).
#include "models/calendar/calendarReplyModels.h"
#include "provider/calendar/addScheduleState.h"
#include "provider/calendar/calendarBackend.h"
#include "provider/calendar/calendarPageState.h"
#include "provider/common/appEvents.h"
#include "services/backend/backendClient.h"
#include "services/calendar/calendarServe.h"
#include "services/constantData/tokenService.h"
#include "services/storage/storage.h"
#include "utils/clock.h"

#include "fakeBackendTransport.h"
#include "storageTestSupport.h"
#include "testEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {

// User id handed to every state under test. It comes back in the query as user_id=10001, so
// changing it means changing the query texts expected in oneResourcePerUser() and
// newScheduleLoadsOnlyTheHours().
constexpr qint64 seller = 10001;

// One valid list entry whose times, subject and chat id all follow from targetId, so a test can
// work out what to expect from the id alone. The start moves by one hour per id and the end is
// always 7200 seconds later: entry 3 starts at 1746061200 + 10800 = 1746072000.
QJsonObject entry(qint64 targetId, qint64 oppositeUid, qint64 goodsTypePid,
                  const QString &type = u"写真拍摄"_s, const QString &name = u"陈小雨"_s) {
    return {{u"begin_time"_s, 1'746'061'200 + targetId * 3600},
            {u"end_time"_s, 1'746'068'400 + targetId * 3600},
            {u"subject"_s, u"日程 %1"_s.arg(targetId)},
            {u"opposite_uid"_s, oppositeUid},
            {u"opposite_name"_s, name},
            {u"opposite_avatar_url"_s, u"https://127.0.0.1/a/%1.png"_s.arg(oppositeUid)},
            {u"goods_type_pid"_s, goodsTypePid},
            {u"goods_type_name"_s, type},
            {u"location"_s, u"西湖断桥"_s},
            {u"target_id"_s, targetId},
            {u"chat_id"_s, u"@MLRD#%1"_s.arg(targetId)}};
}

// Wraps entries as the data part of a list reply. The single recurrence record is filler that no
// test reads back, but the key has to be there: a reply without recurrence_info does not decode.
QJsonObject listData(const QJsonArray &entries) {
    return {{u"calendar_info"_s, entries},
            {u"recurrence_info"_s,
             QJsonArray{QJsonObject{{u"begin_time"_s, 1}, {u"end_time"_s, 2}, {u"day_of_week"_s, 1}}}}};
}

// A complete successful reply. The defaults, a null exdata and a text token, are what the list
// decoder accepts, so a row can spoil one of them and leave the rest valid.
QJsonObject envelope(const QJsonValue &data, const QJsonValue &exdata = QJsonValue::Null,
                     const QJsonValue &token = u"t"_s) {
    return {{u"code"_s, 0}, {u"data"_s, data},  {u"exdata"_s, exdata}, {u"message"_s, u"成功"_s},
            {u"time"_s, 1}, {u"token"_s, token}};
}

QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject schedule(qint64 begin, qint64 end) {
    return {{u"id"_s, 77},
            {u"begin_time"_s, begin},
            {u"end_time"_s, end},
            {u"location_id"_s, 5},
            {u"location"_s, u"棚"_s},
            {u"other_user_id"_s, seller},
            {u"title"_s, u"器材保养"_s}};
}

// One business-hours record for a weekday. Only the time of day matters to the tests, but the
// field holds epoch seconds, so the time is placed on a fixed date first.
QJsonObject hours(int day, QTime begin, QTime end, bool inBusiness) {
    // QDateTime built from a date and a time is in local time, so 8:30 here has to be read back in
    // the same zone to give 8:30 again.
    const auto at = [](QTime time) { return QDateTime(QDate(2024, 1, 1), time).toSecsSinceEpoch(); };
    return {{u"day_of_week"_s, day},
            {u"begin_time"_s, at(begin)},
            {u"end_time"_s, at(end)},
            {u"is_in_business"_s, inBusiness}};
}

} // namespace

// Each test queues replies on the fake backend by path, runs a state over a real
// AppCalendarBackend, then checks what was sent, what the state holds and which toasts were asked
// for. Storage and the toast connections are set up once for the whole run; the backend, session
// token, toast lists and clock are renewed before each test. Replies must be queued before the
// state is asked to load.
class CalendarTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Kept as a member because cleanupTestCase() needs the same path again to drop the keyring
    // entry that belongs to it.
    QString m_database;
    // Owns the transport that m_fake points to. A new one per test means that request counts and
    // queued replies start from nothing.
    std::unique_ptr<FakeBackend> m_backend;
    // Borrowed from m_backend and valid from init() until cleanup() resets it.
    FakeBackendTransport *m_fake = nullptr;
    // Outlives the states, which get it by reference, and is connected once, so the toasts of all
    // tests pass through the same two slots.
    AppEvents m_events;
    // Error toasts in the order they came. Tests compare the whole list, so an extra or repeated
    // toast fails as surely as a wrong text.
    QStringList m_errors;
    QStringList m_successes;
    // Stands still at the time set in init(), which lets tests compare "now" exactly.
    ManualClock m_clock;

    const QString listPath = CalendarServe::getUserCalendarPath;
    const QString savePath = CalendarServe::saveCustomCalendarPath;

    // Body of the newest request to a path, found by walking backwards through the log. Only the
    // path is compared, so a query does not matter. With no such request, or no requests at all,
    // the result is an empty object.
    QJsonObject lastBody(const QString &path) const {
        for (qsizetype i = m_fake->requests().size() - 1; i >= 0; --i) {
            if (m_fake->requests().at(i).url.path() == path)
                return QJsonDocument::fromJson(m_fake->requests().at(i).body).object();
        }
        return {};
    }

private slots:
    // Runs once. The token service needs opened storage, so a failed init() must stop here; Qt
    // Test then skips the test functions.
    void initTestCase() {
        m_database = m_dir.filePath(u"prefs.sqlite"_s);
        QVERIFY(QCoro::waitFor(Storage::instance().init(m_database)));
        connect(&m_events, &AppEvents::errorToastRequested, this,
                [this](const QString &t) { m_errors << t; });
        // The signal's second argument, an int, is dropped; only the text is recorded.
        connect(&m_events, &AppEvents::successToastRequested, this,
                [this](const QString &t, int) { m_successes << t; });
    }
    // Gives each test the same starting point, whatever the one before it left in storage, in the
    // toast lists or on the clock.
    void init() {
        m_backend = std::make_unique<FakeBackend>();
        m_fake = &m_backend->transport();
        // A known token, so a test can tell whether a reply replaced it ("renewed", "t3") or left
        // it alone ("session").
        QCoro::waitFor(TokenService::setData(u"session"_s));
        m_errors.clear();
        m_successes.clear();
        m_clock.setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
        Clock::install(&m_clock);
    }
    // Takes the manual clock out again, so no code run between tests reads it, and destroys the
    // backend before the next init() builds another.
    void cleanup() {
        Clock::install(nullptr);
        m_backend.reset();
    }
    // The database is closed before its keyring entry is removed, so the entry is not taken from
    // under an open store.
    void cleanupTestCase() {
        Storage::instance().close();
        StorageTestSupport::forgetKeyringEntry(m_database);
    }

    // Each failing row starts from a reply that decodes and changes one thing, so a refusal can
    // only come from that change. The objects are copied before a key is removed or replaced,
    // which keeps the originals whole for later rows.
    void replyDecoding_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("decodes");
        const QJsonObject list = listData({entry(1, 2, 0)});
        const QJsonObject custom = schedule(10, 20);
        const QJsonArray week{hours(1, {9, 0}, {17, 0}, true)};
        QTest::newRow("list") << u"list"_s << envelope(list) << true;
        QTest::newRow("list, empty") << u"list"_s << envelope(listData({})) << true;
        // For a list, exdata has to be null: an object is refused, and so is a text in the next
        // row.
        QTest::newRow("list, exdata set") << u"list"_s << envelope(list, QJsonObject{{u"a"_s, 1}}) << false;
        QTest::newRow("list, exdata text") << u"list"_s << envelope(list, u""_s) << false;
        // The two decoders differ here: a list needs a text token, while a single custom schedule
        // also decodes with null, as its own row shows.
        QTest::newRow("list, token null")
            << u"list"_s << envelope(list, QJsonValue::Null, QJsonValue::Null) << false;
        QJsonObject noChat = entry(1, 2, 0);
        noChat.remove(u"chat_id"_s);
        QTest::newRow("list, entry without chat_id") << u"list"_s << envelope(listData({noChat})) << false;
        QJsonObject textPid = entry(1, 2, 0);
        // Numbers sent as text are not converted; the type has to match.
        textPid[u"goods_type_pid"_s] = u"1"_s;
        QTest::newRow("list, pid as text") << u"list"_s << envelope(listData({textPid})) << false;
        QJsonObject noRecurrence = list;
        noRecurrence.remove(u"recurrence_info"_s);
        QTest::newRow("list, no recurrence") << u"list"_s << envelope(noRecurrence) << false;
        QTest::newRow("custom") << u"custom"_s << envelope(custom) << true;
        QTest::newRow("custom, token null")
            << u"custom"_s << envelope(custom, QJsonValue::Null, QJsonValue::Null) << true;
        QJsonObject noTitle = custom;
        noTitle.remove(u"title"_s);
        QTest::newRow("custom, no title") << u"custom"_s << envelope(noTitle) << false;
        QTest::newRow("hours") << u"hours"_s << envelope(week) << true;
        // Incoming business hours carry the mode as a boolean, and the number 1 is refused. The
        // outgoing model does the reverse and writes a number, see businessHoursGoOutAsNumbers().
        QJsonObject numericMode = hours(1, {9, 0}, {17, 0}, true);
        numericMode[u"is_in_business"_s] = 1;
        QTest::newRow("hours, mode as number") << u"hours"_s << envelope(QJsonArray{numericMode}) << false;
    }
    // The model column picks the decoder. Any name other than "list" or "custom" ends in the
    // business-hours branch, so a mistyped name in a row would test the wrong model without a
    // warning.
    void replyDecoding() {
        QFETCH(QString, model);
        QFETCH(QJsonObject, reply);
        QFETCH(bool, decodes);
        QString error;
        bool decoded = false;
        if (model == u"list"_s)
            decoded = UserCalendarListModel::fromJson(reply, &error).has_value();
        else if (model == u"custom"_s)
            decoded = SingleCustomCalendarModel::fromJson(reply, &error).has_value();
        else
            decoded = EditRecurrenceModel::fromJson(reply, &error).has_value();
        QVERIFY2(decoded == decodes, qPrintable(error));
        // A refusal has to explain itself as well: the error text must be filled whenever decoding
        // fails.
        if (!decodes)
            QVERIFY(!error.isEmpty());
    }

    // QJsonValue compares type as well as value, so QJsonValue(0) would not match false. The four
    // initialisers are begin, end, weekday and mode, in that order.
    void businessHoursGoOutAsNumbers() {
        const QJsonObject day = AddRecurrenceModel{100, 200, 3, 0}.toJson();
        QCOMPARE(day.value(u"is_in_business"_s), QJsonValue(0));
        QCOMPARE(day.value(u"day_of_week"_s), QJsonValue(3));
        QCOMPARE(day.value(u"begin_time"_s), QJsonValue(100));
    }

    // Three entries of one user give one resource and three appointments; resources keep the
    // order in which their users first appear, with the first entry's values.
    void oneResourcePerUser() {
        // Users appear in the order 20001, 20002, 20001, 20001. The third entry brings a new name
        // and the pids vary, so a resource built from any entry but the user's first would show
        // it.
        m_fake->replyEnvelope(listPath, 0,
                              listData({entry(1, 20001, 1), entry(2, 20002, 2, u"视频跟拍"_s, u"周一鸣"_s),
                                        entry(3, 20001, 2, u"写真拍摄"_s, u"改名了"_s), entry(4, 20001, 0)}),
                              u"成功"_s, u"renewed"_s);
        CalendarPageState state(std::make_shared<AppCalendarBackend>(m_events), m_events, seller);
        QSignalSpy published(&state, &CalendarPageState::dataSourceChanged);
        QCoro::waitFor(state.getUserCalendarList());
        // Appointments and resources are published together, with one signal for the whole load.
        QCOMPARE(published.size(), 1);
        QCOMPARE(state.appointments().size(), 4);
        QCOMPARE(state.resources().size(), 2);
        QCOMPARE(state.resources()[0].id, 20001);
        QCOMPARE(state.resources()[0].displayName, u"陈小雨"_s);
        // Red belongs to pid 1 of the first entry; the later pids 2 and 0 of the same user do not
        // recolour the resource.
        QCOMPARE(state.resources()[0].color, QColor(0xFF, 0x33, 0x33));
        QCOMPARE(state.resources()[0].avatarUrl, QUrl(u"https://127.0.0.1/a/20001.png"_s));
        QCOMPARE(state.resources()[1].id, 20002);
        for (const CalendarAppointment &appointment : state.appointments())
            QCOMPARE(appointment.resourceIds.size(), 1);
        // The third appointment points to the resource made by the first entry, although its own
        // name differs.
        QCOMPARE(state.appointments()[2].resourceIds.first(), 20001);
        QCOMPARE(state.appointments()[2].id, 3);
        QCOMPARE(state.appointments()[2].notes, u"写真拍摄"_s);
        QCOMPARE(state.appointments()[2].start, QDateTime::fromSecsSinceEpoch(1'746'061'200 + 3 * 3600));
        // The token in a successful reply replaces the stored "session".
        QCOMPARE(QCoro::waitFor(TokenService::getData()), u"renewed"_s);
        QCOMPARE(m_fake->requests().first().url.query(), u"user_id=10001"_s);
    }

    // Pid 0 is the one row where the two colours differ: the appointment is green and its resource
    // amber. Pids 1 and 2 have a colour of their own, while 3 and -1 both end in amber.
    void appointmentAndResourceColours_data() {
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<QColor>("appointment");
        QTest::addColumn<QColor>("resource");
        const QColor amber(0xFF, 0xC1, 0x07);
        QTest::newRow("0: green appointment, amber resource")
            << qint64(0) << QColor(0xA9, 0xD1, 0xBD) << amber;
        QTest::newRow("1") << qint64(1) << QColor(0xFF, 0x33, 0x33) << QColor(0xFF, 0x33, 0x33);
        QTest::newRow("2") << qint64(2) << QColor(0xAD, 0xD8, 0xE6) << QColor(0xAD, 0xD8, 0xE6);
        QTest::newRow("3") << qint64(3) << amber << amber;
        QTest::newRow("-1") << qint64(-1) << amber << amber;
    }
    // With a single entry, the resource takes its colour from the same pid as the appointment, so
    // both mappings are checked by one load.
    void appointmentAndResourceColours() {
        QFETCH(qint64, pid);
        QFETCH(QColor, appointment);
        QFETCH(QColor, resource);
        m_fake->replyEnvelope(listPath, 0, listData({entry(1, 20001, pid)}), {}, u"t"_s);
        CalendarPageState state(std::make_shared<AppCalendarBackend>(m_events), m_events, seller);
        QCoro::waitFor(state.getUserCalendarList());
        QCOMPARE(state.appointments().first().color, appointment);
        QCOMPARE(state.resources().first().color, resource);
    }

    // Editing hangs on the type name matching "自定义日程" exactly. A trailing blank or only the first
    // part of the name makes the entry read-only.
    void onlyCustomSchedulesAreEditable_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("editable");
        QTest::newRow("custom") << u"自定义日程"_s << true;
        QTest::newRow("order") << u"写真拍摄"_s << false;
        QTest::newRow("trailing blank") << u"自定义日程 "_s << false;
        QTest::newRow("part of it") << u"自定义"_s << false;
        QTest::newRow("empty") << u""_s << false;
    }
    // Everything but the type stays the same in all rows, including the seller as the user and pid
    // -1, so neither of those alone makes an entry editable.
    void onlyCustomSchedulesAreEditable() {
        QFETCH(QString, type);
        QFETCH(bool, editable);
        m_fake->replyEnvelope(listPath, 0, listData({entry(41, seller, -1, type, u"林间影像工作室"_s)}), {},
                              u"t"_s);
        CalendarPageState state(std::make_shared<AppCalendarBackend>(m_events), m_events, seller);
        QCoro::waitFor(state.getUserCalendarList());
        const CalendarPageState::Details details = state.detailsFor(state.appointments().first());
        QCOMPARE(details.editable, editable);
        // The id needed for editing or deleting is the entry's target_id.
        QCOMPARE(details.calendarId, 41);
        QCOMPARE(details.resourceName, u"林间影像工作室"_s);
        const QDateTime start = QDateTime::fromSecsSinceEpoch(1'746'061'200 + 41 * 3600);
        // The text lines are compared in order: type, start, end, address. For id 41 the start is
        // 1746061200 + 147600 = 1746208800, and the end is two hours later, shown in local time.
        QCOMPARE(details.lines,
                 (QStringList{u"类型："_s + type, u"开始时间："_s + start.toString(u"yyyy年MM月dd日 HH:mm"_s),
                              u"结束时间："_s + start.addSecs(7200).toString(u"yyyy年MM月dd日 HH:mm"_s),
                              u"地址：西湖断桥"_s}));
    }

    // A failed load (refused, no reply, a reply that does not decode) leaves the calendar as it
    // was and says nothing.
    void failedLoadKeepsTheCalendar_data() {
        QTest::addColumn<FakeBackendTransport::Script>("second");
        FakeBackendTransport::Script refused;
        // This 500 is the code inside the envelope; the last row sets the HTTP status instead.
        // Both have to end the same way.
        refused.body = FakeBackendTransport::envelope(500, QJsonValue::Null, u"服务繁忙"_s, u"t"_s);
        FakeBackendTransport::Script dropped;
        dropped.failure = TransportFailure::ConnectTimeout;
        FakeBackendTransport::Script exdata;
        // Built with the local envelope() because that one takes exdata as an argument.
        exdata.body = json(envelope(listData({}), u"x"_s));
        FakeBackendTransport::Script status;
        status.status = 502;
        QTest::newRow("refused") << refused;
        QTest::newRow("no reply") << dropped;
        QTest::newRow("exdata not null") << exdata;
        QTest::newRow("status 502") << status;
    }
    // Replies for one path are used in the order they were queued: the first load succeeds and
    // fills the calendar, the second gets the row's failure.
    void failedLoadKeepsTheCalendar() {
        QFETCH(FakeBackendTransport::Script, second);
        m_fake->replyEnvelope(listPath, 0, listData({entry(1, 20001, 0), entry(2, 20002, 1)}), {}, u"t"_s);
        m_fake->script(listPath, second);
        CalendarPageState state(std::make_shared<AppCalendarBackend>(m_events), m_events, seller);
        QCoro::waitFor(state.getUserCalendarList());
        // Created after the first load, so it counts only what the failed one publishes, which
        // must be nothing.
        QSignalSpy published(&state, &CalendarPageState::dataSourceChanged);
        QCoro::waitFor(state.getUserCalendarList());
        QCOMPARE(m_fake->requestCount(listPath), 2);
        QCOMPARE(published.size(), 0);
        QCOMPARE(state.appointments().size(), 2);
        QCOMPARE(state.resources().size(), 2);
        QCOMPARE(m_errors, QStringList());
        // The loading flag has to fall after a failure too, or the page would stay busy.
        QVERIFY(!state.loading());
    }

    // A successful reply with no entries does clear the calendar, unlike a failed load. The first
    // load puts one entry there so that there is something to clear.
    void emptyListShowsNothing() {
        m_fake->replyEnvelope(listPath, 0, listData({entry(1, 20001, 0)}), {}, u"t"_s);
        m_fake->replyEnvelope(listPath, 0, listData({}), {}, u"t"_s);
        CalendarPageState state(std::make_shared<AppCalendarBackend>(m_events), m_events, seller);
        QCoro::waitFor(state.getUserCalendarList());
        QCoro::waitFor(state.getUserCalendarList());
        QVERIFY(state.appointments().isEmpty());
        QVERIFY(state.resources().isEmpty());
    }

    // A slow answer to an older load never replaces a newer one.
    void staleLoadIsDropped() {
        // The first request is held until release(); its answer has one entry and the newer one
        // has two, so the count at the end tells which was kept.
        m_fake->hang(listPath, FakeBackendTransport::envelope(0, listData({entry(1, 20001, 0)}), {}, u"t"_s));
        m_fake->replyEnvelope(listPath, 0, listData({entry(2, 20002, 0), entry(3, 20002, 0)}), {}, u"t"_s);
        CalendarPageState state(std::make_shared<AppCalendarBackend>(m_events), m_events, seller);
        QCoro::Task<> first = state.getUserCalendarList();
        // QCoro tasks start running when they are called, so the flag is already set before
        // anything is awaited.
        QVERIFY(state.loading());
        // Waits until the first request is really held. Starting the second load sooner could let
        // it take the hanging reply and swap the two roles.
        QTRY_COMPARE(m_fake->waiting(), 1);
        QCoro::Task<> second = state.getUserCalendarList();
        // Lets the old answer go only once the newer load has begun, which makes it stale. Both
        // tasks are then awaited, so neither is still running when the result is checked.
        m_fake->release();
        QCoro::waitFor(first);
        QCoro::waitFor(second);
        QCOMPARE(m_fake->requestCount(listPath), 2);
        QCOMPARE(state.appointments().size(), 2);
        QVERIFY(!state.loading());
    }

    // A refresh does two things: it asks the view to show the current moment, here 15 December
    // 2026 at 10:30, and loads the list once. The exact comparison works because the manual clock
    // does not move.
    void refreshGoesBackToNowAndReloads() {
        m_fake->replyEnvelope(listPath, 0, listData({}), {}, u"t"_s);
        CalendarPageState state(std::make_shared<AppCalendarBackend>(m_events), m_events, seller);
        QSignalSpy jumps(&state, &CalendarPageState::displayDateRequested);
        QCoro::waitFor(state.refresh());
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(jumps.first().first().toDateTime(), m_clock.now());
        QCOMPARE(m_fake->requestCount(listPath), 1);
    }

    // Deleting goes through the save path, with a body of just the id and is_delete set to 1. The
    // two replies carry different tokens to make their order visible.
    void deleteSchedule() {
        m_fake->replyEnvelope(savePath, 0, QJsonValue::Null, u"成功"_s, u"t2"_s);
        m_fake->replyEnvelope(listPath, 0, listData({}), {}, u"t3"_s);
        CalendarPageState state(std::make_shared<AppCalendarBackend>(m_events), m_events, seller);
        QVERIFY(QCoro::waitFor(state.deleteSchedule(9001)));
        QCOMPARE(lastBody(savePath), (QJsonObject{{u"id"_s, 9001}, {u"is_delete"_s, 1}}));
        QCOMPARE(m_successes, QStringList{u"删除自定义日程成功"_s});
        QCOMPARE(m_fake->requestCount(listPath), 1);
        // The list reply came after the save reply, and the reload had finished by the time
        // deleteSchedule() returned; otherwise "t2" would still be stored.
        QCOMPARE(QCoro::waitFor(TokenService::getData()), u"t3"_s);
    }

    // When the backend answers with a refusal, its own message is shown. When no answer comes
    // there is no message to show, so a general network text takes its place.
    void failedDeleteShowsTheMessage_data() {
        QTest::addColumn<FakeBackendTransport::Script>("reply");
        QTest::addColumn<QString>("toast");
        FakeBackendTransport::Script refused;
        refused.body =
            FakeBackendTransport::envelope(40300, QJsonValue::Null, u"只能修改自己的日程"_s, u"t"_s);
        FakeBackendTransport::Script dropped;
        dropped.failure = TransportFailure::Refused;
        QTest::newRow("refused") << refused << u"只能修改自己的日程"_s;
        QTest::newRow("no reply") << dropped << u"网络异常，请稍后重试"_s;
    }
    void failedDeleteShowsTheMessage() {
        QFETCH(FakeBackendTransport::Script, reply);
        QFETCH(QString, toast);
        m_fake->script(savePath, reply);
        CalendarPageState state(std::make_shared<AppCalendarBackend>(m_events), m_events, seller);
        QVERIFY(!QCoro::waitFor(state.deleteSchedule(9001)));
        QCOMPARE(m_errors, QStringList{toast});
        QCOMPARE(m_successes, QStringList());
        // A failed delete does not reload the list, as nothing has changed.
        QCOMPARE(m_fake->requestCount(listPath), 0);
    }

    void afterASaveTheListReloads_data() {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("notice");
        QTest::newRow("new") << false << u"添加自定义日程成功"_s;
        QTest::newRow("existing") << true << u"编辑自定义日程成功"_s;
    }
    // scheduleSaved() is told about a save that has already happened, so only a list reply is
    // queued. The flag picks the notice; both cases reload, and the reload is complete when the
    // task ends.
    void afterASaveTheListReloads() {
        QFETCH(bool, editing);
        QFETCH(QString, notice);
        m_fake->replyEnvelope(listPath, 0, listData({entry(1, 20001, 0)}), {}, u"t"_s);
        CalendarPageState state(std::make_shared<AppCalendarBackend>(m_events), m_events, seller);
        QCoro::waitFor(state.scheduleSaved(editing));
        QCOMPARE(m_successes, QStringList{notice});
        QCOMPARE(state.appointments().size(), 1);
    }

    // An existing schedule is loaded before the business hours; a null token still decodes and
    // leaves the session as it was.
    void editorLoadsTheScheduleThenTheHours() {
        // 14:00 local time; the 5400 seconds added below make the schedule end at 15:30.
        const qint64 begin = QDateTime(QDate(2026, 12, 20), QTime(14, 0)).toSecsSinceEpoch();
        // Sent as raw bytes from the local envelope() so that the token can be null.
        m_fake->reply(CalendarServe::getCustomCalendarPath, 200,
                      json(envelope(schedule(begin, begin + 5400), QJsonValue::Null, QJsonValue::Null)));
        // Weekday 2 is missing on purpose and must keep its default hours. Weekday 3 comes twice,
        // and the closing entry has a weekday outside 1 to 7.
        const QJsonArray week{hours(1, {8, 30}, {18, 0}, true), hours(3, {10, 0}, {16, 0}, true),
                              hours(3, {11, 15}, {15, 45}, true), hours(9, {1, 0}, {2, 0}, false)};
        // Holding the hours back gives the test a moment in which the schedule is loaded and the
        // hours are not.
        m_fake->hang(CalendarServe::getEditRecurrencePath,
                     FakeBackendTransport::envelope(0, week, {}, u"t"_s));
        AddScheduleState state(std::make_shared<AppCalendarBackend>(m_events), m_events, 77, seller);
        // Returns although the hours request is still unanswered, so the hours are not part of
        // what this task waits for. Checks on them have to use QTRY_COMPARE.
        QCoro::waitFor(state.initState());
        QTRY_COMPARE(m_fake->waiting(), 1);
        QCOMPARE(m_fake->requests().first().url.path(), CalendarServe::getCustomCalendarPath);
        QCOMPARE(m_fake->requests().first().url.query(), u"calendar_id=77"_s);
        QCOMPARE(state.title(), u"器材保养"_s);
        QCOMPARE(state.startTime(), QDateTime::fromSecsSinceEpoch(begin));
        QCOMPARE(state.endTime(), QDateTime::fromSecsSinceEpoch(begin + 5400));
        QCOMPARE(state.locationId(), 5);
        QCOMPARE(state.location(), u"棚"_s);
        // Has to stand before release(): the hours reply carries a token of its own, "t", and
        // would blur whether the null token left the session alone.
        QCOMPARE(QCoro::waitFor(TokenService::getData()), u"session"_s);
        QCOMPARE(state.dayHours(1).start, QTime(9, 0)); // the defaults until the hours arrive
        m_fake->release();
        // The later Wednesday wins; the weekday 9 only sets the mode, which the last entry decides.
        QTRY_COMPARE(state.dayHours(3).start, QTime(11, 15));
        QCOMPARE(state.dayHours(3).end, QTime(15, 45));
        QCOMPARE(state.dayHours(1).start, QTime(8, 30));
        // No record for weekday 2 came, so it still has the default 9:00 to 17:00.
        QCOMPARE(state.dayHours(2).start, QTime(9, 0));
        QCOMPARE(state.dayHours(2).end, QTime(17, 0));
        // The first three entries say true and the last says false; the last one counts.
        QVERIFY(!state.isInBusiness());
    }

    // Unlike the list, the editor reports a failed load, with the backend's own message. The title
    // stays empty, and start and end both stay at the current time.
    void editorLoadFailureKeepsTheDefaults() {
        m_fake->replyEnvelope(CalendarServe::getCustomCalendarPath, 40400, QJsonValue::Null, u"日程不存在"_s,
                              u"t"_s);
        // Queued so that a request for the hours also has an answer; with no records in it, no
        // weekday is changed.
        m_fake->replyEnvelope(CalendarServe::getEditRecurrencePath, 0, QJsonArray{}, {}, u"t"_s);
        AddScheduleState state(std::make_shared<AppCalendarBackend>(m_events), m_events, 5, seller);
        QCoro::waitFor(state.initState());
        QCOMPARE(m_errors, QStringList{u"日程不存在"_s});
        QCOMPARE(state.title(), QString());
        QCOMPARE(state.startTime(), m_clock.now());
        QCOMPARE(state.endTime(), m_clock.now());
    }

    // A new schedule does not ask for one.
    void newScheduleLoadsOnlyTheHours() {
        m_fake->replyEnvelope(CalendarServe::getEditRecurrencePath, 0, QJsonArray{}, {}, u"t"_s);
        // Id 0 stands for a schedule that does not exist yet, which is what makes initState() skip
        // the first request.
        AddScheduleState state(std::make_shared<AppCalendarBackend>(m_events), m_events, 0, seller);
        QCoro::waitFor(state.initState());
        // Polls, because initState() may return before the hours request is counted. The checks
        // after it rely on that request being in the log.
        QTRY_COMPARE(m_fake->requestCount(CalendarServe::getEditRecurrencePath), 1);
        QCOMPARE(m_fake->requestCount(CalendarServe::getCustomCalendarPath), 0);
        QCOMPARE(m_fake->requests().first().url.query(), u"user_id=10001"_s);
    }

    // Hours and minutes are both padded to two digits on a 24-hour clock: 9:05 gives "09:05" and
    // midnight gives "00:00".
    void formatPDTime_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("9:05") << QTime(9, 5) << u"09:05"_s;
        QTest::newRow("midnight") << QTime(0, 0) << u"00:00"_s;
        QTest::newRow("23:59") << QTime(23, 59) << u"23:59"_s;
    }
    // Called on the class itself, so no state, backend or clock takes part.
    void formatPDTime() {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(AddScheduleState::formatPDTime(time), text);
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included below, after the
// class, for its signals and slots code to be built.
TW_TEST_GUILESS_MAIN(CalendarTest)
#include "tst_calendar.moc"
