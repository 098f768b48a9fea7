// The calendar against a real sandbox: entries derived from the demo orders and the seller's own
// schedules, the round trip of a custom schedule (create, list, change, delete), the business
// hours, and that nobody changes another user's calendar.
#include "tst_orders_client.h"

#include "provider/calendar/addScheduleState.h"
#include "provider/calendar/calendarBackend.h"
#include "provider/calendar/calendarPageState.h"
#include "provider/common/appEvents.h"
#include "services/calendar/calendarServe.h"
#include "services/calendar/deleteScheduleServe.h"

#include "testEnvironment.h"

#include <QSet>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace OrdersTestClient;

namespace {
constexpr qint64 demoSchedule = 9001; // the demo seller's "器材保养与电池充电"

const UserCalendarData *findEntry(const QList<UserCalendarData> &entries, const QString &subject) {
    for (const UserCalendarData &entry : entries)
        if (entry.subject == subject)
            return &entry;
    return nullptr;
}
// The answer points into the list, so the list must outlive it.
const UserCalendarData *findEntry(QList<UserCalendarData> &&, const QString &) = delete;
} // namespace

class CalendarIntegrationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;
    AppEvents m_events;
    QStringList m_errors;

    QList<UserCalendarData> load(qint64 userId) {
        CalendarPageState state(std::make_shared<AppCalendarBackend>(m_events), m_events, userId);
        QCoro::waitFor(state.getUserCalendarList());
        return state.entries();
    }

