// The route table, query values, open/push/back, redirects and the navigation frame.
#include "answerCopy.h"
#include "pages/placeholderPage.h"
#include "router/appRoutes.h"
#include "router/router.h"

#include "testEnvironment.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// Lets the signal spy's QVariant arguments be turned back into a RouteLocation when the visited
// paths are collected.
Q_DECLARE_METATYPE(RouteLocation)

namespace {
// A page that knows which location built it.
class ProbePage : public QWidget {
public:
    explicit ProbePage(const RouteLocation &location)
        : built(location) {}
    // A copy of the location, so a test can check the query values that reached the builder and
    // not just the path.
    RouteLocation built;
};

// The page is made without a parent; whoever receives it from the builder has to adopt it.
PageBuilder probe() {
    return [](const RouteLocation &location) -> QWidget * { return new ProbePage(location); };
}

// The third field says whether the route sits inside the navigation frame and the fourth is its
// redirect, left empty here. Only "/login" is unframed.
RouteTable probeTable() {
    RouteTable table;
    table.add({u"/login"_s, probe(), false, {}});
    table.add({u"/a"_s, probe(), true, {}});
    table.add({u"/b"_s, probe(), true, {}});
    table.add({u"/needsId"_s,
               [](const RouteLocation &location) -> QWidget * {
                   // A null page is how a builder refuses a location. The router must then report
                   // failure and keep what it was showing.
                   return location.has(u"id"_s) ? new ProbePage(location) : nullptr;
               },
               true,
               {}});
    return table;
}

// Gives the caller a task that is really pending for a while. The timer lives in the coroutine's
// own frame, so it survives the suspension, and it is started before the await because awaiting an
// inactive timer does not suspend.
QCoro::Task<bool> answerLater(bool answer, int delayMs) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delayMs);
    co_await timer;
    co_return answerCopy(answer);
}

// Records the pages the frame was handed.
class RecordingFrame : public RouteFrame {
public:
    // Reparenting makes the frame the owner of the page, so deleting the frame deletes the page
    // too. The path is noted on each call, including when the router goes back to a page it showed
    // before.
    void showPage(QWidget *page, const RouteLocation &location) override {
        page->setParent(this);
        shown << location.path;
    }
    QStringList shown;
};
} // namespace

