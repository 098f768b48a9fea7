/*
 * Drives a ManageImagePage over in-memory services with simulated mouse input and checks what the
 * user would see: tab titles, toolbar, marks, menus, paging, uploads and the viewer. A test
 * usually fills folders of the fake disk through a Workspace, then calls open(), which builds the
 * page and runs its first load; pictures have to be there before that. Time comes from one manual
 * clock shared by the tests, so delays pass only when a test or settle() advances it. Results are
 * read back from the models, the widgets and the fakes. The last test leaves the page out and
 * shows a viewer alone over a source it releases by hand.
 */
#include "answerCopy.h"
#include "controls/customTabStrip.h"
#include "controls/customTabView.h"
#include "controls/myProgressIndicator.h"
#include "controls/pictureViewerDialog.h"
#include "pages/orderPages/manageImageGridDelegate.h"
#include "pages/orderPages/manageImageListDelegate.h"
#include "pages/orderPages/manageImagePage.h"
#include "provider/common/appEvents.h"
#include "provider/common/cloudDiskPictures.h"
#include "provider/transfer/transfersProvider.h"
#include "provider/workspace/manageImageTabModel.h"
#include "provider/workspace/orderTransferRecorder.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "utils/clock.h"

#include "testEnvironment.h"
#include "workspaceFakes.h"

#include "imagecache/imageByteSource.h"
#include "imagecache/networkImageCache.h"

#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QCoro/QCoroSignal>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using Tab = ManageImagePageState::Tab;

namespace {

// Pictures that arrive only when the test lets them.
class HeldSource : public QObject, public ImageByteSource {
    Q_OBJECT
public:
    // Read when a waiting fetch resumes, so it has to be filled before release(), not before the
    // request.
    QByteArray bytes;
    // Raised before the fetch starts to wait, so a value of 1 means that a request is pending, not
    // that it was answered.
    int asked = 0;
    // Wakes the fetches waiting at this moment. A signal is not remembered: a fetch that starts
    // later waits for the next release.
    void release() { emit released(); }
    QCoro::Task<std::optional<QByteArray>> fetch(QUrl) override {
        ++asked;
        auto waiting = qCoro(this, &HeldSource::released);
        co_await waiting;
        co_return answerCopy(bytes);
    }
signals:
    void released();
};

// Not owned. It is null until initTestCase() points it at the test object's clock, and settle()
// uses it without a check, so no Workspace may be opened before that.
ManualClock *testClock = nullptr;

// The page is opened for this number while the pictures are put under kDir, whose name starts with
// the same 42.
constexpr qint64 kOrder = 42;
const QString kDir = u"42_小林"_s;

// Pads to four digits: 3 gives IMG_0003.jpg and 10 gives IMG_0010.jpg, so up to 9999 the names
// sort like their numbers.
QString numbered(int i) {
    return u"IMG_%1.jpg"_s.arg(i, 4, 10, QChar(u'0'));
}

// A workspace page over in-memory services, shown offscreen at a desktop size.
struct Workspace {
    FakeWorkspaceOrders orders;
    WorkspaceTestDisk disk;
    FakeWorkspaceDesktop desktop;
    // Built from disk, so it has to stay declared after it; members are initialised in the order
    // of declaration.
    std::shared_ptr<FakeWorkspaceTransfers> transferBackend = std::make_shared<FakeWorkspaceTransfers>(disk);
    AppEvents events;
    TransfersProvider transfers{events, transferBackend};
    // The orders and the disk are members of this struct, so the shared pointers to them get
    // deleters that do nothing. An ordinary shared pointer would delete an object it does not own.
    OrderTransferRecorder recorder{
        transfers, std::shared_ptr<WorkspaceOrders>(&orders, [](WorkspaceOrders *) {}),
        std::make_shared<FakeWorkspaceChat>(),
        std::shared_ptr<WorkspaceCloudDisk>(&disk.disk(), [](WorkspaceCloudDisk *) {})};
    CloudDiskClients clients;
    // Declared after the services that its state is built from, so that it is destroyed before
    // them.
    std::unique_ptr<ManageImagePage> page;
    // Counts the calls of the page's back callback. Nothing closes the page, so a test can go back
    // twice.
    int backs = 0;

