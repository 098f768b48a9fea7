/*
 * Tests the page that lists a user's posts by status, using a real BackendClient over a fake
 * transport. Replies are lined up for the list path before the page is made, because making it
 * starts the first load; the tests then check the requests sent, the page's state and its widgets.
 * The page state decides when to load and how to merge the results. It spaces its loads by the
 * installed clock, so tests move the manual clock to get past a guard or to stay just inside it.
 */
#include "composition/appComposition.h"
#include "controls/theme.h"
#include "pages/contentPages/manageContentPage.h"
#include "pages/orderPages/orderDetailsPanel.h"
#include "provider/common/appEvents.h"
#include "provider/content/manageContentPageState.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/content/getContentServe.h"
#include "services/storage/storage.h"
#include "utils/clock.h"

#include "fakeBackendTransport.h"
#include "testEnvironment.h"

#include "imagecache/networkImageCache.h"

#include <QAction>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

const QString listPath = QString::fromUtf16(GetContentServe::listPath);

// Builds a complete post as the backend would send it. The prices and counts reappear in the text
// of the context card tested in cardsOpenTheEditorAndShowFigures, so a change here has to be made
// there as well.
QJsonObject post(qint64 id) {
    const QJsonObject place{
        {u"city"_s, u""_s}, {u"country"_s, u""_s}, {u"district"_s, u""_s}, {u"id"_s, 238}};
    // A copy of its own: inserting into it leaves place without the extra fields.
    QJsonObject photoPlace = place;
    photoPlace.insert(u"latitude"_s, u""_s);
    photoPlace.insert(u"longitude"_s, u""_s);
    photoPlace.insert(u"location_desc"_s, u""_s);
    return {{u"attach_picture"_s, QJsonArray{}},
            {u"content"_s, u"正文"_s},
            {u"cover_url"_s, u""_s},
            {u"id"_s, id},
            {u"group_img_price"_s, 120},
            {u"my_favorite_info"_s, QJsonObject{{u"id"_s, 0}, {u"is_favorited"_s, false}}},
            {u"my_like_info"_s, QJsonObject{{u"id"_s, 0}, {u"is_liked"_s, false}}},
            {u"num_likes"_s, 86},
            {u"num_favorites"_s, 31},
            {u"num_forwards"_s, 0},
            {u"num_comments"_s, 0},
            {u"num_views"_s, 12800},
            {u"num_reads"_s, 940},
            {u"photo_location_info"_s, photoPlace},
            {u"post_location_info"_s, place},
            {u"single_img_price"_s, 10},
            {u"title"_s, u"作品 %1"_s.arg(id)},
            {u"updatetime"_s, 1},
            {u"user_info"_s, QJsonObject{{u"avatar_url"_s, u""_s},
                                         {u"id"_s, 42},
                                         {u"name"_s, u"卖家"_s},
                                         {u"my_follow_id"_s, 0},
                                         {u"is_my_follow"_s, false},
                                         {u"follow_me_id"_s, 0},
                                         {u"is_follow_me"_s, false}}},
            {u"status"_s, 0},
            {u"type"_s, 2}};
}

// The ids run upwards from firstId, so posts(30, 31) gives 31 to 60 and the tests can tell which
// reply a post came from.
QJsonArray posts(int count, qint64 firstId = 1) {
    QJsonArray page;
    for (int i = 0; i < count; ++i)
        page.append(post(firstId + i));
    return page;
}

} // namespace

class ManageContentPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock;
    std::unique_ptr<BackendClient> m_client;
    // Borrowed from m_client, which owns the transport, and valid until cleanup() resets the
    // client.
    FakeBackendTransport *m_fake = nullptr;
    std::unique_ptr<NetworkImageCache> m_images;
    AppEvents m_events;

    // The page works with the client of the current test, so tests hold it in a local variable
    // that is gone before cleanup() drops the client.
    std::unique_ptr<ManageContentPage> makePage(const QList<int> &status) {
        std::unique_ptr<ManageContentPage> page(
            createManageContentPage(status, *m_client, *m_images, m_events));
        page->resize(1000, 700);
        return page;
    }

    // Waits until the state has no load running.
    static bool settle(const ManageContentPage &page) {
        // Gives false if the state is still loading after 2 seconds of real time. Events are
        // processed meanwhile, but the manual clock does not move.
        return QTest::qWaitFor([&page] { return page.state().loadIdle(); }, 2000);
    }

    // Needs at least one request to have been sent, as last() may not be called on an empty list.
    QUrlQuery lastQuery() const { return QUrlQuery(m_fake->requests().last().url); }

