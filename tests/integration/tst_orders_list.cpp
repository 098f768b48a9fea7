// The order list against a real sandbox: what the page state sends, what comes back, paging and
// its guards over real HTTPS.
#include "tst_orders_client.h"

#include "models/order/orderStatusGroups.h"
#include "provider/order/appOrderListSource.h"
#include "provider/order/manageOrderPageState.h"
#include "services/backend/backendClient.h"
#include "services/getInfo/getOrderListServe.h"
#include "utils/clock.h"

#include "testEnvironment.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
using namespace OrdersTestClient;

namespace {

// Shared by the recorded requests, the faults and the direct backend call, so that all of them
// mean the same endpoint.
const QString listPath = u"/mobileapp/order/order_info/get_order_list"_s;
// The three status groups of the tests below put together: 0 in progress, 1 completed and the
// seven codes of ended orders.
const QList<int> allGroups{0, 1, 2, 10, 11, 12, 110, 111, 112};

using Filter = ManageOrderPageState::CleanupFilter;

} // namespace

// Tests the order list at two levels: ManageOrderPageState with its paging and time guards, and
// GetOrderListServe alone for what the backend returns. The guards go by the installed clock, so
// the tests advance m_clock instead of waiting. The sandbox is shared, and orders generated by one
// test stay; they go to the other studio, which leaves the demo seller's counts as they are.
class OrdersListIntegrationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;
    // Requests are signed with the clock's time, so the test's clock starts at the real time.
    ManualClock m_clock{QDateTime::currentMSecsSinceEpoch()};

    // Counts since the last clearRequests(); the paging test uses it to tell a trigger that was
    // ignored from one that sent something.
    int listRequests() { return int(m_sandbox->requests(listPath).size()); }