    Workspace() {
        orders.phase = OnlyOrderPhaseData{6, 6, 1};
        ServiceLimitData quota;
        quota.originalLimit = 3;
        orders.quota = quota;
    }
    // Names run from the number given: two pictures from 10 are IMG_0010.jpg and IMG_0011.jpg.
    // Tests give each folder its own range, so that a name tells which folder it came from.
    void add(const QString &folder, int count, int from = 0) {
        for (int i = from; i < from + count; ++i)
            disk.addPicture(kDir, folder, numbered(i));
    }
    // Opens the page and waits for its first load.
    ManageImagePage &open(bool isBuyer = false) {
        auto state = std::make_unique<ManageImagePageState>(
            kOrder, isBuyer,
            ManageImagePageState::Services{orders, disk.disk(), desktop, transfers, recorder, events});
        // Thumbnails from a disk nobody answers for: placeholders, which is all these tests need.
        page = std::make_unique<ManageImagePage>(
            std::move(state),
            [this](const QString &token) {
                return std::make_unique<CloudDiskPictures>(
                    std::make_shared<BaiduDiskManager>(clients, token));
            },
            [this] { ++backs; });
        // The size decides how much fits into a view. The scrolling tests need 50 rows or cells to
        // be taller than the viewport at this size.
        page->resize(1100, 700);
        page->show();
        (void)QTest::qWaitForWindowExposed(page.get());
        settle();
        return *page;
    }
    // Lets the load and the tab refreshes run to their end, stepping the clock through their
    // delays.
    void settle() {
        // Events are delivered before the clock moves, so that a delay they start is already
        // waiting when the time passes. Ten rounds let up to ten such delays follow one another;
        // each call therefore also moves the shared clock by ten refresh delays.
        for (int step = 0; step < 10; ++step) {
            QCoreApplication::processEvents();
            testClock->advance(ManageImagePageState::refreshDelayMs);
        }
        // Delivers what the last advance set off.
        QCoreApplication::processEvents();
    }
    // Finds by object name and returns null for an unknown one; most callers use the result
    // unchecked.
    QPushButton *button(const QString &name) const { return page->findChild<QPushButton *>(name); }
    // Returns the list or the grid, whichever the page uses now. Fetch it after useGrid(), or the
    // pointer may be to the view that has just been hidden.
    QListView *view(Tab tab) const { return page->currentView(tab); }
    // Counts the rows released to the view so far, not the pictures on the disk: 120 pictures give
    // 50 after opening.
    int rows(Tab tab) const { return view(tab)->model()->rowCount(); }
    // Clicks the strip at the middle of the tab, as a user does. The enum value serves as the
    // tab's index, so both have to keep the same order.
    void selectTab(Tab tab) {
        QWidget *strip = page->tabs()->strip();
        const QRect tabRect = page->tabs()->tabRect(int(tab));
        QTest::mouseClick(strip, Qt::LeftButton, {}, tabRect.center());
        QCoreApplication::processEvents();
    }
    // The button toggles, so it is clicked only when the page is in the other mode; asking for the
    // current mode changes nothing.
    void useGrid(bool grid) {
        if (page->state().isGridView() != grid)
            QTest::mouseClick(button(u"viewSwitch"_s), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // In viewport coordinates, which is why the clicks are sent to the viewport and not to the
    // view.
    QRect cell(Tab tab, int row) const { return view(tab)->visualRect(view(tab)->model()->index(row, 0)); }
    // A right click as the windowing system delivers it: press and context-menu event at the
    // pointer.
    void rightClick(Tab tab, int row) const {
        QWidget *viewport = view(tab)->viewport();
        const QPoint at = cell(tab, row).center();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        // Simulated mouse buttons do not produce a context-menu event by themselves, so it is
        // built here. It carries the global position too, against which pictureMenus() checks
        // where the menu opens.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &event);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    }
    // Keeps the order of the menu. A separator would show up as an empty text.
    QStringList menuTexts() const {
        QStringList texts;
        for (QAction *action : page->contextMenu()->actions())
            texts << action->text();
        return texts;
    }
};

} // namespace

// The clock belongs to the test object and not to a Workspace: it is installed once for the run,
// and its time only moves forward from one test to the next.
class ManageImagePageTest : public QObject {
    Q_OBJECT

    ManualClock m_clock{QDateTime(QDate(2025, 6, 1), QTime(10, 0)).toMSecsSinceEpoch()};

private slots:
    void initTestCase() {
        testClock = &m_clock;
        Clock::install(&m_clock);
    }
    // The clock is a member of this object, so it is taken out before it is destroyed; otherwise
    // the installed pointer would dangle.
    void cleanupTestCase() { Clock::install(nullptr); }
    // Runs before each test function and each data row. Ten seconds is far more than the 500 ms
    // release guard, so no test begins within a delay of the one before.
    void init() { m_clock.advance(10'000); }

    // The first tab gathers three folders, 3 + 2 + 1 = 6 pictures. The second shows the 2 of 待精修
    // and the third the 4 of 已精修.
    void headerAndTabTitlesShowTheOrder() {
        Workspace w;
        w.add(u"未处理原图"_s, 3);
        w.add(u"已推荐原图"_s, 2, 10);
        w.add(u"顾客初选"_s, 1, 20);
        w.add(u"待精修"_s, 2, 30);
        w.add(u"已精修"_s, 4, 40);
        ManageImagePage &page = w.open();
        QCOMPARE(page.findChild<QToolButton *>(u"orderTheme"_s)->text(), u"海边写真"_s);
        QTRY_COMPARE(page.tabs()->tabTitle(0), u"原图    6张"_s);
        QCOMPARE(page.tabs()->tabTitle(1), u"已选    2张"_s);
        QCOMPARE(page.tabs()->tabTitle(2), u"精修    4张"_s);
        QCOMPARE(w.rows(Tab::Originals), 6);
        QCOMPARE(w.rows(Tab::Picked), 2);
        QCOMPARE(w.rows(Tab::Refined), 4);

        // Both the arrow and the theme go back.
        QTest::mouseClick(page.findChild<QToolButton *>(u"backButton"_s), Qt::LeftButton);
        QTest::mouseClick(page.findChild<QToolButton *>(u"orderTheme"_s), Qt::LeftButton);
        QCOMPARE(w.backs, 2);
    }

    // "拍摄脚本" in the header opens the order's script, on either side.
    void scriptEntryOpensTheOrdersScript_data() {
        QTest::addColumn<bool>("isBuyer");
        QTest::newRow("seller") << false;
        QTest::newRow("buyer") << true;
    }
    void scriptEntryOpensTheOrdersScript() {
        QFETCH(bool, isBuyer);
        Workspace w;
        w.add(u"未处理原图"_s, 2);
        QStringList routes;
        QObject::connect(&w.events, &AppEvents::routeRequested, &w.events,
                         [&routes](const QString &name, const AppEvents::Query &query, AppEvents::RouteMode) {
                             // Name and order number go into one string, so a single comparison
                             // checks the route, its order and that it was asked for exactly once.
                             routes << name + u'?' + query.value(u"order_id"_s);
                         });
        ManageImagePage &page = w.open(isBuyer);
        QPushButton *script = w.button(u"scriptEntryButton"_s);
        QVERIFY(script && script->isVisible());
        QCOMPARE(script->text(), u"拍摄脚本"_s);
        QTest::mouseClick(script, Qt::LeftButton);
        QCOMPARE(routes, QStringList{u"editScript?"_s + QString::number(kOrder)});
        // The entry only asks for a route; it must not leave the page through the back callback as
        // well.
        QCOMPARE(w.backs, 0);
        QVERIFY(page.isVisible());
    }

    void emptyTabsSayWhy_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("text");
        QTest::newRow("原图") << int(Tab::Originals) << u"暂无数据"_s;
        QTest::newRow("已选") << int(Tab::Picked) << u"摄影师暂时还没有上传呦"_s;
        QTest::newRow("精修") << int(Tab::Refined) << u"暂无图片"_s;
    }
    void emptyTabsSayWhy() {
        QFETCH(int, tab);
        QFETCH(QString, text);
        Workspace w;
        ManageImagePage &page = w.open();
        MyProgressIndicator *empty = page.emptyIndicator(Tab(tab));
        QTRY_VERIFY(!empty->isLoading());
        QCOMPARE(empty->text(), text);
        // A widget on a tab that is not shown counts as invisible, so the text can be checked
        // before this click but the visibility only after it.
        w.selectTab(Tab(tab));
        QVERIFY(empty->isVisible());
        QVERIFY(!page.listView(Tab(tab))->isVisible());
        // The expected title is made from the title's own first word, so this checks the count and
        // the spacing, not the label.
        QCOMPARE(page.tabs()->tabTitle(tab), page.tabs()->tabTitle(tab).section(u' ', 0, 0) + u"    0张"_s);
    }

    void toolbarFollowsTheTab_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("shown");
        // Shared by the first and the third tab; the middle one has the copy button in place of
        // upload and download.
        const QStringList originals{u"viewSwitch"_s, u"selectAllButton"_s, u"uploadButton"_s,
                                    u"downloadButton"_s};
        QTest::newRow("原图") << int(Tab::Originals) << originals;
        QTest::newRow("已选") << int(Tab::Picked)
                              << QStringList{u"viewSwitch"_s, u"selectAllButton"_s, u"copyNamesButton"_s};
        QTest::newRow("精修") << int(Tab::Refined) << originals;
    }
    void toolbarFollowsTheTab() {
        QFETCH(int, tab);
        QFETCH(QStringList, shown);
        Workspace w;
        w.add(u"未处理原图"_s, 2);
        w.add(u"待精修"_s, 2, 10);
        w.open();
        w.selectTab(Tab(Tab::Refined)); // start elsewhere, then come to the tab
        // Makes the last click a real change of tab. For 精修 the path is 精修, 已选, 精修; for 原图 it is
        // 精修, 精修, 原图.
        w.selectTab(Tab(tab == int(Tab::Refined) ? Tab::Picked : Tab::Refined));
        w.selectTab(Tab(tab));
        QCOMPARE(int(w.page->state().currentTab()), tab);
        // Goes through all five buttons, so one that should be hidden but is shown fails too. A
        // new button has to be added here to be covered.
        for (const QString &name : {u"viewSwitch"_s, u"selectAllButton"_s, u"uploadButton"_s,
                                    u"downloadButton"_s, u"copyNamesButton"_s})
            QVERIFY2(w.button(name)->isVisible() == shown.contains(name), qPrintable(name));
        QCOMPARE(w.button(u"viewSwitch"_s)->text(), u"视图"_s);
        QCOMPARE(w.button(u"selectAllButton"_s)->text(), u"全选"_s);
    }

    void copyingFileNamesOfThePicks() {
        Workspace w;
        w.add(u"待精修"_s, 2, 10);
        w.open();
        w.selectTab(Tab::Picked);
        QTest::mouseClick(w.button(u"copyNamesButton"_s), Qt::LeftButton);
        // Each name is followed by a comma, the last one included.
        QCOMPARE(w.desktop.clipboard, u"IMG_0010.jpg,IMG_0011.jpg,"_s);
    }

    void checkboxesAndSelectAll_data() {
        QTest::addColumn<bool>("grid");
        QTest::newRow("list") << false;
        QTest::newRow("grid") << true;
    }
    void checkboxesAndSelectAll() {
        QFETCH(bool, grid);
        Workspace w;
        w.add(u"未处理原图"_s, 4);
        ManageImagePage &page = w.open();
        w.useGrid(grid);
        QListView *view = w.view(Tab::Originals);
        QVERIFY(view->isVisible());
        // The delegate tells where the checkbox lies within a cell, so the same clicks work for
        // the list and the grid without fixed offsets.
        auto *delegate = qobject_cast<ManageImageDelegate *>(view->itemDelegate());
        QVERIFY(delegate);
        const auto isSelected = [&](int row) {
            return view->model()->index(row, 0).data(ManageImageTabModel::SelectedRole).toBool();
        };

        // A click on a checkbox marks that picture only; a second click takes the mark away.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          delegate->checkboxRect(w.cell(Tab::Originals, 1)).center());
        QVERIFY(isSelected(1));
        QVERIFY(!isSelected(0));
        QVERIFY(!page.viewer()); // the checkbox opens nothing
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          delegate->checkboxRect(w.cell(Tab::Originals, 1)).center());
        QVERIFY(!isSelected(1));

        QTest::mouseClick(w.button(u"selectAllButton"_s), Qt::LeftButton);
        QCOMPARE(w.button(u"selectAllButton"_s)->text(), u"取消全选"_s);
        for (int row = 0; row < 4; ++row)
            QVERIFY(isSelected(row));
        // Unchecking one clears "全选".
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          delegate->checkboxRect(w.cell(Tab::Originals, 2)).center());
        QVERIFY(!isSelected(2));
        // Three of four are still marked, yet the button offers to select all again: it says 取消全选
        // only while every picture is marked.
        QCOMPARE(w.button(u"selectAllButton"_s)->text(), u"全选"_s);
    }

