// Work started for an object never continues for it once it is gone: page states destroyed while
// their load waits on the fake backend, then the reply released (run under the sanitizers too).
#include "provider/calendar/addScheduleState.h"
#include "provider/calendar/calendarBackend.h"
#include "provider/common/appEvents.h"
#include "provider/content/contentEditBackend.h"
#include "provider/content/contentListBackend.h"
#include "provider/content/editContentPageState.h"
#include "provider/content/manageContentPageState.h"
#include "provider/order/appOrderListSource.h"
#include "provider/order/manageOrderPageState.h"
#include "services/calendar/calendarServe.h"
#include "services/constantData/constantUserId.h"
#include "services/content/getContentServe.h"
#include "services/getInfo/getOrderListServe.h"
#include "services/storage/storage.h"
#include "utils/taskUtils.h"

#include "fakeBackendTransport.h"
#include "testEnvironment.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A state and the load it starts, as its page starts it.
struct Loading {
    // Held as plain QObject so that one struct fits every page state; its virtual destructor
    // destroys the real type.
    std::unique_ptr<QObject> state;
    // Captures the raw pointer of the state above, so it may be called only while that state still
    // exists.
    std::function<QCoro::Task<>()> load;
};

} // namespace

// Gives each test row its own backend, events and order source, while the storage is opened once
// for the whole run. One test drives real page states through the fake backend, the other checks
// whileAlive on a bare QObject.
class OwnedTasksTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The order source below is built on this backend's client, so the backend has to outlive it.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<AppEvents> m_events;
    std::unique_ptr<AppOrderListSource> m_orders;

    // Builds the state that a data row names and pairs it with its load. No load runs until the
    // caller invokes the closure; a name other than the three tested here gives the schedule
    // state.
    Loading loading(const QString &which) {
        if (which == u"order list"_s) {
            auto *state = new ManageOrderPageState(*m_orders);
            return {std::unique_ptr<QObject>(state), [state] { return state->showStatusGroup({0}); }};
        }
        if (which == u"content list"_s) {
            auto *state =
                new ManageContentPageState(std::make_shared<BackendContentListBackend>(m_backend->client()));
            return {std::unique_ptr<QObject>(state), [state] { return state->showStatus({0}); }};
        }
        if (which == u"post to edit"_s) {
            // 7 is also the id in the planned post.
            auto *state =
                new EditContentPageState(7, std::make_shared<AppContentEditBackend>(*m_events), *m_events);
            return {std::unique_ptr<QObject>(state), [state] { return state->load(); }};
        }
        // 9 and 42 match the id and other_user_id of the planned schedule.
        auto *state = new AddScheduleState(std::make_shared<AppCalendarBackend>(*m_events), *m_events, 9, 42);
        return {std::unique_ptr<QObject>(state), [state] { return state->initState(); }};
    }