private slots:
    void initTestCase() {
        QVERIFY(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))));
        ConstantUserId::setCurrentUserId(42);
        // The cache is given no network manager; the posts built above carry empty cover and
        // avatar addresses.
        m_images = std::make_unique<NetworkImageCache>(nullptr, m_dir.filePath(u"images"_s));
    }

    void init() {
        Clock::install(&m_clock);
        m_clock.advance(10'000);
        auto fake = std::make_unique<FakeBackendTransport>();
        // The pointer has to be taken before the move below, which leaves the unique_ptr empty.
        m_fake = fake.get();
        m_client = std::make_unique<BackendClient>(std::move(fake));
    }

    // Replies still held back are released while the transport exists. Resetting the client then
    // destroys the transport and leaves m_fake dangling until the next init().
    void cleanup() {
        m_fake->release();
        m_client.reset();
        Clock::install(nullptr);
    }

    void cleanupTestCase() { Storage::instance().close(); }

    // A full page keeps paging open; a short or empty one ends it; a failure keeps it.
    void pagingEndsOnAShortPage_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<int>("page");
        // The page size is 30, and the last column is the page to ask for next. A full page moves
        // it to 2 and leaves more to come; 29 posts move it too but end the paging; an empty page
        // leaves it at 1.
        QTest::newRow("30 posts") << 0 << 30 << true << 2;
        QTest::newRow("29 posts") << 0 << 29 << false << 2;
        QTest::newRow("no posts") << 0 << 0 << false << 1;
        // The refused reply carries 30 posts as well, so this row shows that the code is looked at
        // before the data.
        QTest::newRow("refused") << 1 << 30 << true << 1;
    }
    void pagingEndsOnAShortPage() {
        QFETCH(int, code);
        QFETCH(int, count);
        QFETCH(bool, hasMore);
        QFETCH(int, page);
        m_fake->replyEnvelope(listPath, code, posts(count), u"失败"_s);
        auto shown = makePage({0});
        QVERIFY(settle(*shown));
        QCOMPARE(shown->state().hasMore(), hasMore);
        QCOMPARE(shown->state().page(), page);
        QCOMPARE(shown->state().posts().size(), code == 0 ? count : 0);
        // The request was for page 1, even where the state has meanwhile moved on to 2.
        const QUrlQuery sent = lastQuery();
        QCOMPARE(sent.queryItemValue(u"page"_s), u"1"_s);
        QCOMPARE(sent.queryItemValue(u"pageSize"_s), u"30"_s);
        QCOMPARE(sent.queryItemValue(u"sort_field"_s), u"updatetime"_s);
        QCOMPARE(sent.queryItemValue(u"sort_type"_s), u"desc"_s);
        QCOMPARE(shown->grid()->model()->rowCount(), code == 0 ? count : 0);
    }

    // Scrolling to the end loads the next page, but not within 500 ms of the last load, and a
    // failed load is tried again by the next scroll.
    void scrollingLoadsTheNextPageWithGuards() {
        // The replies are used in this order: a full first page, a refusal, then the second page
        // with the ids 31 to 60.
        m_fake->replyEnvelope(listPath, 0, posts(30));
        m_fake->replyEnvelope(listPath, 5, QJsonArray{}, u"失败"_s);
        m_fake->replyEnvelope(listPath, 0, posts(30, 31));
        auto shown = makePage({0});
        QVERIFY(settle(*shown));
        ManageContentPageState &state = shown->state();
        // Close enough to the end to load, but just 300 ms after the first load, so the guard
        // holds it back.
        m_clock.advance(300);
        QCoro::waitFor(state.onScrolled(995, 1000));
        QCOMPARE(m_fake->requestCount(listPath), 1);
        // Now 600 ms have passed and the guard is open, so the position alone decides: 500 of 1000
        // sends nothing, 990 does.
        m_clock.advance(300);
        QCoro::waitFor(state.onScrolled(500, 1000)); // not near the end
        QCOMPARE(m_fake->requestCount(listPath), 1);
        QCoro::waitFor(state.onScrolled(990, 1000));
        QCOMPARE(m_fake->requestCount(listPath), 2); // refused
        QCOMPARE(state.posts().size(), 30);
        QVERIFY(state.hasMore());
        QVERIFY(state.loadIdle());
        // Long enough to clear the guard even when it is counted from the failed load.
        m_clock.advance(600);
        QCoro::waitFor(state.onScrolled(1000, 1000));
        // The refusal did not move the page number, so the same page is asked for again and no
        // posts are skipped.
        QCOMPARE(lastQuery().queryItemValue(u"page"_s), u"2"_s);
        QCOMPARE(state.posts().size(), 60);
        QCOMPARE(state.page(), 3);
    }

    // "a'b" typed and submitted sends "ab"; sorting within a second of a load changes the label
    // but sends nothing.
    void searchAndSortRefresh() {
        m_fake->replyEnvelope(listPath, 0, posts(3));
        auto shown = makePage({0});
        QVERIFY(settle(*shown));
        auto *search = shown->findChild<QLineEdit *>(u"searchBox"_s);
        QCOMPARE(search->placeholderText(), u"搜索标题、正文"_s);
        // Just past the one-second guard, so the search below is sent at once.
        m_clock.advance(1001);
        QTest::keyClicks(search, u"a'b"_s);
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(settle(*shown));
        QCOMPARE(m_fake->requestCount(listPath), 2);
        QCOMPARE(lastQuery().queryItemValue(u"keywords"_s), u"ab"_s);
        QCOMPARE(lastQuery().queryItemValue(u"page"_s), u"1"_s);

        // 400 ms after the search load: the choice is kept and shown, but not sent.
        m_clock.advance(400);
        QCoro::waitFor(shown->state().chooseSortField(u"num_likes"_s));
        QCOMPARE(m_fake->requestCount(listPath), 2);
        auto *label = shown->findChild<QToolButton *>(u"sortFieldButton"_s);
        QCOMPARE(label->text(), u"按照点赞数降序"_s);
        // With the 400 ms before, 1100 ms have passed since the search, so this choice is sent.
        // The request also carries the field chosen earlier, which had been held back.
        m_clock.advance(700);
        QCoro::waitFor(shown->state().chooseSortType(u"asc"_s));
        QCOMPARE(m_fake->requestCount(listPath), 3);
        QCOMPARE(lastQuery().queryItemValue(u"sort_field"_s), u"num_likes"_s);
        QCOMPARE(lastQuery().queryItemValue(u"sort_type"_s), u"asc"_s);
        QCOMPARE(label->text(), u"按照点赞数升序"_s);
    }

    void sortLabels_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("updatetime asc") << u"updatetime"_s << u"asc"_s << u"按照修改时间升序"_s;
        QTest::newRow("updatetime desc") << u"updatetime"_s << u"desc"_s << u"按照修改时间降序"_s;
        QTest::newRow("set price") << u"group_img_price"_s << u"desc"_s << u"按照套图价格降序"_s;
        QTest::newRow("single price") << u"single_img_price"_s << u"asc"_s << u"按照单图价格升序"_s;
        QTest::newRow("favourites") << u"num_favorites"_s << u"desc"_s << u"按照收藏数降序"_s;
    }
    void sortLabels() {
        QFETCH(QString, field);
        QFETCH(QString, type);
        QFETCH(QString, label);
        QCOMPARE(ManageContentPageState::sortLabel(field, type), label);
    }

    // From the published entry to the drafts entry shortly after a load: the published posts go
    // at once, and the drafts come from page 1 with the default sort and an empty search box.
    void switchingStatusGroupResets() {
        // The first ids 1, 100 and 200 show which reply is on display: the first load, the
        // re-sorted list or the drafts.
        m_fake->replyEnvelope(listPath, 0, posts(30));
        m_fake->replyEnvelope(listPath, 0, posts(2, 100));
        m_fake->replyEnvelope(listPath, 0, posts(2, 200));
        auto shown = makePage({0});
        QVERIFY(settle(*shown));
        auto *search = shown->findChild<QLineEdit *>(u"searchBox"_s);
        // Put in without Return, so it sends no request; the count of 2 below is the first load
        // and the sorting.
        search->insert(u"雾"_s);
        m_clock.advance(1001);
        QCoro::waitFor(shown->state().chooseSortField(u"num_likes"_s));
        QCOMPARE(m_fake->requestCount(listPath), 2);

        m_clock.advance(200);
        // The old posts, the sort field and the search text go at once, while the new request
        // waits for the guard, 200 ms into its second.
        shown->showStatus({1});
        QVERIFY(shown->state().posts().isEmpty());
        QCOMPARE(shown->state().sortField(), u"updatetime"_s);
        QCOMPARE(search->text(), QString());
        QCOMPARE(m_fake->requestCount(listPath), 2);
        m_clock.advance(800); // exactly at the end of the guard: still held back
        QCOMPARE(m_fake->requestCount(listPath), 2);
        // At 1001 ms the postponed load starts by itself, with no further action from the user.
        // The count is read straight after the clock moves, so the request must go out within that
        // call.
        m_clock.advance(1);
        QCOMPARE(m_fake->requestCount(listPath), 3);
        QVERIFY(settle(*shown));
        const QUrlQuery sent = lastQuery();
        QCOMPARE(sent.allQueryItemValues(u"status"_s), QStringList{u"1"_s});
        QCOMPARE(sent.queryItemValue(u"page"_s), u"1"_s);
        QCOMPARE(sent.queryItemValue(u"sort_field"_s), u"updatetime"_s);
        QCOMPARE(sent.queryItemValue(u"sort_type"_s), u"desc"_s);
        // An empty keyword and a missing one look the same here, so either is accepted.
        QCOMPARE(sent.queryItemValue(u"keywords"_s), QString());
        QCOMPARE(shown->state().posts().size(), 2);
        QCOMPARE(shown->state().posts().first().id, 200);
    }

    // A reply to the old group that arrives after the switch is dropped.
    void lateReplyOfTheOldGroupIsDropped() {
        // The first load gets no answer until release(), while the next request is answered
        // straight away.
        m_fake->hang(listPath, FakeBackendTransport::envelope(0, posts(5)));
        m_fake->replyEnvelope(listPath, 0, posts(1, 300));
        auto shown = makePage({0});
        m_clock.advance(2000);
        shown->showStatus({1});
        // Settling here also shows that the old load, still unanswered, does not keep the state
        // busy.
        QVERIFY(settle(*shown));
        // The five old posts arrive now. Were they taken, the list would no longer hold the single
        // post 300.
        m_fake->release();
        QTest::qWait(20);
        QCOMPARE(shown->state().posts().size(), 1);
        QCOMPARE(shown->state().posts().first().id, 300);
    }

    void cardsOpenTheEditorAndShowFigures() {
        m_fake->replyEnvelope(listPath, 0, posts(2, 7001));
        auto shown = makePage({0});
        QVERIFY(settle(*shown));
        QSignalSpy routes(&m_events, &AppEvents::routeRequested);
        // The argument is a row counted from 0, so row 1 is the second post, with id 7002.
        shown->openPost(1);
        QCOMPARE(routes.size(), 1);
        QCOMPARE(routes.first().at(0).toString(), u"editContent"_s);
        QCOMPARE(routes.first().at(1).value<AppEvents::Query>(),
                 (AppEvents::Query{{u"content_id"_s, u"7002"_s}}));
        QCOMPARE(routes.first().at(2).value<AppEvents::RouteMode>(), AppEvents::RouteMode::Push);
        // 12800 views are shown in units of ten thousand and rounded to one decimal, 1.28 to 1.3w,
        // while 940 reads stay below that unit and are shown in full.
        shown->showContextCard(0, QPoint(100, 100));
        QCOMPARE(
            shown->contextCard()->text(),
            u"图片：0张\n单图：10积分/张\n套图：120积分/套\n曝光：1.3w\n阅读：940\n点赞：86\n收藏：31"_s);
    }

    void emptyListSaysSo() {
        m_fake->replyEnvelope(listPath, 0, QJsonArray{});
        auto shown = makePage({4, 5});
        // The page has to be shown, because isVisible() below is false for a child of a hidden
        // window.
        shown->show();
        QVERIFY(settle(*shown));
        // An entry can cover several statuses; each is sent as a status item of its own, in the
        // order given.
        QCOMPARE(lastQuery().allQueryItemValues(u"status"_s), (QStringList{u"4"_s, u"5"_s}));
        auto *empty = shown->findChild<QLabel *>(u"emptyLabel"_s);
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), u"暂无数据"_s);
    }
};

TW_TEST_WIDGETS_MAIN(ManageContentPageTest)
#include "tst_manageContentPage.moc"