    void pictureMenus_data() {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<bool>("buyer");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("entries"); // empty: no menu opens
        const QStringList none;
        // Two views by two tabs by two roles make eight rows. The tab of picks opens no menu for
        // either role.
        for (bool grid : {false, true}) {
            const QByteArray view = grid ? "grid" : "list";
            QTest::newRow(QByteArray(view + ", 已选, seller").constData())
                << grid << false << int(Tab::Picked) << none;
            QTest::newRow(QByteArray(view + ", 已选, buyer").constData())
                << grid << true << int(Tab::Picked) << none;
            QTest::newRow(QByteArray(view + ", 原图, seller").constData())
                << grid << false << int(Tab::Originals)
                << QStringList{u"设为推荐"_s, u"下载样图"_s, u"下载高清图"_s};
            QTest::newRow(QByteArray(view + ", 原图, buyer").constData())
                << grid << true << int(Tab::Originals)
                << QStringList{u"预选"_s, u"确认精修"_s, u"下载样图"_s, u"下载高清图"_s};
        }
    }
    void pictureMenus() {
        QFETCH(bool, grid);
        QFETCH(bool, buyer);
        QFETCH(int, tab);
        QFETCH(QStringList, entries);
        Workspace w;
        w.add(u"未处理原图"_s, 3);
        w.add(u"待精修"_s, 3, 10);
        ManageImagePage &page = w.open(buyer);
        w.useGrid(grid);
        w.selectTab(Tab(tab));
        QVERIFY(w.view(Tab(tab))->isVisible());
        w.rightClick(Tab(tab), 1);
        QCoreApplication::processEvents();
        if (entries.isEmpty()) {
            // The menu object exists even when it was never opened, so the check is on its
            // visibility.
            QVERIFY(!page.contextMenu()->isVisible());
            return;
        }
        QTRY_VERIFY(page.contextMenu()->isVisible());
        QCOMPARE(w.menuTexts(), entries);
        QCOMPARE(page.contextMenu()->width(), ManageImagePage::menuWidth);
        // At the pointer.
        const QPoint pointer = w.view(Tab(tab))->viewport()->mapToGlobal(w.cell(Tab(tab), 1).center());
        // The distance adds both axes: an offset of 1 and 2 pixels passes, one of 2 and 2 does
        // not.
        QVERIFY((page.contextMenu()->geometry().topLeft() - pointer).manhattanLength() < 4);
        page.contextMenu()->close();
    }