private slots:
    void initTestCase() {
        // Blocks until the asynchronous open has finished, so no test starts on a half-open
        // storage. The file goes into the temporary directory and disappears with it.
        QVERIFY(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))));
        ConstantUserId::setCurrentUserId(42);
    }
    void cleanupTestCase() { Storage::instance().close(); }

    // Qt Test runs this before every data row, so the request counts checked below start from
    // zero.
    void init() {
        m_backend = std::make_unique<FakeBackend>();
        m_events = std::make_unique<AppEvents>();
        m_orders = std::make_unique<AppOrderListSource>(m_backend->client());
    }
    void cleanup() {
        // Goes first because it was built from the backend's client. The states made by a test are
        // locals, already destroyed when its function returned, even after a failed check.
        m_orders.reset();
        m_backend.reset();
        m_events.reset();
    }

    void destroyedStateIgnoresItsLateReply_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reply");
        // An empty list is enough for the two list rows: they check only whether the load goes on.
        const QByteArray noRows = FakeBackendTransport::envelope(0, QJsonArray{});
        const QJsonObject post{{u"attach_picture"_s, QJsonArray{}},
                               {u"content"_s, u"晨雾"_s},
                               {u"cover_url"_s, u"https://b/c0.jpg"_s},
                               {u"id"_s, 7},
                               {u"photo_location_desc"_s, u"断桥"_s},
                               {u"photo_location_id"_s, 17},
                               {u"title"_s, u"西湖晨雾"_s},
                               {u"user_id"_s, 42},
                               {u"single_img_price"_s, 10},
                               {u"group_img_price"_s, 120},
                               {u"role_code"_s, 3}};
        const QJsonObject schedule{{u"id"_s, 9},
                                   {u"begin_time"_s, 1'800'000'000},
                                   {u"end_time"_s, 1'800'005'400},
                                   {u"location_id"_s, 5},
                                   {u"location"_s, u"棚"_s},
                                   {u"other_user_id"_s, 42},
                                   {u"title"_s, u"器材保养"_s}};
        QTest::newRow("order list") << u"order list"_s << QString::fromUtf16(GetOrderListServe::path)
                                    << noRows;
        QTest::newRow("content list")
            << u"content list"_s << QString::fromUtf16(GetContentServe::listPath) << noRows;
        QTest::newRow("post to edit")
            << u"post to edit"_s << u'/' + QString::fromUtf16(GetContentServe::forPostPath)
            << FakeBackendTransport::envelope(0, post);
        QTest::newRow("schedule") << u"schedule"_s << CalendarServe::getCustomCalendarPath
                                  << FakeBackendTransport::envelope(0, schedule, u"成功"_s, u"t"_s);
    }
    // Two states start the same load; one goes before the reply comes. Once the kept one has
    // gone on with the reply, the other's has been handled too: it must not have gone on.
    void destroyedStateIgnoresItsLateReply() {
        QFETCH(QString, which);
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        FakeBackendTransport &fake = m_backend->transport();
        // Has to come before the loads, so that both requests are held back instead of answered.
        fake.hang(path, reply);
        Loading gone = loading(which);
        Loading kept = loading(which);
        bool goneContinued = false;
        bool keptContinued = false;
        // The state is passed as the owner: the callback is to run after the load only if that
        // state still exists.
        runFor(gone.state.get(), gone.load(), [&goneContinued] { goneContinued = true; });
        runFor(kept.state.get(), kept.load(), [&keptContinued] { keptContinued = true; });
        // Both requests must be out and unanswered before one state goes; otherwise the check on
        // goneContinued would pass without testing anything.
        QCOMPARE(fake.requestCount(path), 2);
        QCOMPARE(fake.waiting(), 2);

        gone.state.reset();
        fake.release();
        // Spins the event loop until the flag is set or the macro's timeout fails the test, since
        // the continuation need not run inside release().
        QTRY_VERIFY(keptContinued);
        QCOMPARE(fake.waiting(), 0);
        QVERIFY(!goneContinued);
        // The reply was one the kept state takes in.
        if (auto *edited = qobject_cast<EditContentPageState *>(kept.state.get()))
            QCOMPARE(edited->title(), u"西湖晨雾"_s);
        // The cast gives null for the other states, so this runs only in the schedule row. The
        // list rows have no content to compare.
        if (auto *scheduled = qobject_cast<AddScheduleState *>(kept.state.get()))
            QCOMPARE(scheduled->title(), u"器材保养"_s);
    }

    void whileAliveGivesNothingOnceTheOwnerIsGone_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("owner kept") << false;
        QTest::newRow("owner destroyed") << true;
    }
    // Covers both forms of whileAlive: a task with a value ends as an optional, a void task as a
    // bool telling whether the owner was still there.
    void whileAliveGivesNothingOnceTheOwnerIsGone() {
        QFETCH(bool, destroy);
        FakeBackendTransport &fake = m_backend->transport();
        auto owner = std::make_unique<QObject>();
        // The captures of a coroutine lambda live in the lambda object, not in the coroutine
        // frame. It therefore stays a named local that outlives its task; calling a temporary
        // would leave the reference to fake dangling after the co_await.
        auto answer = [&fake]() -> QCoro::Task<int> {
            co_await qCoro(&fake, &FakeBackendTransport::released);
            co_return 5;
        };
        auto release = [&fake]() -> QCoro::Task<> { co_await qCoro(&fake, &FakeBackendTransport::released); };
        // QCoro tasks start at once, so both are already waiting for the signal when it is
        // emitted; a later start would miss it and hang.
        auto value = whileAlive(owner.get(), answer());
        auto done = whileAlive(owner.get(), release());
        if (destroy)
            owner.reset();
        fake.release();
        // Even without the owner the wrapped tasks finish rather than wait forever. Owner kept: 5
        // and true; owner destroyed: an empty optional and false.
        QCOMPARE(QCoro::waitFor(value), destroy ? std::optional<int>() : std::optional<int>(5));
        QCOMPARE(QCoro::waitFor(done), !destroy);
    }
};

TW_TEST_GUILESS_MAIN(OwnedTasksTest)
#include "tst_ownedTasks.moc"
