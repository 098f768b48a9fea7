// The order list page offscreen: what it shows, its menus and labels, opening an order, the
// details panel, paging by scrolling and the reset when the status group changes.
#include "composition/appComposition.h"
#include "controls/dialogs/toast.h"
#include "pages/orderPages/manageOrderPage.h"
#include "pages/orderPages/orderCardDelegate.h"
#include "pages/orderPages/orderCardTexts.h"
#include "pages/orderPages/orderDetailsPanel.h"
#include "provider/order/manageOrderPageState.h"
#include "provider/order/orderListSource.h"
#include "services/constantData/constantUserId.h"
#include "services/format/formatDate.h"
#include "services/route/simpleRouteService.h"
#include "services/storage/storage.h"
#include "utils/clock.h"

#include "imagecache/networkImageCache.h"

#include "fakeOrderListSource.h"
#include "testEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {

// Drives a ManageOrderPage through its widgets while a fake source supplies planned pages of
// orders. Most tests call openPage(), act on widgets found by object name, then check the visible
// text, the queries the source recorded and the routes collected in m_routes. Source, events and
// image cache live for the whole run; the page and the route list start fresh for every test. Time
// comes from a manual clock, so tests advance it themselves before actions that send another
// query. kUser is the signed-in user, and each order has that user on one side.
constexpr qint64 kUser = 2;

ManageOrderData order(qint64 id, int goodsType = 1, qint64 buyerId = 7) {
    ManageOrderData o;
    o.id = id;
    o.theme = u"毕业照 %1"_s.arg(id);
    o.goodsTypeId = goodsType;
    o.buyerId = buyerId;
    // Keeps kUser a party to the order: buyer 7 gives seller kUser, buyer kUser gives seller 9.
    // The names below stay the same in both cases.
    o.sellerId = buyerId == kUser ? 9 : kUser;
    o.buyerName = u"林小满"_s;
    o.sellerName = u"光影工作室"_s;
    o.buyerPhaseGuide = u"等待卖家上传原图"_s;
    o.sellerPhaseGuide = u"请上传原图"_s;
    o.totalPrice = 399.5;
    o.beginTime = 1717200000;
    o.endTime = 1717207200;
    o.locationName = u"西湖"_s;
    o.coverUrl = u"https://pictures.invalid/%1.jpg"_s.arg(id);
    return o;
}

// Ids run on from firstId, so orders(30) and orders(30, 31) give 1 to 30 and 31 to 60 without
// duplicates across pages.
QList<ManageOrderData> orders(int count, qint64 firstId = 1) {
    QList<ManageOrderData> list;
    for (int i = 0; i < count; ++i)
        list << order(firstId + i);
    return list;
}

// Separators become a dash, so a comparison also covers where they stand in the menu.
QStringList texts(const QMenu *menu) {
    QStringList list;
    for (const QAction *action : menu->actions())
        list << (action->isSeparator() ? u"—"_s : action->text());
    return list;
}

// Matches the whole text and returns null if no entry has it. Callers use the result unchecked, so
// the text must be exactly that of the menu entry.
QAction *action(const QMenu *menu, const QString &text) {
    for (QAction *candidate : menu->actions())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// Toasts are looked up by top-level window, not by page, hence page->window().
QStringList toastTexts(QWidget *page) {
    QStringList list;
    for (Toast *toast : Toast::activeToasts(page->window()))
        list << toast->text();
    return list;
}

} // namespace

// Holds what the page refers to next to the page itself. QtTest runs the private slots in order of
// declaration, with init() and cleanup() around each test and each data row.
class OrdersPageTest : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    AppEvents m_events;
    // Filled by the handler connected in initTestCase() and emptied in init(), so it holds the
    // routes of the current test only.
    QList<std::pair<QString, SimpleRouteService::Query>> m_routes;
    std::unique_ptr<NetworkImageCache> m_images;
    FakeOrderListSource m_source;
    // Declared last so that it is destroyed first: the page is built on references to the source,
    // the image cache and the events above.
    std::unique_ptr<ManageOrderPage> m_page;

    // Each inner list is one page of answers. The plan has to be in place before the page exists,
    // because opening it already sends the first query. The returned reference is valid until
    // cleanup() or the next openPage().
    ManageOrderPage &openPage(const QList<QList<ManageOrderData>> &pages, QList<int> codes = {0}) {
        m_source.plan(pages);
        m_page.reset(createManageOrderPage(codes, m_source, *m_images, m_events));
        m_page->resize(1000, 700);
        m_page->show();
        // Delivers the pending show and layout events, so visibility and card positions can be
        // checked right away.
        QCoreApplication::processEvents();
        return *m_page;
    }
    QToolButton *button(const char *name) {
        return m_page->findChild<QToolButton *>(QString::fromLatin1(name));
    }
    // visualRect() is in viewport coordinates, so mouse events using this point must go to the
    // grid's viewport, not to the grid or the page.
    QPoint cardCentre(int row) {
        return m_page->grid()->visualRect(m_page->grid()->model()->index(row, 0)).center();
    }