    // The rows move under an open menu (here a recommendation withdrawn meanwhile): its choice
    // still acts on the picture it was opened for.
    void aMenuActsOnItsPictureAfterTheRowsMoved() {
        Workspace w;
        w.disk.addPicture(kDir, u"已推荐原图"_s, u"r.jpg"_s);
        w.add(u"未处理原图"_s, 3);
        ManageImagePage &page = w.open();
        // The recommended picture comes first, so the rows are r.jpg, IMG_0000, IMG_0001,
        // IMG_0002, and row 3 is the last of these.
        QCOMPARE(w.view(Tab::Originals)->model()->index(3, 0).data().toString(), numbered(2));
        w.rightClick(Tab::Originals, 3);
        QTRY_VERIFY(page.contextMenu()->isVisible());
        QCOMPARE(w.menuTexts().first(), u"设为推荐"_s);

        QCoro::waitFor(page.state().setRecommended(0, false));
        // The withdrawn picture has moved from row 0 to the end, so row 3 now holds r.jpg. A menu
        // that remembered the row number would recommend that one.
        QCOMPARE(w.view(Tab::Originals)->model()->index(3, 0).data().toString(), u"r.jpg"_s);
        page.contextMenu()->actions().first()->trigger();
        QTRY_COMPARE(w.disk.namesIn(kDir, u"压缩"_s, u"已推荐原图"_s), QStringList{numbered(2)});
        QCOMPARE(w.disk.namesIn(kDir, u"压缩"_s, u"未处理原图"_s),
                 (QStringList{numbered(0), numbered(1), u"r.jpg"_s}));
        page.contextMenu()->close();
    }

