// Query values as the pages read them: status lists with each route's default, ids, the buyer
// flag, and when two locations are the same place.
#include "router/routeParams.h"

#include "testEnvironment.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Parses route texts into locations and checks what RouteParams reads from them: a status list, an
// order id, a content id and the buyer flag. The last table compares pairs of locations by the
// values their route really reads, so spelling, defaults and unread parameters make no difference.
// Each test is fed by the _data method before it, and a new row is enough to cover a new case.
class RouteParamsTest : public QObject {
    Q_OBJECT

private slots:
    void statusListsUseTheRouteDefault_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QList<int>>("expected");
        // Orders and transfers fall back to status 1, content to 0. The default applies just when
        // the parameter is missing.
        QTest::newRow("orders without status") << u"/manageOrder"_s << QList<int>{1};
        QTest::newRow("transfers without status") << u"/transferList"_s << QList<int>{1};
        QTest::newRow("content without status") << u"/manageContent"_s << QList<int>{0};
        QTest::newRow("middle piece not a number") << u"/manageOrder?status=0,x,1"_s << QList<int>{0, 1};
        QTest::newRow("order kept") << u"/manageOrder?status=12,2,110"_s << QList<int>{12, 2, 110};
        QTest::newRow("ended orders")
            << u"/manageOrder?status=2,10,11,12,110,111,112"_s << QList<int>{2, 10, 11, 12, 110, 111, 112};
        // Present but unreadable is not the same as missing: the result is an empty list and not
        // the route's default.
        QTest::newRow("present, nothing parses") << u"/manageOrder?status=x,y"_s << QList<int>{};
        QTest::newRow("present but empty") << u"/transferList?status="_s << QList<int>{};
        QTest::newRow("running transfers") << u"/transferList?status=1,2"_s << QList<int>{1, 2};
        QTest::newRow("drafts") << u"/manageContent?status=1"_s << QList<int>{1};
        // %2C is decoded to a comma before the list is split, so it separates values like a plain
        // one.
        QTest::newRow("encoded comma") << u"/manageOrder?status=4%2C5"_s << QList<int>{4, 5};
        // A path with no default of its own still has a given status read; without one the list is
        // empty.
        QTest::newRow("route without a status list") << u"/calendar?status=3"_s << QList<int>{3};
        QTest::newRow("route without a status list, missing") << u"/calendar"_s << QList<int>{};
    }
    void statusListsUseTheRouteDefault() {
        QFETCH(QString, uri);
        QFETCH(QList<int>, expected);
        QCOMPARE(RouteParams::status(RouteLocation::parse(uri)), expected);
    }

    // The whole text must be a number: 4x2 gives 0, not 4. The buyer flag is true for the exact
    // lower-case word alone. An id that is missing, empty or unreadable reads as 0.
    void idsAndBuyerFlag_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<int>("orderId");
        QTest::addColumn<int>("contentId");
        QTest::addColumn<bool>("isBuyer");
        QTest::newRow("workspace as buyer") << u"/manageImage?order_id=42&is_buyer=true"_s << 42 << 0 << true;
        QTest::newRow("order id not a number")
            << u"/manageImage?order_id=4x2&is_buyer=false"_s << 0 << 0 << false;
        QTest::newRow("capital True is false")
            << u"/manageImage?order_id=7&is_buyer=True"_s << 7 << 0 << false;
        QTest::newRow("TRUE is false") << u"/manageImage?order_id=7&is_buyer=TRUE"_s << 7 << 0 << false;
        QTest::newRow("1 is false") << u"/manageImage?order_id=7&is_buyer=1"_s << 7 << 0 << false;
        QTest::newRow("nothing given") << u"/manageImage"_s << 0 << 0 << false;
        QTest::newRow("script editor") << u"/editScript?order_id=9&is_buyer=true"_s << 9 << 0 << true;
        QTest::newRow("new post") << u"/editContent?content_id=0"_s << 0 << 0 << false;
        QTest::newRow("existing post") << u"/editContent?content_id=31"_s << 0 << 31 << false;
        QTest::newRow("content id empty") << u"/editContent?content_id="_s << 0 << 0 << false;
    }
    void idsAndBuyerFlag() {
        QFETCH(QString, uri);
        QFETCH(int, orderId);
        QFETCH(int, contentId);
        QFETCH(bool, isBuyer);
        const RouteLocation location = RouteLocation::parse(uri);
        QCOMPARE(RouteParams::orderId(location), orderId);
        QCOMPARE(RouteParams::contentId(location), contentId);
        QCOMPARE(RouteParams::isBuyer(location), isBuyer);
    }

    // Two locations count as the same when the path and each value the route reads are equal after
    // defaults are filled in.
    void sameTargetComparesWhatTheRouteReads_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("identical") << u"/manageOrder?status=0"_s << u"/manageOrder?status=0"_s << true;
        QTest::newRow("default equals explicit") << u"/manageOrder"_s << u"/manageOrder?status=1"_s << true;
        QTest::newRow("content default") << u"/manageContent"_s << u"/manageContent?status=0"_s << true;
        QTest::newRow("other status") << u"/manageOrder?status=0"_s << u"/manageOrder?status=1"_s << false;
        // The status list is compared as a sequence, so 1,2 and 2,1 are different places.
        QTest::newRow("order of statuses matters")
            << u"/transferList?status=1,2"_s << u"/transferList?status=2,1"_s << false;
        // The comparison runs on parsed values: 4,x,5 loses its middle piece and equals 4,5.
        QTest::newRow("unparsable pieces do not count")
            << u"/transferList?status=4,x,5"_s << u"/transferList?status=4,5"_s << true;
        QTest::newRow("other path") << u"/manageOrder?status=1"_s << u"/transferList?status=1"_s << false;
        // A missing content id reads as 0, the same value as the explicit one.
        QTest::newRow("new post twice") << u"/editContent?content_id=0"_s << u"/editContent"_s << true;
        QTest::newRow("other post") << u"/editContent?content_id=0"_s << u"/editContent?content_id=8"_s
                                    << false;
        QTest::newRow("buyer and seller side")
            << u"/manageImage?order_id=5&is_buyer=true"_s << u"/manageImage?order_id=5"_s << false;
        // The image page reads is_buyer and the script editor's target does not depend on it, so
        // the same difference counts in the row above this pair and not here.
        QTest::newRow("script ignores is_buyer")
            << u"/editScript?order_id=5&is_buyer=true"_s << u"/editScript?order_id=5"_s << true;
        QTest::newRow("other order") << u"/editScript?order_id=5"_s << u"/editScript?order_id=6"_s << false;
        // Decoded, the two values are an empty JSON object and one holding a single key.
        QTest::newRow("other conversation") << u"/chatPage?selectedConversation=%7B%7D"_s
                                            << u"/chatPage?selectedConversation=%7B%22a%22%3A1%7D"_s << false;
        QTest::newRow("route without parameters") << u"/calendar"_s << u"/calendar?x=1"_s << true;
    }
    void sameTargetComparesWhatTheRouteReads() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        const RouteLocation first = RouteLocation::parse(a);
        const RouteLocation second = RouteLocation::parse(b);
        QCOMPARE(RouteParams::sameTarget(first, second), same);
        // Asked both ways round, since the answer must not depend on which location comes first.
        QCOMPARE(RouteParams::sameTarget(second, first), same);
    }
};

// Locations and their values need no widgets, so this test runs without a GUI application.
TW_TEST_GUILESS_MAIN(RouteParamsTest)
#include "tst_routeparams.moc"