private slots:
    void initTestCase() {
        const QString store =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/prefs.db"_s;
        QVERIFY(QCoro::waitFor(Storage::instance().init(store)));
        QCoro::waitFor(ConstantUserId::setData(kUser));
        // The source and ConstantUserId must agree on the user, since buyer or seller is decided
        // by comparing ids.
        m_source.userId = kUser;
        // No transport: pictures fail at once and the cards draw their placeholders.
        m_images = std::make_unique<NetworkImageCache>(nullptr, QDir::tempPath() + u"/tw-orders-page-test"_s);
        connect(&m_events, &AppEvents::routeRequested, this,
                [this](const QString &name, const AppEvents::Query &query, AppEvents::RouteMode mode) {
                    // QCOMPARE returns from this lambda only. A wrong mode marks the test as
                    // failed and leaves the route out of m_routes.
                    QCOMPARE(mode, AppEvents::RouteMode::Push); // going back returns to the list
                    m_routes.append({name, query});
                });
    }
    // The same clock object serves all tests, so they rely on relative steps and not on an
    // absolute time.
    void init() {
        Clock::install(&m_clock);
        m_routes.clear();
    }
    void cleanup() {
        // The page goes before the clock is uninstalled, so its destruction still runs under the
        // manual clock.
        m_page.reset();
        Clock::install(nullptr);
    }

    // No planned pages means no orders; the label then takes the place of the grid.
    void emptyListSaysSo() {
        ManageOrderPage &page = openPage({});
        auto *empty = page.findChild<QLabel *>(u"emptyLabel"_s);
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), u"暂无数据"_s);
        QVERIFY(!page.grid()->isVisible());
    }

    void headerAndCards() {
        ManageOrderPage &page = openPage({orders(3)});
        QVERIFY(page.grid()->isVisible());
        QVERIFY(!page.findChild<QLabel *>(u"emptyLabel"_s)->isVisible());
        QCOMPARE(page.grid()->model()->rowCount(), 3);
        auto *search = page.findChild<QLineEdit *>(u"searchBox"_s);
        QCOMPARE(search->placeholderText(), u"搜索订单买家/卖家/主题/地址"_s);
        QCOMPARE(search->size(), QSize(400, 40));
        QCOMPARE(button("sortFieldButton")->text(), u"按照修改时间降序"_s);
        QCOMPARE(button("cleanupButton")->text(), u"全部"_s);
        // The counterpart of a seller is the buyer.
        QCOMPARE(page.grid()->model()->index(0, 0).data(Qt::UserRole + 3).toString(), u"林小满"_s);
        // Cards are painted (placeholders for the pictures that cannot load).
        QVERIFY(!page.grab().isNull());
        // The cell size follows the viewport, which is narrower than the page by whatever
        // surrounds the grid.
        QCOMPARE(page.grid()->gridSize(), OrderCardDelegate::cellSize(page.grid()->viewport()->width()));
    }

    // The rows fit a 200 pixel card plus 16 pixels of spacing, with columns rounded up: 432 / 216
    // is exactly 2, while 433 needs 3. The card is the rounded-down share less 16: 433 / 3 gives
    // 144, so 128; 1180 / 6 gives 196, so 180.
    void gridColumns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("one card") << 216 << 1 << 200;
        QTest::newRow("two cards exactly") << 432 << 2 << 200;
        QTest::newRow("just wider than two") << 433 << 3 << 128;
        QTest::newRow("wide window") << 1180 << 6 << 180;
    }
    void gridColumns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cardWidth);
        QCOMPARE(OrderCardDelegate::columnCount(width), columns);
        const QSize card = OrderCardDelegate::cardSize(width);
        QCOMPARE(card.width(), cardWidth);
        QVERIFY(card.width() <= 200);
        // Width to height is 3 to 4, rounded: 200 gives 267, 128 gives 171, 180 gives 240.
        QCOMPARE(card.height(), qRound(cardWidth / 0.75));
        // A row of cells wider than the view would push its last card to the next line, and the
        // column count would no longer hold.
        QVERIFY(OrderCardDelegate::cellSize(width).width() * columns <= width);
    }

    // Each choice must update its button or check mark and send one query that still carries the
    // earlier choices.
    void sortAndFilterMenus() {
        openPage({orders(3)});
        QMenu *direction = button("sortDirectionButton")->menu();
        QMenu *field = button("sortFieldButton")->menu();
        QMenu *cleanup = button("cleanupButton")->menu();
        QCOMPARE(texts(direction), (QStringList{u"升序"_s, u"降序"_s}));
        QCOMPARE(texts(field), (QStringList{u"修改时间"_s, u"拍摄时间"_s, u"订单总价"_s, u"—"_s}));
        QCOMPARE(texts(cleanup), (QStringList{u"全部"_s, u"未清理"_s, u"清理缓冲期"_s, u"已清理"_s}));
        QVERIFY(action(field, u"修改时间"_s)->isChecked());
        QVERIFY(action(direction, u"降序"_s)->isChecked());
        QVERIFY(action(cleanup, u"全部"_s)->isChecked());

        // The manual clock stands still unless advanced, so each choice gets its own 1.1 seconds
        // to keep the queries apart.
        m_clock.advance(1100);
        action(direction, u"升序"_s)->trigger();
        QCOMPARE(button("sortFieldButton")->text(), u"按照修改时间升序"_s);
        QVERIFY(action(direction, u"升序"_s)->isChecked());
        m_clock.advance(1100);
        action(field, u"拍摄时间"_s)->trigger();
        QCOMPARE(button("sortFieldButton")->text(), u"按照拍摄时间升序"_s);
        QVERIFY(action(field, u"拍摄时间"_s)->isChecked());
        QVERIFY(!action(field, u"修改时间"_s)->isChecked());

        m_clock.advance(1100);
        action(cleanup, u"清理缓冲期"_s)->trigger();
        QCOMPARE(button("cleanupButton")->text(), u"清理缓冲期"_s);
        m_clock.advance(1100);
        action(cleanup, u"已清理"_s)->trigger();
        QCOMPARE(button("cleanupButton")->text(), u"已清理"_s);
        const ManageOrderListQuery last = m_source.queries.last();
        // Comparing with an optional makes an unset flag fail, where a plain false could hide it.
        QCOMPARE(last.isCleared, std::optional(true));
        QCOMPARE(last.isClearing, std::optional(false));
        QCOMPARE(last.sortField, u"begin_time"_s);
        QCOMPARE(last.sortType, u"asc"_s);
        // One query from opening the page and one for each of the four menu choices.
        QCOMPARE(m_source.queries.size(), 5);
    }

    void searchIsSentOnEnterAndOnTheIcon() {
        ManageOrderPage &page = openPage({orders(3)});
        auto *search = page.findChild<QLineEdit *>(u"searchBox"_s);
        m_clock.advance(1100);
        search->setFocus();
        search->insert(u"西湖"_s); // as typed (QTest cannot type Chinese)
        QTest::keyClicks(search, u" 1"_s);
        QCOMPARE(m_source.queries.size(), 1); // typing alone sends nothing
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(m_source.queries.size(), 2);
        QCOMPARE(m_source.queries.last().keywords, u"西湖 1"_s);
        m_clock.advance(1100);
        search->setText(u"断桥"_s);
        page.findChild<QAction *>(u"searchAction"_s)->trigger();
        QCOMPARE(m_source.queries.last().keywords, u"断桥"_s);
    }

    // With buyer 7 the signed-in user is the seller, so is_buyer is "false"; with kUser as buyer
    // it is "true". Goods type 2 is turned away with a toast whoever opens it.
    void openingAnOrder_data() {
        QTest::addColumn<int>("goodsType");
        QTest::addColumn<qint64>("buyer");
        QTest::addColumn<QString>("isBuyer"); // empty: no navigation
        QTest::newRow("other goods type") << 2 << qint64(7) << QString();
        QTest::newRow("seller opens") << 1 << qint64(7) << u"false"_s;
        QTest::newRow("buyer opens") << 1 << kUser << u"true"_s;
    }
    void openingAnOrder() {
        QFETCH(int, goodsType);
        QFETCH(qint64, buyer);
        QFETCH(QString, isBuyer);
        ManageOrderPage &page = openPage({{order(41, goodsType, buyer)}});
        QTest::mouseClick(page.grid()->viewport(), Qt::LeftButton, {}, cardCentre(0));
        // Toast and navigation exclude each other, so each branch also checks that the other did
        // not happen.
        if (isBuyer.isEmpty()) {
            QVERIFY(m_routes.isEmpty());
            QCOMPARE(toastTexts(&page), QStringList{u"该类订单无需传图"_s});
        } else {
            QCOMPARE(m_routes.size(), 1);
            QCOMPARE(m_routes[0].first, u"manageImage"_s);
            QCOMPARE(m_routes[0].second,
                     (SimpleRouteService::Query{{u"order_id"_s, u"41"_s}, {u"is_buyer"_s, isBuyer}}));
            QVERIFY(toastTexts(&page).isEmpty());
        }
    }

    // Row 1 holds order 2 and row 0 order 1, so the title shows which card the panel belongs to.
    // The expected times go through FormatDate as well, which keeps the check independent of the
    // machine's time zone.
    void detailsPanelOnRightClickAndLongPress() {
        ManageOrderPage &page = openPage({orders(2)});
        const QString expected =
            u"主题：毕业照 2\n价格：399.50元\n买家：林小满\n卖家：光影工作室\n买家阶段：等待卖家上传原图\n"
            u"卖家阶段：请上传原图\n开始时间："_s +
            FormatDate::int2DateTime(1717200000) + u"\n结束时间："_s + FormatDate::int2DateTime(1717207200) +
            u"\n约定地点：西湖"_s;
        QCOMPARE(OrderCardTexts::details(page.state().orders()[1]), expected);
        // Nine lines joined by eight breaks, with none after the last.
        QCOMPARE(expected.count(u'\n'), 8);

        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, cardCentre(1),
                                     page.grid()->viewport()->mapToGlobal(cardCentre(1)));
        QApplication::sendEvent(page.grid()->viewport(), &rightClick);
        QTRY_VERIFY(page.detailsPanel()->isVisible());
        QCOMPARE(page.detailsPanel()->text(), expected);
        // The widget is 20 pixels wider than its nominal panel width.
        QCOMPARE(page.detailsPanel()->width() - 20, OrderDetailsPanel::panelWidth);
        // Without hiding it, the long-press check below would pass on the panel left over from the
        // right click.
        page.detailsPanel()->hide();

        // Holding the button down on a card shows the panel instead of opening the order.
        QTest::mousePress(page.grid()->viewport(), Qt::LeftButton, {}, cardCentre(0));
        // The wait keeps the event loop running in real time with the button still down; m_clock
        // plays no part here.
        QTRY_VERIFY_WITH_TIMEOUT(page.detailsPanel()->isVisible(), 2000);
        QTest::mouseRelease(page.grid()->viewport(), Qt::LeftButton, {}, cardCentre(0));
        QVERIFY(page.detailsPanel()->text().startsWith(u"主题：毕业照 1\n"_s));
        // Checked after the release, since that is when a press could still count as a click and
        // open the order.
        QVERIFY(m_routes.isEmpty());
    }

    void scrollingToTheEndLoadsTheNextPage() {
        ManageOrderPage &page = openPage({orders(30), orders(30, 31)});
        QScrollBar *bar = page.grid()->verticalScrollBar();
        // Without a real scroll range, the middle and the end would be the same position and the
        // test would prove nothing.
        QVERIFY(bar->maximum() > 10);
        m_clock.advance(600);
        bar->setValue(bar->maximum() / 2);
        // Still only the opening query: halfway down is too early to load more.
        QCOMPARE(m_source.queries.size(), 1);
        bar->setValue(bar->maximum());
        QCOMPARE(m_source.queries.size(), 2);
        QCOMPARE(m_source.queries.last().page, 2);
        // The second page is appended to the first, 30 + 30, rather than replacing it.
        QCOMPARE(page.grid()->model()->rowCount(), 60);
    }

    // The three planned pages answer the opening, the sort change and the new group, in that
    // order. The last has two orders, so the row count shows that the old list was replaced.
    void anotherStatusGroupResetsTheHeader() {
        ManageOrderPage &page = openPage({orders(3), orders(3), orders(2, 100)});
        auto *search = page.findChild<QLineEdit *>(u"searchBox"_s);
        m_clock.advance(1100);
        search->setText(u"毕业"_s);
        action(button("sortFieldButton")->menu(), u"订单总价"_s)->trigger();
        QCOMPARE(button("sortFieldButton")->text(), u"按照订单总价降序"_s);

        // Even text typed but not submitted must survive this call.
        page.showStatusGroup({0}); // the same group: nothing changes
        QCOMPARE(search->text(), u"毕业"_s);
        m_clock.advance(1100);
        page.showStatusGroup({2, 10, 11, 12, 110, 111, 112});
        QCOMPARE(search->text(), QString());
        QCOMPARE(button("sortFieldButton")->text(), u"按照修改时间降序"_s);
        QCOMPARE(button("cleanupButton")->text(), u"全部"_s);
        QCOMPARE(m_source.queries.last().statusCodes, (QList<int>{2, 10, 11, 12, 110, 111, 112}));
        QCOMPARE(page.grid()->model()->rowCount(), 2);
    }
};

// Q_OBJECT is used in a .cpp file, so the generated moc file has to be included after the class.
TW_TEST_WIDGETS_MAIN(OrdersPageTest)
#include "tst_orders_page.moc"