    void scrollingToTheEndReleasesTheNextPage_data() {
        QTest::addColumn<bool>("grid");
        QTest::newRow("list") << false;
        QTest::newRow("grid") << true;
    }
    void scrollingToTheEndReleasesTheNextPage() {
        QFETCH(bool, grid);
        Workspace w;
        w.add(u"未处理原图"_s, 120);
        w.open();
        w.useGrid(grid);
        // Rows are released 50 at a time, so the 120 pictures appear as 50, 100 and 120.
        QTRY_COMPARE(w.rows(Tab::Originals), 50);
        QScrollBar *bar = w.view(Tab::Originals)->verticalScrollBar();
        // With 10 pixels or less to scroll the view would already count as being at its end.
        QVERIFY(bar->maximum() > 10);

        // Short of the last 10 pixels nothing comes.
        m_clock.advance(1000);
        bar->setValue(bar->maximum() - 20);
        // Compared without waiting, because a release happens within the call that moves the bar.
        QCOMPARE(w.rows(Tab::Originals), 50);
        bar->setValue(bar->maximum());
        QCOMPARE(w.rows(Tab::Originals), 100);
        // Within 500 ms of that release, the end again releases nothing.
        QCoreApplication::processEvents();
        // The range has grown with the new rows, so the end is asked for again. It is 5 pixels
        // away, inside the 10, but the clock has not moved since the release.
        bar->setValue(bar->maximum() - 5);
        QCOMPARE(w.rows(Tab::Originals), 100);
        m_clock.advance(600);
        // Setting a scroll bar to the value it already has emits nothing, so it goes to the top
        // first to make the move to the end a change.
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QCOMPARE(w.rows(Tab::Originals), 120);
        m_clock.advance(600);
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QCOMPARE(w.rows(Tab::Originals), 120);
    }