// The router's navigation calls return tasks. QCoro::waitFor runs an event loop until a task is
// done, so timers and deferred deletions can progress while a test waits.
class RouterTest : public QObject {
    Q_OBJECT

private slots:
    void locationParsesAndPrints_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("query");
        QTest::newRow("path only") << u"/manageOrder"_s << u"/manageOrder"_s << QVariantMap{};
        QTest::newRow("status list") << u"/manageOrder?status=2,10,11"_s << u"/manageOrder"_s
                                     << QVariantMap{{u"status"_s, u"2,10,11"_s}};
        QTest::newRow("two values") << u"/manageImage?order_id=7&is_buyer=true"_s << u"/manageImage"_s
                                    << QVariantMap{{u"order_id"_s, u"7"_s}, {u"is_buyer"_s, u"true"_s}};
        // The value holds a space and an "&". The "&" has to travel as %26, otherwise it would end
        // the value and start another query entry.
        QTest::newRow("encoded json")
            << u"/chatPage?selectedConversation=%7B%22a%22%3A%22%E4%BD%A0%20%26%22%7D"_s << u"/chatPage"_s
            << QVariantMap{{u"selectedConversation"_s, u"{\"a\":\"你 &\"}"_s}};
    }
    void locationParsesAndPrints() {
        QFETCH(QString, uri);
        QFETCH(QString, path);
        QFETCH(QVariantMap, query);
        const RouteLocation location = RouteLocation::parse(uri);
        QCOMPARE(location.path, path);
        // Comparing the sizes first catches extra entries, which the loop over the expected ones
        // would not notice.
        QCOMPARE(location.query.size(), query.size());
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            QCOMPARE(location.text(it.key()), it.value().toString());
        // Printing and parsing again gives the same location, whatever the values contain.
        QCOMPARE(RouteLocation::parse(location.toString()), location);
    }

    void statusListsParseLikeThePagesExpect_data() {
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<QList<int>>("fallback");
        QTest::addColumn<QList<int>>("expected");
        const QList<int> one{1};
        // The fallback is used only when the key is absent. A key that is present but yields no
        // numbers gives an empty list, as the rows further down show.
        QTest::newRow("missing uses the default") << QVariantMap{} << one << one;
        QTest::newRow("content default") << QVariantMap{} << QList<int>{0} << QList<int>{0};
        QTest::newRow("single") << QVariantMap{{u"status"_s, u"0"_s}} << one << QList<int>{0};
        QTest::newRow("ended orders") << QVariantMap{{u"status"_s, u"2,10,11,12,110,111,112"_s}} << one
                                      << QList<int>{2, 10, 11, 12, 110, 111, 112};
        QTest::newRow("middle piece not a number")
            << QVariantMap{{u"status"_s, u"4,x,5"_s}} << one << QList<int>{4, 5};
        QTest::newRow("present but nothing parses")
            << QVariantMap{{u"status"_s, u"a,b"_s}} << one << QList<int>{};
        // The key is present with a null text, so the result is empty and not the fallback of 1.
        QTest::newRow("empty text") << QVariantMap{{u"status"_s, QString()}} << one << QList<int>{};
        QTest::newRow("empty pieces dropped")
            << QVariantMap{{u"status"_s, u"1,,2,"_s}} << one << QList<int>{1, 2};
        // A piece counts only if the whole of it is a decimal integer, so "0x10" and "1.5" are
        // dropped instead of being cut to 0 or 1.
        QTest::newRow("not decimal") << QVariantMap{{u"status"_s, u"0x10,1.5,3"_s}} << one << QList<int>{3};
        // 99999999999 is above the int limit of 2147483647. It is left out, not clamped or
        // wrapped, and the 2 after it still counts.
        QTest::newRow("too large dropped")
            << QVariantMap{{u"status"_s, u"99999999999,2"_s}} << one << QList<int>{2};
    }
    void statusListsParseLikeThePagesExpect() {
        QFETCH(QVariantMap, query);
        QFETCH(QList<int>, fallback);
        QFETCH(QList<int>, expected);
        // Built directly and not through parse, so the test controls exactly which keys are
        // present, even one with a null text.
        RouteLocation location{u"/manageOrder"_s, {}};
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            location.query.insert(it.key(), it.value().toString());
        QCOMPARE(location.statusList(u"status"_s, fallback), expected);
    }

    void integersAndFlagsParse_data() {
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("isBuyer");
        QTest::addColumn<int>("expectedId");
        QTest::addColumn<bool>("expectedBuyer");
        QTest::newRow("plain") << u"42"_s << u"true"_s << 42 << true;
        QTest::newRow("not a number opens order 0") << u"abc"_s << u"false"_s << 0 << false;
        QTest::newRow("other letter case is false") << u"7"_s << u"True"_s << 7 << false;
        QTest::newRow("upper case is false") << u"7"_s << u"TRUE"_s << 7 << false;
        QTest::newRow("missing") << QString() << QString() << 0 << false;
        // Negative numbers are kept as they are, and "1" does not count as true: only the exact
        // text "true" does.
        QTest::newRow("negative") << u"-3"_s << u"1"_s << -3 << false;
    }
    void integersAndFlagsParse() {
        QFETCH(QString, orderId);
        QFETCH(QString, isBuyer);
        QFETCH(int, expectedId);
        QFETCH(bool, expectedBuyer);
        RouteLocation location{u"/manageImage"_s, {}};
        // A null text stands for a missing key and leaves the entry out, unlike an empty text,
        // which would be inserted.
        if (!orderId.isNull())
            location.query.insert(u"order_id"_s, orderId);
        if (!isBuyer.isNull())
            location.query.insert(u"is_buyer"_s, isBuyer);
        QCOMPARE(location.integer(u"order_id"_s), expectedId);
        QCOMPARE(location.isTrue(u"is_buyer"_s), expectedBuyer);
    }

    void appTableHasEveryRouteByPathAndName() {
        // An empty session check will do, because this test only reads the table and never
        // navigates.
        const RouteTable table = createAppRoutes({});
        const QStringList expected{u"/login"_s,
                                   u"/file"_s,
                                   u"/photo"_s,
                                   u"/password"_s,
                                   u"/subscribe"_s,
                                   u"/recentlyPlayed"_s,
                                   u"/favorites"_s,
                                   u"/myProfile"_s,
                                   u"/recycle"_s,
                                   u"/transferList"_s,
                                   u"/settings"_s,
                                   u"/calendar"_s,
                                   u"/manageOrder"_s,
                                   u"/manageImage"_s,
                                   u"/editScript"_s,
                                   u"/manageContent"_s,
                                   u"/editContent"_s,
                                   u"/contactListPage"_s,
                                   u"/chatGroupListPage"_s,
                                   u"/conversationListPage"_s,
                                   u"/chatPage"_s};
        // Compares lists, so the order in which the routes were added matters as well as the set
        // of paths.
        QCOMPARE(table.paths(), expected);
        for (const QString &path : expected) {
            // A route's name is its path without the leading slash: "/chatPage" is found as
            // "chatPage".
            const RouteDefinition *route = table.byName(path.mid(1));
            QVERIFY2(route, qPrintable(path));
            QCOMPARE(route->path, path);
            // Only sign-in sits outside the navigation frame, and only it checks the session.
            QCOMPARE(route->framed, path != u"/login"_s);
            QCOMPARE(bool(route->redirect), path == u"/login"_s);
        }
        QVERIFY(!table.byName(QString()));
        QVERIFY(!table.byName(u"nowhere"_s));
    }

    // The refused routes are, in order: a path already taken, one without a leading slash, the
    // bare "/" and one without a builder. setBuilder replaces the builder of a known path and does
    // not create a route.
    void tableRefusesBadAndDuplicateRoutes() {
        RouteTable table;
        QVERIFY(table.add({u"/a"_s, probe(), true, {}}));
        QVERIFY(!table.add({u"/a"_s, probe(), true, {}}));
        QVERIFY(!table.add({u"a"_s, probe(), true, {}}));
        QVERIFY(!table.add({u"/"_s, probe(), true, {}}));
        QVERIFY(!table.add({u"/b"_s, {}, true, {}}));
        QVERIFY(table.setBuilder(u"/a"_s, probe()));
        QVERIFY(!table.setBuilder(u"/zz"_s, probe()));
        // Refused calls leave nothing behind, so only the first route is listed.
        QCOMPARE(table.paths(), QStringList{u"/a"_s});
    }

    void openReplacesAndPushStacks() {
        Router router(probeTable());
        QSignalSpy changed(&router, &Router::locationChanged);
        QVERIFY(router.currentLocation().isEmpty());
        // With no page at all there is nothing to go back to, so back reports false, just as it
        // does later with a single page left.
        QVERIFY(!router.back());

        QVERIFY(QCoro::waitFor(router.openNamed(u"a"_s, {{u"status"_s, u"0"_s}})));
        QPointer<QWidget> first = router.currentPage();
        // The cast holds because the builders in probeTable create nothing but ProbePage objects.
        QCOMPARE(static_cast<ProbePage *>(first.data())->built.text(u"status"_s), u"0"_s);
        QVERIFY(QCoro::waitFor(router.pushNamed(u"b"_s)));
        QCOMPARE(router.depth(), 2);
        QCOMPARE(router.currentLocation().path, u"/b"_s);
        QVERIFY(first); // still there under the pushed page

        QVERIFY(router.back());
        QCOMPARE(router.depth(), 1);
        QCOMPARE(router.currentPage(), first.data());
        QVERIFY(first->isVisible() || !router.isVisible());
        QVERIFY(!router.back()); // the last page stays

        QVERIFY(QCoro::waitFor(router.push(RouteLocation::parse(u"/b?x=1"_s))));
        // The stack holds "/a" and "/b" here. Opening drops both and leaves one new page, so even
        // the "/a" page is a fresh one and the old one must go.
        QVERIFY(QCoro::waitFor(router.open(RouteLocation::parse(u"/a"_s))));
        QCOMPARE(router.depth(), 1);
        QTRY_VERIFY(!first); // replaced pages are freed
        const QStringList paths = [&] {
            QStringList result;
            for (const QList<QVariant> &args : std::as_const(changed))
                result << args.first().value<RouteLocation>().path;
            return result;
        }();
        // One signal for each successful move: open, push, back, push, open. The two refused back
        // calls add nothing.
        QCOMPARE(paths, (QStringList{u"/a"_s, u"/b"_s, u"/a"_s, u"/b"_s, u"/a"_s}));
    }

    void failedNavigationLeavesTheCurrentPage_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("unknown path") << u"/nowhere"_s;
        QTest::newRow("page needs a parameter") << u"/needsId"_s;
        QTest::newRow("empty") << QString();
    }
    void failedNavigationLeavesTheCurrentPage() {
        QFETCH(QString, target);
        Router router(probeTable());
        QVERIFY(QCoro::waitFor(router.openNamed(u"a"_s)));
        QWidget *page = router.currentPage();
        QSignalSpy changed(&router, &Router::locationChanged);
        // Both ways of navigating are tried, since each could damage the stack differently: open
        // by clearing it, push by growing it.
        QVERIFY(!QCoro::waitFor(router.open(RouteLocation::parse(target))));
        QVERIFY(!QCoro::waitFor(router.push(RouteLocation::parse(target))));
        QCOMPARE(router.currentPage(), page);
        QCOMPARE(router.depth(), 1);
        QCOMPARE(changed.count(), 0);
        // The same path works once the id is given, which shows that the refusal came from the
        // missing value and that the router still navigates after failures.
        QVERIFY(QCoro::waitFor(router.open(RouteLocation::parse(u"/needsId?id=3"_s))));
    }

    void loginSendsASignedInUserToTheOrderList_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("shown");
        QTest::newRow("valid session") << true << u"/manageOrder"_s;
        QTest::newRow("no session") << false << u"/login"_s;
    }
    void loginSendsASignedInUserToTheOrderList() {
        QFETCH(bool, signedIn);
        QFETCH(QString, shown);
        int checks = 0;
        // This lambda is not a coroutine itself; it only hands on the task from answerLater, which
        // takes its arguments by value. The captured references are therefore used just during the
        // call, while the test's locals are alive.
        Router router(createAppRoutes([&]() -> QCoro::Task<bool> {
            ++checks;
            return answerLater(signedIn, 5);
        }));
        QSignalSpy changed(&router, &Router::locationChanged);
        QVERIFY(QCoro::waitFor(router.openNamed(u"login"_s)));
        QCOMPARE(checks, 1);
        QCOMPARE(router.currentLocation().path, shown);
        // The sign-in page is never built on the way to the order list.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(router.findChildren<PlaceholderPage *>().size(), 1);
        auto *page = qobject_cast<PlaceholderPage *>(router.currentPage());
        QVERIFY(page);
        // The placeholder's section tells which route built it, so the page is checked as well as
        // the reported location.
        QCOMPARE(page->section(), signedIn ? u"订单"_s : u"登录"_s);
        QVERIFY(page->findChild<QLabel *>(u"placeholderMessage"_s)->text() ==
                PlaceholderPage::notAvailableText());

        // No other route asks about the session.
        QVERIFY(QCoro::waitFor(router.openNamed(u"settings"_s)));
        QCOMPARE(checks, 1);
    }

    // "/slow" redirects to "/b" after 50 ms. Opening "/a" in the meantime must make the older
    // navigation give up, so its late answer changes nothing.
    void newerNavigationWinsOverAPendingRedirect() {
        RouteTable table = probeTable();
        table.add({u"/slow"_s, probe(), true,
                   [](const RouteLocation &) -> QCoro::Task<std::optional<RouteLocation>> {
                       // The outer lambda returns at once, long before the wait ends. The target
                       // is passed as a by-value parameter because that is copied into the
                       // coroutine's frame; a capture would die with the temporary lambda.
                       return [](RouteLocation to) -> QCoro::Task<std::optional<RouteLocation>> {
                           co_await answerLater(true, 50);
                           co_return answerCopy(to);
                       }(RouteLocation{u"/b"_s, {}});
                   }});
        Router router(std::move(table));
        // Runs up to its first suspension right away and is then left pending, so the next line
        // really overlaps with it.
        QCoro::Task<bool> slow = router.openNamed(u"slow"_s);
        QVERIFY(QCoro::waitFor(router.openNamed(u"a"_s)));
        // The overtaken navigation reports false. Had it won, the path below would be "/b".
        QVERIFY(!QCoro::waitFor(std::move(slow)));
        QCOMPARE(router.currentLocation().path, u"/a"_s);
        QCOMPARE(router.depth(), 1);
    }

    // "/x" redirects to itself, so following it would never end. The router has to stop by itself,
    // report false and show no page.
    void redirectLoopsStop() {
        RouteTable table;
        table.add(
            {u"/x"_s, probe(), true, [](const RouteLocation &) -> QCoro::Task<std::optional<RouteLocation>> {
                 return []() -> QCoro::Task<std::optional<RouteLocation>> {
                     co_return RouteLocation{u"/x"_s, {}};
                 }();
             }});
        Router router(std::move(table));
        // Must come before the navigation. It also makes the warning compulsory, since Qt Test
        // fails a test whose expected message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"redirects loop"_s));
        QVERIFY(!QCoro::waitFor(router.openNamed(u"x"_s)));
        QVERIFY(router.currentLocation().isEmpty());
    }

    void framedRoutesShareOneFrameUntilSignIn() {
        Router router(probeTable());
        int framesMade = 0;
        // Follows the newest frame without owning it, and turns null when the router disposes of
        // it.
        QPointer<RecordingFrame> frame;
        router.setFrameBuilder([&]() -> RouteFrame * {
            ++framesMade;
            frame = new RecordingFrame;
            return frame;
        });
        // The router must be on screen, because a child widget reports itself visible only when
        // its parents are visible too.
        router.show();

        QVERIFY(QCoro::waitFor(router.openNamed(u"login"_s)));
        QCOMPARE(framesMade, 0); // sign-in stands alone
        QVERIFY(!router.frame());

        QVERIFY(QCoro::waitFor(router.openNamed(u"a"_s)));
        QVERIFY(QCoro::waitFor(router.pushNamed(u"b"_s)));
        QVERIFY(router.back());
        QVERIFY(QCoro::waitFor(router.openNamed(u"b"_s)));
        // Opening, pushing, going back and opening again all used the frame made for the first
        // framed page.
        QCOMPARE(framesMade, 1);
        QCOMPARE(router.frame(), frame.data());
        // Going back hands the earlier page to the frame again, which is why "/a" appears twice
        // although it was opened once.
        QCOMPARE(frame->shown, (QStringList{u"/a"_s, u"/b"_s, u"/a"_s, u"/b"_s}));
        QCOMPARE(router.currentPage()->parentWidget(), frame.data());
        QVERIFY(frame->isVisible());

        QVERIFY(QCoro::waitFor(router.openNamed(u"login"_s)));
        QVERIFY(!router.frame());
        QTRY_VERIFY(!frame); // disposed with the framed pages
        QVERIFY(QCoro::waitFor(router.openNamed(u"a"_s)));
        QCOMPARE(framesMade, 2); // the next sign-in gets a new frame
    }
};

TW_TEST_WIDGETS_MAIN(RouterTest)
#include "tst_router.moc"