private slots:
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY2(OrdersTestClient::connect(*m_sandbox), qPrintable(m_sandbox->standardError()));
        QObject::connect(&m_events, &AppEvents::errorToastRequested, this,
                         [this](const QString &text) { m_errors << text; });
    }
    void init() {
        m_errors.clear();
        signIn(*m_sandbox, demoSeller);
    }

    void calendarOfTheDemoSeller() {
        CalendarPageState state(std::make_shared<AppCalendarBackend>(m_events), m_events, demoSeller);
        QCoro::waitFor(state.getUserCalendarList());
        const QList<UserCalendarData> &entries = state.entries();
        QVERIFY(entries.size() > 20);
        // A shoot of an order: the buyer on the other side, the order's type and place.
        const auto order = std::find_if(entries.begin(), entries.end(),
                                        [](const UserCalendarData &e) { return e.targetId == 1001; });
        QVERIFY(order != entries.end());
        QCOMPARE(order->oppositeUid, demoBuyer);
        QCOMPARE(order->oppositeName, u"陈小雨"_s);
        QCOMPARE(order->chatId, u"@MLRD#1001"_s);
        QVERIFY(!order->isCustomSchedule());
        QVERIFY(order->endTime > order->beginTime);
        QVERIFY(QUrl(order->oppositeAvatarUrl).isValid());
        // Ended orders are no longer on the calendar.
        QVERIFY(std::none_of(entries.begin(), entries.end(),
                             [](const UserCalendarData &e) { return e.targetId == 1029; }));
        const UserCalendarData *own = findEntry(entries, u"器材保养与电池充电"_s);
        QVERIFY(own);
        QVERIFY(own->isCustomSchedule());
        QCOMPARE(own->targetId, demoSchedule);
        QCOMPARE(own->oppositeUid, demoSeller);
        // One resource per person, the seller among them for the own schedules.
        QSet<qint64> people;
        for (const UserCalendarData &entry : entries)
            people.insert(entry.oppositeUid);
        QCOMPARE(state.resources().size(), people.size());
        QCOMPARE(state.appointments().size(), entries.size());
    }

    void customScheduleRoundTrip() {
        // Create through the editor, on a day of its own.
        AddScheduleState create(std::make_shared<AppCalendarBackend>(m_events), m_events, 0, demoSeller);
        create.setTitle(u"集成测试日程"_s);
        create.setStartDate(QDate(2026, 3, 2));
        create.setStartTimeOfDay(QTime(15, 0));
        create.setEndTimeOfDay(QTime(16, 30));
        QVERIFY2(QCoro::waitFor(create.postCustomCalendar()), qPrintable(m_errors.join(u'\n')));
        const QList<UserCalendarData> afterCreate = load(demoSeller);
        const UserCalendarData *created = findEntry(afterCreate, u"集成测试日程"_s);
        QVERIFY(created);
        QVERIFY(created->isCustomSchedule());
        const qint64 id = created->targetId;
        QCOMPARE(created->beginTime, QDateTime(QDate(2026, 3, 2), QTime(15, 0)).toSecsSinceEpoch());
        QCOMPARE(created->endTime, QDateTime(QDate(2026, 3, 2), QTime(16, 30)).toSecsSinceEpoch());

        // Change it: the editor loads it, a new start day moves the end along.
        AddScheduleState edit(std::make_shared<AppCalendarBackend>(m_events), m_events, id, demoSeller);
        QCoro::waitFor(edit.getCustomCalendar());
        QCOMPARE(edit.title(), u"集成测试日程"_s);
        edit.setTitle(u"集成测试日程（改）"_s);
        edit.setStartDate(QDate(2026, 3, 4));
        QVERIFY(QCoro::waitFor(edit.postCustomCalendar()));
        const QList<UserCalendarData> afterEdit = load(demoSeller);
        QVERIFY(!findEntry(afterEdit, u"集成测试日程"_s));
        const UserCalendarData *changed = findEntry(afterEdit, u"集成测试日程（改）"_s);
        QVERIFY(changed);
        QCOMPARE(changed->targetId, id);
        QCOMPARE(changed->beginTime, QDateTime(QDate(2026, 3, 4), QTime(15, 0)).toSecsSinceEpoch());
        QCOMPARE(changed->endTime, QDateTime(QDate(2026, 3, 4), QTime(16, 30)).toSecsSinceEpoch());

        // Delete it.
        CalendarPageState page(std::make_shared<AppCalendarBackend>(m_events), m_events, demoSeller);
        QVERIFY(QCoro::waitFor(page.deleteSchedule(id)));
        QVERIFY(!findEntry(page.entries(), u"集成测试日程（改）"_s));
        const QList<UserCalendarData> afterDelete = load(demoSeller);
        QVERIFY(!findEntry(afterDelete, u"集成测试日程（改）"_s));
        QCOMPARE(m_errors, QStringList());
    }

    // Another seller neither reads, changes nor deletes the demo seller's schedule.
    void onlyTheOwnerChangesASchedule() {
        signIn(*m_sandbox, otherSeller);
        CalendarServe serve(m_events);
        QVERIFY(!QCoro::waitFor(serve.getCustomCalendar(demoSchedule)));
        SaveCustomCalendarRequest request{otherSeller, otherSeller, 0, 100, 200, u"抢占"_s, demoSchedule};
        QVERIFY(!QCoro::waitFor(serve.saveCustomCalendar(request)));
        QVERIFY(!QCoro::waitFor(DeleteScheduleServe(m_events).call(demoSchedule)));
        QVERIFY(!QCoro::waitFor(CalendarServe::getUserCalendar(demoSeller)));
        QCOMPARE(m_errors.size(), 3);
        for (const QString &error : std::as_const(m_errors))
            QVERIFY2(!error.isEmpty() && error != u"网络异常，请稍后重试"_s, qPrintable(error));
        QVERIFY(QCoro::waitFor(CalendarServe::getUserCalendar(otherSeller)));

        signIn(*m_sandbox, demoSeller);
        const QList<UserCalendarData> entries = load(demoSeller);
        const UserCalendarData *kept = findEntry(entries, u"器材保养与电池充电"_s);
        QVERIFY(kept);
        QCOMPARE(kept->targetId, demoSchedule);
    }

    // Business hours are stored per user: saved with one batch change and one single day, read
    // back by the editor.
    void businessHoursRoundTrip() {
        AddScheduleState editor(std::make_shared<AppCalendarBackend>(m_events), m_events, 0, demoSeller);
        QCoro::waitFor(editor.getCustomRecurrence());
        QCOMPARE(editor.dayHours(1).start,
                 QDateTime(QDate(2024, 1, 1), QTime(9, 0), QTimeZone("Asia/Shanghai")).toLocalTime().time());
        editor.setBatchStart(QTime(10, 0));
        editor.setBatchEnd(QTime(19, 0));
        editor.setDayStart(3, QTime(12, 0));
        editor.setIsInBusiness(false);
        QVERIFY(QCoro::waitFor(editor.postCustomRecurrence()));
        QCOMPARE(editor.recurrence().size(), 7);

        AddScheduleState reader(std::make_shared<AppCalendarBackend>(m_events), m_events, 0, demoSeller);
        QCoro::waitFor(reader.getCustomRecurrence());
        QVERIFY(!reader.isInBusiness());
        for (int day = 1; day <= 7; ++day) {
            QCOMPARE(reader.dayHours(day).start, day == 3 ? QTime(12, 0) : QTime(10, 0));
            QCOMPARE(reader.dayHours(day).end, QTime(19, 0));
        }
        // Another user's hours are untouched and their own.
        signIn(*m_sandbox, otherSeller);
        AddScheduleState other(std::make_shared<AppCalendarBackend>(m_events), m_events, 0, otherSeller);
        QCoro::waitFor(other.getCustomRecurrence());
        QCOMPARE(other.dayHours(1).start, QTime(9, 0));
        QVERIFY(other.isInBusiness());
        QCOMPARE(m_errors, QStringList());
    }
};

TW_TEST_GUILESS_MAIN(CalendarIntegrationTest)
#include "tst_calendar.moc"