    // On a tall screen the first page leaves the view short of its bottom, so it cannot be
    // scrolled to its end: the next page comes without (under the release guard), and no more
    // once the view can be scrolled.
    void aViewTheFirstPageDoesNotFillGetsTheNext_data() {
        QTest::addColumn<bool>("grid");
        QTest::newRow("list") << false;
        QTest::newRow("grid") << true;
    }
    void aViewTheFirstPageDoesNotFillGetsTheNext() {
        QFETCH(bool, grid);
        Workspace w;
        w.add(u"未处理原图"_s, 160);
        w.open();
        w.useGrid(grid);
        QCOMPARE(w.rows(Tab::Originals), 50);
        QListView *view = w.view(Tab::Originals);
        // Tall enough for 50 rows or cells, not for 100.
        const int perLine = grid ? view->viewport()->width() / view->gridSize().width() : 1;
        const int lineHeight = grid ? view->gridSize().height() : view->sizeHintForRow(0);
        // Lines needed for 50 pictures, rounded up: with 4 in a line, (50 + 3) / 4 = 13 lines.
        const int fifty = (50 + perLine - 1) / perLine * lineHeight;
        // Page height less viewport height is what surrounds the view. Adding one and a half times
        // the height of 50 pictures leaves room for about 75, more than the first page and less
        // than two.
        w.page->resize(w.page->width(), w.page->height() - view->viewport()->height() + fifty * 3 / 2);
        QCoreApplication::processEvents();
        QTRY_COMPARE(w.rows(Tab::Originals), 100);
        QVERIFY(view->verticalScrollBar()->maximum() > 10);
        // Time alone must not release more: the guard is long over, but the view can now be
        // scrolled.
        m_clock.advance(ManageImagePageState::releaseGuardMs * 3);
        QCoreApplication::processEvents();
        QCOMPARE(w.rows(Tab::Originals), 100);

        // Taller still: the guard holds the next page back for its 500 ms, then it comes.
        w.page->resize(w.page->width(), w.page->height() + fifty * 2);
        QCoreApplication::processEvents();
        QTRY_COMPARE(w.rows(Tab::Originals), 150);
        // The clock has stood still since that release, so the guard still holds back the last 10,
        // although the view has room for them.
        QCOMPARE(w.rows(Tab::Originals), 150);
        m_clock.advance(ManageImagePageState::releaseGuardMs);
        QTRY_COMPARE(w.rows(Tab::Originals), 160);
        QVERIFY(!w.page->state().tabHasMore(Tab::Originals));
    }