private slots:
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY2(OrdersTestClient::connect(*m_sandbox), qPrintable(m_sandbox->standardError()));
    }
    void init() {
        Clock::install(&m_clock);
        signIn(*m_sandbox, demoSeller);
        // Comes after the sign-in, so a test starts with an empty record.
        m_sandbox->clearRequests();
        m_sandbox->clearFaults();
    }
    // QtTest calls this after a failed test too, so the manual clock does not stay installed.
    void cleanup() { Clock::install(nullptr); }

    // The list columns hold the values of a key that may be repeated or absent: an empty list
    // means that the key must not be sent. The keywords column is a plain string because that key
    // is always expected, if need be with an empty value.
    void pageStateSendsItsParameters_data() {
        QTest::addColumn<QString>("statusQuery");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("sortField");
        QTest::addColumn<QString>("sortType");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("status");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QStringList>("cleared");
        QTest::addColumn<QStringList>("clearing");

        QTest::newRow("defaults") << u"0"_s << QString() << u"updatetime"_s << u"desc"_s << int(Filter::All)
                                  << QStringList{u"0"_s} << QString() << QStringList() << QStringList();
        QTest::newRow("junk status piece dropped")
            << u"0,x,1"_s << QString() << u"updatetime"_s << u"desc"_s << int(Filter::All)
            << QStringList{u"0"_s, u"1"_s} << QString() << QStringList() << QStringList();
        // Each of the seven codes is sent as a status key of its own, in the order given. The
        // filter becomes two flags: is_cleared=false with is_clearing=true.
        QTest::newRow("ended group, price ascending, buffer period")
            << u"2,10,11,12,110,111,112"_s << QString() << u"total_price"_s << u"asc"_s
            << int(Filter::Clearing)
            << QStringList{u"2"_s, u"10"_s, u"11"_s, u"12"_s, u"110"_s, u"111"_s, u"112"_s} << QString()
            << QStringList{u"false"_s} << QStringList{u"true"_s};
        // The flags swap for cleared orders, and the next row expects both to be false. With the
        // filter All, neither key is sent.
        QTest::newRow("completed, shoot time, cleared")
            << u"1"_s << QString() << u"begin_time"_s << u"desc"_s << int(Filter::Cleared)
            << QStringList{u"1"_s} << QString() << QStringList{u"true"_s} << QStringList{u"false"_s};
        QTest::newRow("not cleared") << u"1"_s << QString() << u"updatetime"_s << u"asc"_s
                                     << int(Filter::NotCleared) << QStringList{u"1"_s} << QString()
                                     << QStringList{u"false"_s} << QStringList{u"false"_s};
        // Quotes and the equals sign go, the blanks at both ends go, and one blank stays between
        // the two words.
        QTest::newRow("search text cleaned before sending")
            << u"0"_s << u"  西湖'= \"断桥\"  "_s << u"updatetime"_s << u"desc"_s << int(Filter::All)
            << QStringList{u"0"_s} << u"西湖 断桥"_s << QStringList() << QStringList();
    }
    void pageStateSendsItsParameters() {
        QFETCH(QString, statusQuery);
        QFETCH(QString, search);
        QFETCH(QString, sortField);
        QFETCH(QString, sortType);
        QFETCH(int, filter);
        QFETCH(QStringList, status);
        QFETCH(QString, keywords);
        QFETCH(QStringList, cleared);
        QFETCH(QStringList, clearing);

        AppOrderListSource source;
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup(OrderStatusGroups::parse(statusQuery)));
        // The 1100 ms between the steps keep a choice from being dropped as coming too soon after
        // the load before it.
        m_clock.advance(1100);
        QCoro::waitFor(state.chooseSortField(sortField));
        m_clock.advance(1100);
        QCoro::waitFor(state.chooseSortType(sortType));
        m_clock.advance(1100);
        QCoro::waitFor(state.chooseCleanupFilter(Filter(filter)));
        m_clock.advance(1100);
        state.setSearchText(search);
        QCoro::waitFor(state.submitSearch());

        // Just the newest request is looked at. It must carry the choices of all the steps before
        // it, which shows that a later choice does not reset an earlier one.
        const auto query = lastQuery(*m_sandbox, listPath);
        QCOMPARE(values(query, u"page"_s), QStringList{u"1"_s});
        QCOMPARE(values(query, u"pageSize"_s), QStringList{u"30"_s});
        QCOMPARE(values(query, u"user_id"_s), QStringList{QString::number(demoSeller)});
        QCOMPARE(values(query, u"status"_s), status);
        QCOMPARE(values(query, u"sort_field"_s), QStringList{sortField});
        QCOMPARE(values(query, u"sort_type"_s), QStringList{sortType});
        QCOMPARE(values(query, u"keywords"_s), QStringList{keywords});
        QCOMPARE(values(query, u"is_cleared"_s), cleared);
        QCOMPARE(values(query, u"is_clearing"_s), clearing);

        // What came back answers what was asked.
        QVERIFY(state.idle());
        const QList<ManageOrderData> &rows = state.orders();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QVERIFY(status.contains(QString::number(rows[i].status)));
            // Without a filter nothing was asked about clearing, so rows of either kind are fine.
            if (!clearing.isEmpty())
                QCOMPARE(rows[i].isClearing, clearing.first() == u"true"_s);
            if (i == 0)
                continue;
            const ManageOrderData &a = rows[i - 1], &b = rows[i];
            const bool ascending = sortType == u"asc"_s;
            // The three sort fields have different types; as doubles they can share one
            // comparison. `right` has to pick its field in the same way.
            const double left = sortField == u"total_price"_s  ? a.totalPrice
                                : sortField == u"begin_time"_s ? double(a.beginTime)
                                                               : double(a.updatetime);
            const double right = sortField == u"total_price"_s  ? b.totalPrice
                                 : sortField == u"begin_time"_s ? double(b.beginTime)
                                                                : double(b.updatetime);
            // Neighbours may be equal in both directions: ascending prices 300, 300, 450 pass, 450
            // followed by 300 fails.
            QVERIFY2(ascending ? left <= right : left >= right, qPrintable(u"row %1"_s.arg(i)));
        }
    }

    void statusGroupsListOnlyTheirOrders_data() {
        QTest::addColumn<QString>("statusQuery");
        QTest::addColumn<int>("expected");
        // The demo seller's orders: 16 in progress, 12 completed, 14 ended.
        QTest::newRow("in progress") << u"0"_s << 16;
        QTest::newRow("completed") << u"1"_s << 12;
        QTest::newRow("ended") << u"2,10,11,12,110,111,112"_s << 14;
    }
    // Asks the service directly, without the page state. The exact counts hold as long as no test
    // adds orders for the demo seller or changes their status.
    void statusGroupsListOnlyTheirOrders() {
        QFETCH(QString, statusQuery);
        QFETCH(int, expected);
        const QList<int> codes = OrderStatusGroups::parse(statusQuery);
        GetOrderListServe source;
        ManageOrderListQuery query;
        query.userId = demoSeller;
        query.statusCodes = codes;
        const auto rows = QCoro::waitFor(source.fetchOrderPage(query));
        QVERIFY(rows);
        QCOMPARE(rows->size(), expected);
        for (const ManageOrderData &order : *rows) {
            QVERIFY(codes.contains(order.status));
            QCOMPARE(order.sellerId, demoSeller);
            QVERIFY(order.coverUrl.startsWith(m_sandbox->baseUrl()));
        }
    }

    void searchLooksAtBuyerSellerThemeAndPlace_data() {
        QTest::addColumn<qint64>("user");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("expectRows");
        QTest::newRow("buyer name") << demoSeller << u"周一鸣"_s << u"buyer"_s << true;
        // Searched as the buyer, because in a seller's own list each row has the same seller and a
        // match would prove little.
        QTest::newRow("seller name") << demoBuyer << u"青柠"_s << u"seller"_s << true;
        QTest::newRow("theme") << demoSeller << u"毕业"_s << u"theme"_s << true;
        QTest::newRow("place") << demoSeller << u"外滩"_s << u"place"_s << true;
        QTest::newRow("two words must both match")
            << demoSeller << u"陈小雨 外滩"_s << u"buyer+place"_s << true;
        // In an SQL LIKE pattern % matches everything and _ any single character. Taken as plain
        // text they occur in none of the demo seller's orders, so a single row returned would mean
        // that they work as wildcards.
        QTest::newRow("percent is a literal") << demoSeller << u"%"_s << u"-"_s << false;
        QTest::newRow("underscore is a literal") << demoSeller << u"_"_s << u"-"_s << false;
        QTest::newRow("quotes cannot widen the search") << demoSeller << u"x' OR '1'='1"_s << u"-"_s << false;
    }
    void searchLooksAtBuyerSellerThemeAndPlace() {
        QFETCH(qint64, user);
        QFETCH(QString, keywords);
        QFETCH(QString, field);
        QFETCH(bool, expectRows);
        signIn(*m_sandbox, user);
        GetOrderListServe source;
        ManageOrderListQuery query;
        // Has to be the signed-in user; the list of anybody else is refused, as the last test
        // shows.
        query.userId = user;
        query.statusCodes = allGroups;
        query.pageSize = 100;
        query.keywords = keywords;
        const auto rows = QCoro::waitFor(source.fetchOrderPage(query));
        QVERIFY(rows);
        QCOMPARE(!rows->isEmpty(), expectRows);
        // Matters for the buyer+place row alone: the first word must be the buyer's name and the
        // second part of the place. With a single keyword the list has one entry and words[1] must
        // not be touched.
        const QStringList words = keywords.split(u' ');
        for (const ManageOrderData &order : *rows) {
            if (field == u"buyer"_s)
                QCOMPARE(order.buyerName, keywords);
            else if (field == u"seller"_s)
                QVERIFY(order.sellerName.contains(keywords));
            else if (field == u"theme"_s)
                QVERIFY(order.theme.contains(keywords));
            else if (field == u"place"_s)
                QVERIFY(order.locationName.contains(keywords));
            else if (field == u"buyer+place"_s)
                QVERIFY(order.buyerName == words[0] && order.locationName.contains(words[1]));
        }
    }

    void pagingAndGuardsOverTheSandbox() {
        // The other studio has 3 orders in progress; 57 more make exactly two full pages.
        signIn(*m_sandbox, otherSeller);
        // 3 + 57 = 60 rows, two pages of 30. A full last page is the hard case, because its size
        // does not tell that nothing follows.
        generateOrders(*m_sandbox, 57, otherSeller, 20003);
        AppOrderListSource source;
        ManageOrderPageState state(source);
        // Forgets the requests of the set-up, so the counts below start with the first page.
        m_sandbox->clearRequests();

        QCoro::waitFor(state.showStatusGroup({0}));
        QCOMPARE(state.orders().size(), 30);
        QVERIFY(state.hasMore());
        m_clock.advance(501);
        QCoro::waitFor(state.onScrolled(2000, 2000));
        QCOMPARE(state.orders().size(), 60);
        // page() is the page to ask for next, so it is 3 after pages 1 and 2 have been loaded.
        QCOMPARE(state.page(), 3);
        QVERIFY2(state.hasMore(), "a page of exactly 30 rows leaves more to load");
        QCOMPARE(listRequests(), 2);

        // Two triggers 300 ms apart: one request.
        m_clock.advance(300);
        QCoro::waitFor(state.onScrolled(2000, 2000));
        QCOMPARE(listRequests(), 2);
        // Now 600 ms after the last load but just 300 ms after the ignored trigger. That this one
        // goes through shows that an ignored trigger does not start the wait again.
        m_clock.advance(300);
        const QList<ManageOrderData> before = state.orders();
        QCoro::waitFor(state.onScrolled(2000, 2000));
        QCOMPARE(listRequests(), 3);
        QCOMPARE(values(lastQuery(*m_sandbox, listPath), u"page"_s), QStringList{u"3"_s});
        QVERIFY2(!state.hasMore(), "the empty third page ends paging");
        // An empty page ends the paging but must leave the 60 loaded rows as they are.
        QCOMPARE(state.orders(), before);
        m_clock.advance(600); // nothing more to load: the trigger counts as a load but sends nothing
        QCoro::waitFor(state.onScrolled(2000, 2000));
        QCOMPARE(listRequests(), 3);

        // Refresh: at 800 ms after the last load ignored, at 1200 ms page 1 again.
        m_clock.advance(800);
        QCoro::waitFor(state.refreshPage());
        QCOMPARE(listRequests(), 3);
        QCOMPARE(state.orders().size(), 60);
        // 800 + 400 = 1200 ms since the last load that counted; the ignored refresh in between did
        // not restart the time.
        m_clock.advance(400);
        QCoro::waitFor(state.refreshPage());
        QCOMPARE(listRequests(), 4);
        QCOMPARE(values(lastQuery(*m_sandbox, listPath), u"page"_s), QStringList{u"1"_s});
        // The refresh replaces the 60 rows with page 1 instead of adding to them, and paging is
        // open again.
        QCOMPARE(state.orders().size(), 30);
        QVERIFY(state.hasMore());
        QCOMPARE(state.orders().first(), before.first());
    }

    void failedRequestLeavesTheListAsItWas_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("server error") << QJsonObject{{u"status"_s, 500}};
        QTest::newRow("dropped connection") << QJsonObject{{u"drop"_s, true}};
        QTest::newRow("truncated body") << QJsonObject{{u"truncate"_s, true}};
    }
    void failedRequestLeavesTheListAsItWas() {
        QFETCH(QJsonObject, fault);
        AppOrderListSource source;
        ManageOrderPageState state(source);
        QCoro::waitFor(state.showStatusGroup({1}));
        QCOMPARE(state.orders().size(), 12);
        // 12 rows are fewer than a page of 30, so the list is known to be complete. This is the
        // starting point for the check below that a refresh turns hasMore() back on.
        QVERIFY(!state.hasMore());
        m_clock.advance(1100);
        QVERIFY(m_sandbox->setFault(listPath, fault));
        QCoro::waitFor(state.refreshPage());
        // The refresh emptied the list before asking; the failed answer adds nothing and the
        // page stays retryable.
        QVERIFY(state.orders().isEmpty());
        // The failed request must also end the loading state, or the next refresh would be taken
        // for a second one running at the same time.
        QVERIFY(state.idle());
        QVERIFY(state.hasMore());
        // The page number does not move on after a failure, so the next attempt asks for page 1
        // again and skips nothing.
        QCOMPARE(state.page(), 1);
        m_sandbox->clearFaults();
        // Gets past the time guard again, so the second refresh is really sent.
        m_clock.advance(1100);
        QCoro::waitFor(state.refreshPage());
        QCOMPARE(state.orders().size(), 12);
    }

    void listOfAnotherUserIsRefused() {
        signIn(*m_sandbox, demoBuyer);
        GetOrderListServe source;
        ManageOrderListQuery query;
        query.userId = otherBuyer; // somebody else's list
        query.statusCodes = allGroups;
        QVERIFY(!QCoro::waitFor(source.fetchOrderPage(query)));
        // The service call above gives just an empty result. The direct request shows that the
        // backend itself refuses, with code 40300, when user_id is not the user of the session.
        const QVariantMap raw{{u"page"_s, 1}, {u"pageSize"_s, 30}, {u"user_id"_s, otherBuyer}};
        const BackendOutcome result = QCoro::waitFor(BackendClient::shared().get(listPath, raw));
        QVERIFY(!result.succeeded());
        QCOMPARE(result.envelope->code, 40300);
    }
};

TW_TEST_GUILESS_MAIN(OrdersListIntegrationTest)
#include "tst_orders_list.moc"
