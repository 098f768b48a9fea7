/*
 * Drives the state behind a paged order list with a manual clock and a fake source that replays
 * planned pages and records each query. Scrolling near the end asks for the next page, while
 * refreshes and changed parameters start again at page 1. Both are held back by time guards, of
 * 500 ms and 1000 ms, and a second scroll is dropped while a load is running. The tests therefore
 * plan the replies first, advance the clock past a guard, trigger an action, and then compare
 * rows, page and queries.
 */
#include "provider/order/manageOrderPageState.h"
#include "provider/order/orderListSource.h"
#include "utils/clock.h"

#include "fakeOrderListSource.h"
#include "testEnvironment.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {

// Ids run on from firstId, so a test can tell which planned page a row came from: rows(30, 31)
// continues the list that rows(30) began.
QList<ManageOrderData> rows(int count, qint64 firstId = 1) {
    QList<ManageOrderData> list;
    for (int i = 0; i < count; ++i) {
        ManageOrderData order;
        order.id = firstId + i;
        order.theme = u"订单 %1"_s.arg(firstId + i);
        list.append(order);
    }
    return list;
}

} // namespace

class OrdersPageStateTest : public QObject {
    Q_OBJECT

    ManualClock m_clock;

private slots:
    // Qt Test calls init and cleanup around every test function and every data row. The same clock
    // serves them all and is not set back, so tests count on elapsed time, not on absolute values.
    // Uninstalling it keeps Clock from holding a pointer to a member of a destroyed test object.
    void init() { Clock::install(&m_clock); }
    void cleanup() { Clock::install(nullptr); }