    // A picture uploaded into an open tab joins it as one new row when the batch's rebuild comes:
    // the view stays where it was scrolled to, the marks stay, nothing is laid out afresh; a
    // checkbox repaints its own row only.
    void uploadedPictureJoinsTheOpenView_data() {
        QTest::addColumn<bool>("grid");
        QTest::newRow("list") << false;
        QTest::newRow("grid") << true;
    }
    void uploadedPictureJoinsTheOpenView() {
        QFETCH(bool, grid);
        Workspace w;
        w.add(u"未处理原图"_s, 120);
        w.open();
        w.useGrid(grid);
        QListView *view = w.view(Tab::Originals);
        QScrollBar *bar = view->verticalScrollBar();
        m_clock.advance(1000);
        bar->setValue(bar->maximum());
        QCOMPARE(w.rows(Tab::Originals), 100);
        bar->setValue(bar->maximum() / 2);
        const int offset = bar->value();
        QAbstractItemModel *model = view->model();
        // A picture in the middle of the viewport is certain to be on screen, so its checkbox can
        // be clicked without scrolling.
        const QModelIndex marked = view->indexAt(view->viewport()->rect().center());
        QVERIFY(marked.isValid());
        auto *delegate = qobject_cast<ManageImageDelegate *>(view->itemDelegate());
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          delegate->checkboxRect(view->visualRect(marked)).center());
        QVERIFY(marked.data(ManageImageTabModel::SelectedRole).toBool());
        // One signal whose first and last row are the same means that only this row is repainted.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), marked.row());
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), marked.row());

        // A persistent index follows its picture when rows are inserted or removed, a plain one
        // does not. If both still give the same row at the end, nothing was put in above it.
        const QPersistentModelIndex kept(marked);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        // The click on the upload button takes its file from this list in place of a file dialog.
        w.desktop.picked.append(workspaceUploadRecord(kOrder, kDir, u"/local/new.jpg"_s));
        QTest::mouseClick(w.button(u"uploadButton"_s), Qt::LeftButton);
        // Gives the upload up to 20 rounds and stops at the first insertion. If none comes, the
        // row count below fails.
        for (int step = 0; step < 20 && inserted.isEmpty(); ++step)
            w.settle();
        // 100 rows had been released of 120. The new picture is placed right behind them, while
        // the other 20 stay held back.
        QCOMPARE(w.rows(Tab::Originals), 101);
        QCOMPARE(model->index(100, 0).data().toString(), u"new.jpg"_s);
        QCOMPARE(inserted.size(), 1);
        // The second and third arguments of the signal are the first and last new row; both are
        // 100, so one row came.
        QCOMPARE(inserted.at(0).at(1).toInt(), 100);
        QCOMPARE(inserted.at(0).at(2).toInt(), 100);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(bar->value(), offset);
        QCOMPARE(kept.row(), marked.row());
        QVERIFY(kept.data(ManageImageTabModel::SelectedRole).toBool());
    }

    void theViewerPagesWithItsChevrons() {
        Workspace w;
        w.add(u"未处理原图"_s, 3);
        ManageImagePage &page = w.open(true);
        w.useGrid(true);
        QListView *view = w.view(Tab::Originals);
        auto *delegate = qobject_cast<ManageImageDelegate *>(view->itemDelegate());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          delegate->pictureRect(w.cell(Tab::Originals, 1)).center());
        QTRY_VERIFY(page.viewer() && page.viewer()->isVisible());
        PictureViewerDialog *viewer = page.viewer();
        // A known size, so that the distances of the buttons from the edges can be checked.
        viewer->resize(1000, 700);
        QCoreApplication::processEvents();
        QCOMPARE(viewer->current(), 1);

        auto *previous = viewer->findChild<QToolButton *>(u"previousPicture"_s);
        auto *next = viewer->findChild<QToolButton *>(u"nextPicture"_s);
        auto *close = viewer->findChild<QToolButton *>(u"closeViewer"_s);
        QCOMPARE(previous->iconSize(), QSize(32, 32));
        QCOMPARE(previous->x(), 20);
        // The right edge of a QRect is left + width - 1, hence the extra 1: at a width of 1000 the
        // edge is at 979, and 1000 - 979 - 1 = 20.
        QCOMPARE(viewer->width() - next->geometry().right() - 1, 20);
        QCOMPARE(viewer->width() - close->geometry().right() - 1, 20);
        QCOMPARE(close->y(), 20);

        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(viewer->current(), 2);
        // Picture 2 is the last of three, so there is nothing to go on to. The same holds for the
        // other button at picture 0.
        QVERIFY(!next->isVisible());
        QTest::mouseClick(previous, Qt::LeftButton);
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(viewer->current(), 0);
        QVERIFY(!previous->isVisible());

        // A right click keeps the viewer and opens the menu of the picture it was opened on.
        const QPoint middle = viewer->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, middle, viewer->mapToGlobal(middle));
        QCoreApplication::sendEvent(viewer, &event);
        QTRY_VERIFY(page.contextMenu()->isVisible());
        QCOMPARE(w.menuTexts().first(), u"预选"_s);
        QVERIFY(viewer->isVisible());
        page.contextMenu()->close();

        // A left click on the viewer away from its buttons closes it, and the page then gives up
        // its pointer.
        QTest::mouseClick(viewer, Qt::LeftButton, {}, middle);
        QTRY_VERIFY(!page.viewer());
    }

    void theViewerTurnsItsRingUntilThePictureIsThere() {
        auto source = std::make_unique<HeldSource>();
        // The cache takes over the source, so this pointer is valid only while the cache lives.
        HeldSource *held = source.get();
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // Writes straight into the bytes that the source will hand out.
        QBuffer buffer(&held->bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        NetworkImageCache cache(std::move(source), {});
        QWidget owner;
        owner.resize(800, 600);
        // Declared after its owner and so destroyed before it. In the other order the owner would
        // delete a child that lives on the stack.
        PictureViewerDialog viewer(cache, {u"clouddisk:/a.jpg"_s}, 0, &owner);
        viewer.resize(800, 600);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(viewer.isLoading());
        QTRY_COMPARE(held->asked, 1);
        // Checked again once the request is known to have gone out: the ring has to turn while
        // waiting, not only before asking.
        QVERIFY(viewer.isLoading());
        held->release();
        QTRY_VERIFY(!viewer.isLoading());
    }
};

TW_TEST_WIDGETS_MAIN(ManageImagePageTest)
#include "tst_manageImagePage.moc"