    // The expected page is the one to ask for next. It starts at 1 and moves on after a reply with
    // rows: 30 then 12 ends at 3, while 30 then empty stays at 2.
    void pagingEndsOnShortOrEmptyPage_data() {
        QTest::addColumn<QList<int>>("pageSizes");
        QTest::addColumn<int>("expectedRows");
        QTest::addColumn<int>("expectedPage");
        QTest::addColumn<int>("requests");

        // A full page keeps hasMore; the empty page after it ends paging without touching rows.
        QTest::newRow("30 then empty") << QList<int>{30, 0} << 30 << 2 << 2;
        // A page below 30 rows ends paging by itself, so no extra request for an empty page
        // follows.
        QTest::newRow("30 then 12") << QList<int>{30, 12} << 42 << 3 << 2;
        QTest::newRow("30, 30 then empty") << QList<int>{30, 30, 0} << 60 << 3 << 3;
        QTest::newRow("short first page") << QList<int>{29} << 29 << 2 << 1;
        QTest::newRow("nothing at all") << QList<int>{0} << 0 << 1 << 1;
    }
    void pagingEndsOnShortOrEmptyPage() {
        QFETCH(QList<int>, pageSizes);
        QFETCH(int, expectedRows);
        QFETCH(int, expectedPage);
        QFETCH(int, requests);
        FakeOrderListSource source;
        qint64 nextId = 1;
        for (int size : pageSizes) {
            source.planned.append(rows(size, nextId));
            // Ids continue across pages, so the id of the last row equals the number of rows. The
            // check on the last order below depends on that and would notice a lost or repeated
            // page.
            nextId += size;
        }
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup({0}));
        QCOMPARE(state.hasMore(), pageSizes.first() == 30);
        // Keep scrolling to the end well past every guard; once paging ended nothing is sent.
        for (int i = 0; i < 5; ++i) {
            m_clock.advance(600);
            QCoro::waitFor(state.onScrolled(1000, 1000));
        }
        QCOMPARE(state.orders().size(), expectedRows);
        QCOMPARE(state.page(), expectedPage);
        QCOMPARE(state.hasMore(), false);
        // Five scrolls were made in each case, so equal counts show that those after the end of
        // paging sent nothing.
        QCOMPARE(source.queries.size(), requests);
        for (int i = 0; i < source.queries.size(); ++i)
            QCOMPARE(source.queries[i].page, i + 1);
        if (expectedRows > 0)
            QCOMPARE(state.orders().last().id, qint64(expectedRows));
        QVERIFY(state.idle());
    }

    void emptyNextPageLeavesRowsAndPageAlone() {
        FakeOrderListSource source;
        source.planned = {rows(30), QList<ManageOrderData>{}};
        ManageOrderPageState state(source);
        QSignalSpy appended(&state, &ManageOrderPageState::ordersAppended);
        QSignalSpy reset(&state, &ManageOrderPageState::ordersReset);
        QCoro::waitFor(state.showStatusGroup({0}));
        QVERIFY(state.hasMore());
        const QList<ManageOrderData> before = state.orders();
        m_clock.advance(501);
        // 501 ms and offset 991 are the smallest steps past the time guard and the 10 px limit.
        QCoro::waitFor(state.onScrolled(991, 1000));
        QCOMPARE(source.queries.size(), 2);
        QCOMPARE(state.orders(), before);
        QCOMPARE(state.page(), 2);
        QVERIFY(!state.hasMore());
        // The first page of a fresh state is announced as appended, not as a reset, and the empty
        // second page gives no signal at all.
        QCOMPARE(appended.count(), 1);
        QCOMPARE(reset.count(), 0);
    }

    void loadGuardDropsTriggersWithin500Ms() {
        FakeOrderListSource source;
        source.planned = {rows(30), rows(30, 31), rows(30, 61)};
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup({0}));
        QCOMPARE(source.queries.size(), 1);

        m_clock.advance(501);
        QCoro::waitFor(state.onScrolled(995, 1000));
        m_clock.advance(300); // a second trigger 300 ms later is dropped
        QCoro::waitFor(state.onScrolled(995, 1000));
        QCOMPARE(source.queries.size(), 2);
        m_clock.advance(200); // exactly 500 ms after the last accepted one: still dropped
        QCoro::waitFor(state.onScrolled(999, 1000));
        QCOMPARE(source.queries.size(), 2);
        // This makes 501 ms since the last accepted scroll but only 1 ms since the last dropped
        // one. Dropped triggers must therefore not restart the guard, or a user who keeps
        // scrolling would hold back the next page.
        m_clock.advance(1);
        QCoro::waitFor(state.onScrolled(999, 1000));
        QCOMPARE(source.queries.size(), 3);
        QCOMPARE(state.orders().size(), 90);
    }

    void oneRequestInFlightAtATime() {
        FakeOrderListSource source;
        source.planned = {rows(30), rows(30, 31)};
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup({0}));

        source.hold = true;
        m_clock.advance(600);
        // The task starts running at the call, so the query is already recorded and the state busy
        // before anything is awaited. Keeping the task lets the test finish it after the release.
        auto first = state.onScrolled(1000, 1000);
        QVERIFY(!state.idle());
        m_clock.advance(600); // past the guard, but one is still running: dropped, not queued
        // This wait returns although the source is still held, because a dropped scroll completes
        // without waiting for the running load.
        QCoro::waitFor(state.onScrolled(1000, 1000));
        QCOMPARE(source.queries.size(), 2);
        source.release();
        QCoro::waitFor(first);
        QVERIFY(state.idle());
        QCOMPARE(state.orders().size(), 60);
        QCOMPARE(source.queries.size(), 2);
    }

    // The time counts from the last accepted load, here the scroll, and must exceed 1000 ms.
    // Counted from the first load, the 800 ms case would already stand at 1400 ms and reload.
    void refreshGuard_data() {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("800 ms: ignored") << 800 << false;
        QTest::newRow("1000 ms: ignored") << 1000 << false;
        QTest::newRow("1200 ms: reloads page 1") << 1200 << true;
    }
    void refreshGuard() {
        QFETCH(int, afterMs);
        QFETCH(bool, reloads);
        FakeOrderListSource source;
        source.planned = {rows(30), rows(30, 31), rows(5, 500)};
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup({0}));
        m_clock.advance(600);
        QCoro::waitFor(state.onScrolled(1000, 1000));
        QCOMPARE(state.orders().size(), 60);

        QSignalSpy reset(&state, &ManageOrderPageState::ordersReset);
        m_clock.advance(afterMs);
        QCoro::waitFor(state.refreshPage());
        if (reloads) {
            // A reload replaces the list with one reset: the 60 rows give way to the 5 of the new
            // page 1. The page falls back from 3 and ends at 2, ready for a next page that the
            // short reply rules out.
            QCOMPARE(reset.count(), 1);
            QCOMPARE(source.queries.size(), 3);
            QCOMPARE(source.queries.last().page, 1);
            QCOMPARE(state.orders().size(), 5);
            QCOMPARE(state.orders().first().id, 500);
            QCOMPARE(state.page(), 2);
            QVERIFY(!state.hasMore());
        } else {
            QCOMPARE(reset.count(), 0);
            QCOMPARE(source.queries.size(), 2);
            QCOMPARE(state.orders().size(), 60);
            QCOMPARE(state.page(), 3);
        }
    }

    // A planned nullopt stands for a failed request. The page must not move on before rows arrive,
    // so the retry asks for page 2 again; otherwise rows 31 to 60 would be skipped.
    void failedLoadChangesNothingAndCanBeRetried() {
        FakeOrderListSource source;
        source.planned = {rows(30), std::nullopt, rows(30, 31)};
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup({0}));
        m_clock.advance(600);
        QCoro::waitFor(state.onScrolled(1000, 1000));
        QCOMPARE(state.orders().size(), 30);
        QCOMPARE(state.page(), 2);
        QVERIFY(state.hasMore());
        QVERIFY(state.idle());
        m_clock.advance(600);
        QCoro::waitFor(state.onScrolled(1000, 1000));
        QCOMPARE(source.queries.last().page, 2);
        QCOMPARE(state.orders().size(), 60);
    }

    void staleReplyAfterRefreshIsDropped() {
        FakeOrderListSource source;
        source.planned = {rows(30), rows(30, 31), rows(3, 900)};
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup({0}));

        source.hold = true;
        m_clock.advance(600);
        auto slow = state.onScrolled(1000, 1000); // page 2, held
        // 1200 ms clears the refresh guard. Unlike a second scroll, a refresh is let through while
        // a load is running, so two requests are now open.
        m_clock.advance(1200);
        auto refresh = state.refreshPage(); // page 1 again, also held
        QCOMPARE(source.queries.size(), 3);
        source.release(); // both answer now; page 2 of the old list must not land in the new one
        QCoro::waitFor(slow);
        QCoro::waitFor(refresh);
        // Three rows starting at 900 prove that the old page 2 was discarded; had it been
        // appended, there would be 33. It must not advance the page either, which is why 2 is
        // expected below.
        QCOMPARE(state.orders().size(), 3);
        QCOMPARE(state.orders().first().id, 900);
        QVERIFY(state.idle());
        QCOMPARE(state.page(), 2);
    }

    // Two conditions meet here. The offset must lie less than 10 px before the end, so 991 of 1000
    // triggers and 990 does not. The list must also scroll by more than 10 px; otherwise 10 of 10
    // would trigger, although every position in so short a list is near the end.
    void scrollTrigger_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("triggers");
        QTest::newRow("top of a long list") << 0 << 1000 << false;
        QTest::newRow("exactly 10 px before the end") << 990 << 1000 << false;
        QTest::newRow("9 px before the end") << 991 << 1000 << true;
        QTest::newRow("at the end") << 1000 << 1000 << true;
        QTest::newRow("list that barely scrolls") << 10 << 10 << false;
        QTest::newRow("list that scrolls 11 px") << 11 << 11 << true;
        QTest::newRow("list that does not scroll") << 0 << 0 << false;
    }
    void scrollTrigger() {
        QFETCH(int, offset);
        QFETCH(int, maximum);
        QFETCH(bool, triggers);
        // The rule is checked directly first and then through onScrolled, where a second query
        // shows that the state applies it.
        QCOMPARE(ManageOrderPageState::reachesEnd(offset, maximum), triggers);
        FakeOrderListSource source;
        source.planned = {rows(30), rows(30, 31)};
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup({0}));
        m_clock.advance(600);
        QCoro::waitFor(state.onScrolled(offset, maximum));
        QCOMPARE(source.queries.size(), triggers ? 2 : 1);
    }

    void scrollOnEmptyListLoadsNothing() {
        FakeOrderListSource source;
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup({0})); // empty reply
        // This page is planned after the empty first reply, so a wrongly accepted scroll would
        // have rows to load and would show up as a second query.
        source.planned = {rows(30)};
        m_clock.advance(600);
        QCoro::waitFor(state.onScrolled(1000, 1000));
        QCOMPARE(source.queries.size(), 1);
    }

    void queryCarriesUserStatusSortAndFilters() {
        FakeOrderListSource source;
        source.userId = 42;
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup({2, 10, 11, 12, 110, 111, 112}));
        ManageOrderListQuery first = source.queries.last();
        QCOMPARE(first.userId, 42);
        QCOMPARE(first.pageSize, 30);
        QCOMPARE(first.statusCodes, (QList<int>{2, 10, 11, 12, 110, 111, 112}));
        QCOMPARE(first.sortField, u"updatetime"_s);
        QCOMPARE(first.sortType, u"desc"_s);
        QVERIFY(!first.isCleared && !first.isClearing);

        // 1100 ms before each change clears the refresh guard, so each one sends its own query at
        // once. That gives the six counted at the end: the group, two filters, sort field, sort
        // type and search.
        m_clock.advance(1100);
        QCoro::waitFor(state.chooseCleanupFilter(ManageOrderPageState::CleanupFilter::Clearing));
        // A cleanup filter sets both flags, one of them to false, while the initial state sends
        // neither.
        QCOMPARE(source.queries.last().isCleared, std::optional(false));
        QCOMPARE(source.queries.last().isClearing, std::optional(true));
        m_clock.advance(1100);
        QCoro::waitFor(state.chooseCleanupFilter(ManageOrderPageState::CleanupFilter::Cleared));
        QCOMPARE(source.queries.last().isCleared, std::optional(true));
        QCOMPARE(source.queries.last().isClearing, std::optional(false));
        QCOMPARE(state.cleanupFilter(), ManageOrderPageState::CleanupFilter::Cleared);

        m_clock.advance(1100);
        QCoro::waitFor(state.chooseSortField(u"total_price"_s));
        m_clock.advance(1100);
        QCoro::waitFor(state.chooseSortType(u"asc"_s));
        m_clock.advance(1100);
        // Setting the text sends nothing by itself; the query goes out with submitSearch.
        state.setSearchText(u"林 小满"_s);
        QCoro::waitFor(state.submitSearch());
        const ManageOrderListQuery last = source.queries.last();
        QCOMPARE(last.sortField, u"total_price"_s);
        QCOMPARE(last.sortType, u"asc"_s);
        QCOMPARE(last.keywords, u"林 小满"_s);
        QCOMPARE(last.page, 1);
        QCOMPARE(source.queries.size(), 6);
        QCOMPARE(state.sortLabel(), u"按照订单总价升序"_s);
    }

    void switchingStatusGroupResetsSortFilterAndSearch() {
        FakeOrderListSource source;
        source.planned = {rows(30), rows(4, 300)};
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup({0}));
        m_clock.advance(1100);
        QCoro::waitFor(state.chooseSortField(u"begin_time"_s));
        // The clock stands still after the sort field was chosen, so this choice and the next fall
        // inside the guard. They share one owed refresh, which is why a single query is expected
        // later.
        QCoro::waitFor(state.chooseSortType(u"asc"_s));
        QCoro::waitFor(state.chooseCleanupFilter(ManageOrderPageState::CleanupFilter::NotCleared));
        state.setSearchText(u"毕业"_s);
        const int sent = int(source.queries.size());

        // The same group again (the page shown again) changes nothing.
        QCoro::waitFor(state.showStatusGroup({0}));
        QCOMPARE(source.queries.size(), sent);
        QCOMPARE(state.sortField(), u"begin_time"_s);

        // The refresh the changes owe goes out as soon as the guard allows it.
        m_clock.advance(1100);
        // Nothing is awaited here: advancing the clock is enough to send the owed load.
        QCOMPARE(source.queries.size(), sent + 1);
        QCOMPARE(source.queries.last().sortField, u"begin_time"_s);
        // The text was set but not submitted. It still goes out, because the owed query is built
        // from the state at the time of sending, not from the state when the refresh was held
        // back.
        QCOMPARE(source.queries.last().keywords, u"毕业"_s);

        m_clock.advance(1100);
        // A different group drops the sorting, the cleanup filter and the search text before its
        // query is built, so the first request for that group already carries the defaults.
        QCoro::waitFor(state.showStatusGroup({2, 10, 11, 12, 110, 111, 112}));
        QCOMPARE(state.sortField(), u"updatetime"_s);
        QCOMPARE(state.sortType(), u"desc"_s);
        QCOMPARE(state.cleanupFilter(), ManageOrderPageState::CleanupFilter::All);
        QCOMPARE(state.searchText(), QString());
        const ManageOrderListQuery last = source.queries.last();
        QCOMPARE(last.statusCodes, (QList<int>{2, 10, 11, 12, 110, 111, 112}));
        QCOMPARE(last.page, 1);
        QCOMPARE(last.keywords, QString());
        QVERIFY(!last.isCleared && !last.isClearing);
        QCOMPARE(last.sortField, u"updatetime"_s);
    }

    void changedParametersWithinGuardEmptyTheListAndLoadWhenAllowed() {
        FakeOrderListSource source;
        source.planned = {rows(30), rows(2, 700)};
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup({0}));
        QCOMPARE(state.orders().size(), 30);

        m_clock.advance(300);
        // Only 300 ms have passed, so the load is owed rather than sent. The list is emptied
        // without waiting for it; otherwise rows of group 0 would be shown under group 1.
        QCoro::waitFor(state.showStatusGroup({1}));
        // The rows of the other group are gone at once; nothing was sent yet.
        QVERIFY(state.orders().isEmpty());
        QCOMPARE(source.queries.size(), 1);
        // Once the guard allows it the owed load goes out with the new group.
        m_clock.advance(700); // exactly at the end of the guard: still held back
        QCOMPARE(source.queries.size(), 1);
        // 300 + 700 + 1 = 1001 ms since the first load, the first moment past the guard. The owed
        // load is sent and answered within this step, so the new rows can be checked right away.
        m_clock.advance(1);
        QCOMPARE(source.queries.size(), 2);
        QCOMPARE(source.queries.last().statusCodes, QList<int>{1});
        QCOMPARE(state.orders().size(), 2);
        QCOMPARE(state.orders().first().id, 700);
    }

    // Being held back creates a debt only when the parameters changed. This refresh would repeat
    // the same query, so it is dropped for good, and even 2000 ms later nothing is sent.
    void plainRefreshWithinGuardOwesNothing() {
        FakeOrderListSource source;
        source.planned = {rows(30), rows(30, 31)};
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup({0}));
        m_clock.advance(300);
        QCoro::waitFor(state.submitSearch()); // nothing changed: an ordinary refresh, dropped
        m_clock.advance(2000);
        QCOMPARE(source.queries.size(), 1);
        QCOMPARE(state.orders().size(), 30);
    }

    // The label joins a name for the field with one for the direction. A field it does not know,
    // such as "whatever", gets the same name as updatetime.
    void sortLabels_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("begin asc") << u"begin_time"_s << u"asc"_s << u"按照拍摄时间升序"_s;
        QTest::newRow("begin desc") << u"begin_time"_s << u"desc"_s << u"按照拍摄时间降序"_s;
        QTest::newRow("price asc") << u"total_price"_s << u"asc"_s << u"按照订单总价升序"_s;
        QTest::newRow("price desc") << u"total_price"_s << u"desc"_s << u"按照订单总价降序"_s;
        QTest::newRow("update asc") << u"updatetime"_s << u"asc"_s << u"按照修改时间升序"_s;
        QTest::newRow("other desc") << u"whatever"_s << u"desc"_s << u"按照修改时间降序"_s;
    }
    void sortLabels() {
        QFETCH(QString, field);
        QFETCH(QString, type);
        QFETCH(QString, label);
        QCOMPARE(ManageOrderPageState::sortLabel(field, type), label);
    }

    // An invalid QVariant stands for an unset flag. Both unset means no filter, which differs from
    // both false. If both are true, cleared takes precedence over clearing.
    void cleanupLabels_data() {
        QTest::addColumn<QVariant>("cleared");
        QTest::addColumn<QVariant>("clearing");
        QTest::addColumn<QString>("label");
        QTest::newRow("both unset") << QVariant() << QVariant() << u"全部"_s;
        QTest::newRow("both false") << QVariant(false) << QVariant(false) << u"未清理"_s;
        QTest::newRow("clearing") << QVariant(false) << QVariant(true) << u"清理缓冲期"_s;
        QTest::newRow("cleared") << QVariant(true) << QVariant(false) << u"已清理"_s;
        QTest::newRow("cleared wins") << QVariant(true) << QVariant(true) << u"已清理"_s;
    }
    void cleanupLabels() {
        QFETCH(QVariant, cleared);
        QFETCH(QVariant, clearing);
        QFETCH(QString, label);
        // Calling toBool on an invalid QVariant would give false and merge the first two cases, so
        // validity is tested first.
        auto flag = [](const QVariant &v) { return v.isValid() ? std::optional(v.toBool()) : std::nullopt; };
        // The flags are turned into a filter and the filter into its label, so each case covers
        // both mappings.
        QCOMPARE(ManageOrderPageState::cleanupLabel(
                     ManageOrderPageState::cleanupFilterFor(flag(cleared), flag(clearing))),
                 label);
    }
};

TW_TEST_GUILESS_MAIN(OrdersPageStateTest)
#include "tst_orderspagestate.moc"
