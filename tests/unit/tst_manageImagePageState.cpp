/*
 * Drives ManageImagePageState, the page on which a photographer and a customer work through one
 * order's pictures, against in-memory orders, disk, desktop, transfers and chat. The Workspace
 * fixture wires these together; a test puts pictures on the fake disk, loads, acts, and compares
 * the state's lists with the disk, the backend calls, the toasts and the group messages. A
 * picture's stage is the folder it lies in, held in parallel in two trees. Time stands still
 * unless a test moves the shared manual clock, and delayed tab refreshes also need the event loop
 * to run.
 */
#include "provider/common/appEvents.h"
#include "provider/transfer/transfersProvider.h"
#include "provider/workspace/manageImagePageState.h"
#include "provider/workspace/orderTransferRecorder.h"
#include "provider/workspace/refinedPictures.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/constantData/constantTransferList.h"
#include "services/storage/storage.h"
#include "utils/clock.h"
#include "utils/manageImageUtils.h"

#include "refinedFakes.h"
#include "testEnvironment.h"
#include "workspaceFakes.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Stage = ManageImagePageState::Stage;
using Tab = ManageImagePageState::Tab;
using MenuAction = ManageImagePageState::MenuAction;

namespace {

constexpr qint64 kOrder = 42;
// The order's folder, which starts with the order id. A compressed copy lies at, for example,
// /apps/Tarnwick/42_小林/压缩/未处理原图/a.jpg, and its original at the same place under 原图.
const QString kDir = u"42_小林"_s;

// Pads to four digits, so numbered(7) is IMG_0007.jpg and sorting by name equals sorting by
// number.
QString numbered(int i) {
    return u"IMG_%1.jpg"_s.arg(i, 4, 10, QChar(u'0'));
}

// Keeps the order of the list, so comparing the result also checks the order of the rows.
QStringList namesOf(const QList<BaiduImageFile> &list) {
    QStringList names;
    for (const BaiduImageFile &picture : list)
        names.append(picture.file.path.section(u'/', -1));
    return names;
}

// For comparisons where the order of the rows is not what the test is about.
QStringList sortedNamesOf(const QList<BaiduImageFile> &list) {
    QStringList names = namesOf(list);
    names.sort();
    return names;
}

// One workspace over in-memory services.
struct Workspace {
    // The members are initialised from top to bottom and several take earlier ones by reference,
    // so their order matters: events and the backend come before the transfers, and these before
    // the recorder.
    FakeWorkspaceOrders orders;
    WorkspaceTestDisk disk;
    FakeWorkspaceDesktop desktop;
    std::shared_ptr<FakeWorkspaceTransfers> transferBackend = std::make_shared<FakeWorkspaceTransfers>(disk);
    AppEvents events;
    TransfersProvider transfers{events, transferBackend};
    std::shared_ptr<FakeWorkspaceChat> chat = std::make_shared<FakeWorkspaceChat>();
    // The recorder wants shared pointers, but orders and disk are plain members here. The empty
    // deleters keep it from destroying what it does not own. It belongs to the fixture and not to
    // the page state, so it goes on recording while no workspace is open.
    OrderTransferRecorder recorder{
        transfers, std::shared_ptr<WorkspaceOrders>(&orders, [](WorkspaceOrders *) {}), chat,
        std::shared_ptr<WorkspaceCloudDisk>(&disk.disk(), [](WorkspaceCloudDisk *) {})};
    QSignalSpy errors{&events, &AppEvents::errorToastRequested};
    QSignalSpy successes{&events, &AppEvents::successToastRequested};
    // A pointer, so that a test can close the page with reset() and open another one over the same
    // disk, transfers and recorder.
    std::unique_ptr<ManageImagePageState> state;
    // The retouched side, as the composition attaches it once the disk's token is known.
    ManagerRefinedDisk refinedDisk{std::make_shared<BaiduDiskManager>(disk.clients(), u"disk-token"_s)};
    FakeRefinedDesktop refinedDesktop;
    // Declared after the state so that it is destroyed first: its services refer to the state's
    // host.
    std::unique_ptr<RefinedPictures> refined;

    // Owned by the test class and installed as the global clock there; the fixture only moves it.
    ManualClock &clock;

    explicit Workspace(ManualClock &manualClock, bool isBuyer = false)
        : clock(manualClock) {
        // The starting point for the tests: phase 6 for the order and room for 3 retouched
        // pictures. A test that needs other values overwrites them before load().
        orders.phase = OnlyOrderPhaseData{6, 6, 1};
        ServiceLimitData quota;
        quota.originalLimit = 3;
        orders.quota = quota;
        open(isBuyer);
    }
    // Only builds the state. Nothing is read from the disk until load(), so tests can still change
    // the services in between.
    void open(bool isBuyer) {
        state = std::make_unique<ManageImagePageState>(
            kOrder, isBuyer,
            ManageImagePageState::Services{orders, disk.disk(), desktop, transfers, recorder, events});
    }
    // Runs `task` to its end, stepping the clock through the tab refreshes' delays.
    template <typename T> T settle(QCoro::Task<T> task) {
        // A task waiting for a refresh delay would never finish while the clock stands still, so
        // each round moves the clock by one delay and lets queued work run. The limit of 20 rounds
        // ends the loop for a task that waits for something other than time.
        for (int step = 0; step < 20 && !task.isReady(); ++step) {
            clock.advance(ManageImagePageState::refreshDelayMs);
            QCoreApplication::processEvents();
        }
        return QCoro::waitFor(std::move(task));
    }
    void load() { settle(state->load()); }
    // Needs an open state, because the services take its host. The state is handed a plain
    // pointer; the fixture keeps the ownership.
    void attachRefined() {
        refined = std::make_unique<RefinedPictures>(
            RefinedPictures::Services{state->refinedHost(), refinedDisk, refinedDesktop, *chat, events});
        state->setRefinedPictures(refined.get());
    }
    QStringList successTexts() const {
        QStringList texts;
        for (const QList<QVariant> &call : successes)
            texts << call.at(0).toString();
        return texts;
    }
    // An empty result means that no error toast was shown since the fixture was built.
    QString lastError() const { return errors.isEmpty() ? QString() : errors.last().at(0).toString(); }
    // Searches the rows on the tab, so a picture on a page not yet released gives -1, as does one
    // that is absent.
    int rowOf(Tab tab, const QString &name) const { return int(namesOf(state->tabItems(tab)).indexOf(name)); }
};

} // namespace

class ManageImagePageStateTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock;

private slots:
    void initTestCase() {
        // Downloads keep a stored list of what is still to be fetched, so the storage is opened
        // once, in a temporary folder that goes away with the test object.
        QVERIFY(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))));
        Clock::install(&m_clock);
    }
    void cleanupTestCase() {
        Clock::install(nullptr);
        Storage::instance().close();
    }
    // The clock is shared by the tests. Ten seconds is far more than the 500 ms guards and the
    // refresh delay, so a test does not begin within a window left by the one before.
    void init() { m_clock.advance(10'000); }

    void routeParameters() {
        // The whole text must be a number: "4x" gives 0, not 4. The buyer flag is just as strict,
        // as "1" does not count as true.
        QCOMPARE(ManageImagePageState::orderIdFromRoute(u"42"_s), 42);
        QCOMPARE(ManageImagePageState::orderIdFromRoute(u"4x"_s), 0);
        QVERIFY(ManageImagePageState::isBuyerFromRoute(u"true"_s));
        QVERIFY(!ManageImagePageState::isBuyerFromRoute(u"1"_s));
    }

    // A path that is no folder is never handed to the file manager.
    void openFolderRefusesWhatIsNoFolder_data() {
        QTest::addColumn<bool>("isFile");
        QTest::newRow("missing") << false;
        QTest::newRow("a file") << true;
    }
    void openFolderRefusesWhatIsNoFolder() {
        QFETCH(bool, isFile);
        const QString path = m_dir.filePath(u"not-a-folder"_s);
        // Both rows use the same path, so what an earlier row left there is removed first.
        QFile::remove(path);
        if (isFile) {
            QFile file(path);
            // Opening for writing creates the empty file, so the path exists but is not a folder.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        AppEvents events;
        QSignalSpy errors(&events, &AppEvents::errorToastRequested);
        QVERIFY(!ManageImageUtils::openFolder(events, path));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), u"打开文件夹时发生错误: 文件夹不存在 "_s + path);
    }

    // The listing sorted into stages: history folders of both trees left out, originals matched by
    // base name, a copy without an original without one.
    void listingSortsStages() {
        Workspace w(m_clock);
        w.disk.addPicture(kDir, u"未处理原图"_s, u"a.jpg"_s);
        w.disk.addPicture(kDir, u"已推荐原图"_s, u"b.jpg"_s);
        w.disk.addPicture(kDir, u"顾客初选"_s, u"c.jpg"_s);
        w.disk.addPicture(kDir, u"待精修"_s, u"d.jpg"_s);
        w.disk.addPicture(kDir, u"已精修"_s, u"e.jpg"_s);
        // Only a compressed copy, without a counterpart under 原图. It must still be listed, with no
        // original and an original size of 0.
        w.disk.add(kDir, u"压缩"_s, u"未处理原图"_s, u"lonely.jpg"_s, 1000);
        // An old version in both trees' history folders, under a name also used by a live picture.
        w.disk.add(kDir, u"压缩"_s, u"已精修/e历史修改"_s, u"e.jpg"_s);
        // A trap for matching by base name: if history folders were searched, this 999-sized old
        // file could become the original of the live a.jpg. The path and the size checked below
        // rule that out.
        w.disk.add(kDir, u"原图"_s, u"已精修/e历史修改"_s, u"a.jpg"_s, 999);
        w.load();

        QCOMPARE(namesOf(w.state->images(Stage::Unprocessed)), (QStringList{u"a.jpg"_s, u"lonely.jpg"_s}));
        QCOMPARE(namesOf(w.state->images(Stage::Recommended)), QStringList{u"b.jpg"_s});
        QCOMPARE(namesOf(w.state->images(Stage::Picked)), QStringList{u"c.jpg"_s});
        QCOMPARE(namesOf(w.state->images(Stage::ToRefine)), QStringList{u"d.jpg"_s});
        QCOMPARE(namesOf(w.state->images(Stage::Refined)), QStringList{u"e.jpg"_s});
        const BaiduImageFile &a = w.state->images(Stage::Unprocessed).at(0);
        QVERIFY(a.oriFile);
        QVERIFY(a.oriFile->path.endsWith(u"/原图/未处理原图/a.jpg"_s));
        QCOMPARE(ManageImagePageState::originalSizeKiB(a), 4000);
        const BaiduImageFile &lonely = w.state->images(Stage::Unprocessed).at(1);
        QVERIFY(!lonely.oriFile);
        QCOMPARE(ManageImagePageState::originalSizeKiB(lonely), 0);

        // "原图": recommended first, then unprocessed, then picks; titles count the stages.
        QCOMPARE(namesOf(w.state->originalsTabItems()),
                 (QStringList{u"b.jpg"_s, u"a.jpg"_s, u"lonely.jpg"_s, u"c.jpg"_s}));
        // One recommended, two unprocessed and one pick make 4; d.jpg and e.jpg belong to the
        // other two tabs.
        QCOMPARE(w.state->tabTitle(Tab::Originals), u"原图    4张"_s);
        // Tab::Picked shows the pictures awaiting retouch, Stage::ToRefine, so this 1 is d.jpg.
        // The customer's pick c.jpg is in Stage::Picked and stays on the originals tab.
        QCOMPARE(w.state->tabTitle(Tab::Picked), u"已选    1张"_s);
        QCOMPARE(w.state->tabTitle(Tab::Refined), u"精修    1张"_s);
        QCOMPARE(w.state->theme(), u"海边写真"_s);
    }

    void emptyOrderShowsEmptyTexts() {
        Workspace w(m_clock);
        // A tab counts as loading until the first load has ended. Only then may an empty list be
        // shown as an empty order.
        QVERIFY(w.state->tabLoading(Tab::Originals));
        w.load();
        for (const Tab tab : {Tab::Originals, Tab::Picked, Tab::Refined})
            QVERIFY(!w.state->tabLoading(tab));
        QCOMPARE(ManageImagePageState::emptyText(Tab::Originals), u"暂无数据"_s);
        QCOMPARE(ManageImagePageState::emptyText(Tab::Picked), u"摄影师暂时还没有上传呦"_s);
        QCOMPARE(ManageImagePageState::emptyText(Tab::Refined), u"暂无图片"_s);
    }

    void loadStopsWithoutTokenOrOrder_data() {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("order");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no token") << false << true << u"未获取到卖家百度网盘的授权信息"_s;
        QTest::newRow("no order") << true << false << u"未获取到订单信息"_s;
    }
    void loadStopsWithoutTokenOrOrder() {
        QFETCH(bool, token);
        QFETCH(bool, order);
        QFETCH(QString, toast);
        Workspace w(m_clock);
        w.disk.addPicture(kDir, u"未处理原图"_s, u"a.jpg"_s);
        if (!token)
            w.orders.token.reset();
        if (!order)
            w.orders.order.reset();
        w.load();
        QCOMPARE(w.lastError(), toast);
        // The disk must not be asked at all: both the token and the order are checked before the
        // folders are listed.
        QCOMPARE(w.disk.listings(), 0);
        QVERIFY(w.state->originalsTabItems().isEmpty());
        // The guard is released on these early exits as well, otherwise no later load could start.
        QVERIFY(w.state->loadIdle());
    }

    // A load while one runs, or within 500 ms of the last start, is dropped.
    void loadGuard() {
        Workspace w(m_clock);
        auto first = w.state->load();
        // Dropped because the first one is still running, so its task is finished at once and the
        // token is read a single time.
        auto second = w.state->load();
        QVERIFY(second.isReady());
        w.settle(std::move(first));
        QCOMPARE(w.orders.tokenReads, 1);

        // Without a token a load is over as soon as it starts, which leaves the time since the
        // last start as the only reason to drop one.
        w.orders.token.reset(); // a load that ends at once
        m_clock.advance(600);
        w.load();
        QCOMPARE(w.orders.tokenReads, 2);
        // 400 ms after the last accepted start, so this load is dropped.
        m_clock.advance(400);
        w.load();
        QCOMPARE(w.orders.tokenReads, 2);
        // Now 501 ms after the last accepted start. The dropped attempt did not restart the
        // window; had it done so, only 101 ms would have passed and this load would be dropped
        // too.
        m_clock.advance(101);
        w.load();
        QCOMPARE(w.orders.tokenReads, 3);
    }

    // The tabs are rebuilt one second after the folders were read.
    void tabsWaitOneSecond() {
        Workspace w(m_clock);
        w.disk.addPicture(kDir, u"未处理原图"_s, u"a.jpg"_s);
        w.disk.addPicture(kDir, u"待精修"_s, u"d.jpg"_s);
        // Not settled yet: the folders are read within the call, and the task then waits for the
        // refresh delay. The stage lists are therefore filled while the tabs are still empty.
        auto loading = w.state->load();
        QCOMPARE(w.state->images(Stage::Unprocessed).size(), 1);
        m_clock.advance(999);
        QCoreApplication::processEvents();
        QVERIFY(w.state->originalsTabItems().isEmpty());
        QVERIFY(w.state->tabItems(Tab::Picked).isEmpty());
        // The 1000th millisecond. Both tabs are rebuilt in the same refresh.
        m_clock.advance(1);
        QCoreApplication::processEvents();
        QCOMPARE(w.state->originalsTabItems().size(), 1);
        QCOMPARE(w.state->tabItems(Tab::Picked).size(), 1);
        // Runs the load to its end before the fixture it works on is destroyed.
        w.settle(std::move(loading));
    }

    // 120 unprocessed pictures come 50, 100, 120; a trigger within 500 ms and a fourth one
    // release nothing.
    void unprocessedPagesOf50() {
        Workspace w(m_clock);
        for (int i = 0; i < 120; ++i)
            w.disk.addPicture(kDir, u"未处理原图"_s, numbered(i));
        w.load();
        QCOMPARE(w.state->originalsTabItems().size(), 50);
        QVERIFY(w.state->hasMore(Stage::Unprocessed));
        // Created after the load, so it sees only the rows that scrolling adds.
        QSignalSpy inserted(&w.state->tabList(Tab::Originals), &PagedList::rowsInserted);

        // Position 995 of 1000 is close enough to the end to release the next page, while 989
        // further down is not.
        w.state->onScrolled(Tab::Originals, 995, 1000);
        QCOMPARE(w.state->originalsTabItems().size(), 100);
        QCOMPARE(inserted.size(), 1);
        // The signal carries the first new row and the number of rows: 50 rows starting at row 50.
        QCOMPARE(inserted.at(0).at(0).toInt(), 50);
        QCOMPARE(inserted.at(0).at(1).toInt(), 50);
        w.state->onScrolled(Tab::Originals, 995, 1000); // within the guard
        QCOMPARE(w.state->originalsTabItems().size(), 100);
        m_clock.advance(500);
        // A position that is too far from the end releases nothing and does not start the guard
        // either, since the next call releases a page at the same clock time.
        w.state->onScrolled(Tab::Originals, 989, 1000); // not near the end
        QCOMPARE(w.state->originalsTabItems().size(), 100);
        w.state->onScrolled(Tab::Originals, 995, 1000);
        // The last page holds only the 20 that remain, and hasMore() turns false with it.
        QCOMPARE(w.state->originalsTabItems().size(), 120);
        QVERIFY(!w.state->hasMore(Stage::Unprocessed));
        m_clock.advance(500);
        w.state->onScrolled(Tab::Originals, 995, 1000);
        QCOMPARE(w.state->originalsTabItems().size(), 120);
        QCOMPARE(namesOf(w.state->originalsTabItems()).last(), numbered(119));
    }

    // A picture recommended from the first page does not push one of the next page out of reach.
    void movedPictureShiftsNothingOut() {
        Workspace w(m_clock);
        for (int i = 0; i < 60; ++i)
            w.disk.addPicture(kDir, u"未处理原图"_s, numbered(i));
        w.load();
        // Leaves 49 unprocessed pictures on screen and 59 in all. IMG_0050 moves from index 50 to
        // 49, so paging on from a fixed offset of 50 would skip it.
        w.settle(w.state->triggerMenu(Tab::Originals, w.rowOf(Tab::Originals, numbered(0)),
                                      MenuAction::Recommend));
        QCOMPARE(w.lastError(), QString());
        m_clock.advance(600);
        w.state->onScrolled(Tab::Originals, 995, 1000);
        // All 59 remaining ones are out, with IMG_0050 among them.
        QCOMPARE(w.state->shown(Stage::Unprocessed).size(), 59);
        QVERIFY(namesOf(w.state->originalsTabItems()).contains(numbered(50)));
        QVERIFY(!w.state->hasMore(Stage::Unprocessed));
    }

    // 70 picks: 50 at first, the other 20 once the unprocessed are all out, so every pick can be
    // seen and withdrawn.
    void picksBeyond50AreReleased() {
        Workspace w(m_clock);
        for (int i = 0; i < 30; ++i)
            w.disk.addPicture(kDir, u"未处理原图"_s, numbered(i));
        // Numbered from 100 so that no pick shares a base name with an unprocessed picture.
        for (int i = 100; i < 170; ++i)
            w.disk.addPicture(kDir, u"顾客初选"_s, numbered(i));
        w.load();
        QCOMPARE(w.state->shown(Stage::Picked).size(), 50);
        // All 30 unprocessed fit on their first page, and 50 of the 70 picks are released with
        // them.
        QCOMPARE(w.state->originalsTabItems().size(), 80);
        // With no unprocessed picture left to release, the same scroll brings the other 20 picks:
        // 30 and 70 make 100 rows.
        w.state->onScrolled(Tab::Originals, 995, 1000);
        QCOMPARE(w.state->shown(Stage::Picked).size(), 70);
        QCOMPARE(w.state->originalsTabItems().size(), 100);
        QVERIFY(!w.state->tabLoading(Tab::Originals));
    }

    void labels() {
        Workspace w(m_clock);
        w.disk.addPicture(kDir, u"已推荐原图"_s, u"b.jpg"_s);
        w.disk.addPicture(kDir, u"顾客初选"_s, u"c.jpg"_s);
        w.disk.addPicture(kDir, u"已精修"_s, u"e.jpg"_s);
        RefinedPicListData shown;
        // The publicly shown picture is reported by its bare file name, the life photo below by
        // the full path of its compressed copy. Both have to be recognised as the same e.jpg.
        shown.name = u"e.jpg"_s;
        w.orders.displayed = QList<RefinedPicListData>{shown};
        RefinedPicListData life;
        life.name = u"/apps/Tarnwick/42_小林/压缩/已精修/e.jpg"_s;
        w.orders.life = life;
        w.load();
        using L = ManageImagePageState::PictureLabel;
        QCOMPARE(w.state->labels(w.state->originalsTabItems().at(0)), (QList<L>{{u"摄影推荐"_s, true}}));
        QCOMPARE(w.state->labels(w.state->originalsTabItems().at(1)), (QList<L>{{u"顾客预选"_s, false}}));
        QCOMPARE(w.state->labels(w.state->refinedTabItems().at(0)),
                 (QList<L>{{u"对外展示"_s, false}, {u"人生照片"_s, true}}));
        // A later refresh of "精修" (after a rework or a new version) keeps what the backend
        // said is shown publicly, on the label and in the buyer's menu.
        w.settle(w.state->refinedHost().refreshRefinedTab());
        QCOMPARE(w.state->labels(w.state->refinedTabItems().at(0)),
                 (QList<L>{{u"对外展示"_s, false}, {u"人生照片"_s, true}}));
        QCOMPARE(w.state->publicRefinedPics().size(), 1);
    }

    // Which entries a picture's menu has, per side and tab; none on "已选".
    void menuEntries_data() {
        // The tab column is the number of the Tab value: 0 for the originals, 1 for those awaiting
        // retouch, 2 for the retouched ones.
        QTest::addColumn<bool>("buyer");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("entries");
        const QStringList downloads{u"下载样图"_s, u"下载高清图"_s};
        QTest::newRow("seller, unprocessed")
            << false << 0 << u"a.jpg"_s << QStringList{u"设为推荐"_s} + downloads;
        QTest::newRow("seller, recommended")
            << false << 0 << u"b.jpg"_s << QStringList{u"取消推荐"_s} + downloads;
        QTest::newRow("buyer, unprocessed")
            << true << 0 << u"a.jpg"_s << QStringList{u"预选"_s, u"确认精修"_s} + downloads;
        QTest::newRow("buyer, picked")
            << true << 0 << u"c.jpg"_s << QStringList{u"取消预选"_s, u"确认精修"_s} + downloads;
        // With a limit of 3 set below, a picture without an _edit suffix shows 2 reworks left, and
        // g_edit_edit.jpg, which carries two, shows 0. The entry stays in the menu at 0.
        QTest::newRow("buyer, retouched")
            << true << 2 << u"e.jpg"_s
            << QStringList{u"对外展示"_s, u"设为人生照片"_s, u"申请重修（剩余2次）"_s, u"历史记录"_s} +
                   downloads;
        QTest::newRow("buyer, retouched twice")
            << true << 2 << u"g_edit_edit.jpg"_s
            << QStringList{u"对外展示"_s, u"设为人生照片"_s, u"申请重修（剩余0次）"_s, u"历史记录"_s} +
                   downloads;
        QTest::newRow("seller, retouched")
            << false << 2 << u"e.jpg"_s << QStringList{u"重新上传"_s, u"历史记录"_s} + downloads;
        QTest::newRow("seller, awaiting retouch") << false << 1 << u"d.jpg"_s << QStringList{};
        QTest::newRow("buyer, awaiting retouch") << true << 1 << u"d.jpg"_s << QStringList{};
    }
    void menuEntries() {
        QFETCH(bool, buyer);
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(QStringList, entries);
        Workspace w(m_clock, buyer);
        w.orders.limit = 3;
        // Each row has the same six pictures on the disk, at least one for each stage, so only the
        // side, the tab and the picture asked for differ.
        for (const auto &[folder, file] : {std::pair{u"未处理原图"_s, u"a.jpg"_s},
                                           {u"已推荐原图"_s, u"b.jpg"_s},
                                           {u"顾客初选"_s, u"c.jpg"_s},
                                           {u"待精修"_s, u"d.jpg"_s},
                                           {u"已精修"_s, u"e.jpg"_s},
                                           {u"已精修"_s, u"g_edit_edit.jpg"_s}})
            w.disk.addPicture(kDir, folder, file);
        w.load();
        const int row = w.rowOf(Tab(tab), name);
        // Without this check a picture missing from the tab could pass for one that has no menu,
        // as two of the rows expect an empty list.
        QVERIFY(row >= 0);
        QStringList texts;
        for (const auto &entry : w.state->menuEntries(Tab(tab), row))
            texts.append(entry.text);
        QCOMPARE(texts, entries);
    }

    // The retouched side changes the workspace through its host: a new picture is counted at
    // once and listed from the next refresh on, a replaced version changes in place, a phase
    // update reaches the backend.
    void retouchedSideChangesTheLists() {
        Workspace w(m_clock);
        w.disk.addPicture(kDir, u"已精修"_s, u"e.jpg"_s);
        w.disk.addPicture(kDir, u"已精修"_s, u"f.jpg"_s);
        w.load();
        RefinedPicturesHost &host = w.state->refinedHost();
        QCOMPARE(host.orderId(), kOrder);
        QCOMPARE(host.orderDirName(), w.state->orderDirName());
        QCOMPARE(w.state->tabTitle(Tab::Refined), u"精修    2张"_s);
        // The order in which the two are listed is taken as found; the expectations below are
        // built from it.
        const QStringList listed = namesOf(w.state->tabItems(Tab::Refined));

        BaiduImageFile uploaded;
        uploaded.file.path = WorkspaceTestDisk::pathOf(kDir, u"压缩"_s, u"已精修"_s, u"n.jpg"_s);
        // Joins the stage list, and so the count in the title, but not the rows of the tab: the
        // title says 3 while 2 are listed.
        host.addRefined(uploaded);
        host.addRefined(uploaded); // the same file twice counts once
        QCOMPARE(w.state->tabTitle(Tab::Refined), u"精修    3张"_s);
        QCOMPARE(namesOf(w.state->tabItems(Tab::Refined)), listed);
        QCOMPARE(w.state->images(Stage::Refined).first().file.path, uploaded.file.path);

        BaiduImageFile edited;
        edited.file.path = WorkspaceTestDisk::pathOf(kDir, u"压缩"_s, u"已精修"_s, u"e_edit.jpg"_s);
        const PagedList &rows = w.state->tabList(Tab::Refined);
        QSignalSpy resets(&rows, &PagedList::rowsReset);
        QSignalSpy removed(&rows, &PagedList::rowsRemoved);
        QSignalSpy inserted(&rows, &PagedList::rowsInserted);
        // The entry is found by its old path. The stage list and the visible row must both change,
        // or the next refresh would bring back the old version.
        host.replaceRefined(WorkspaceTestDisk::pathOf(kDir, u"压缩"_s, u"已精修"_s, u"e.jpg"_s), edited);
        QStringList expected = listed;
        const int at = int(expected.indexOf(u"e.jpg"_s));
        expected.replace(at, u"e_edit.jpg"_s);
        QCOMPARE(namesOf(w.state->tabItems(Tab::Refined)), expected);
        QVERIFY(namesOf(w.state->images(Stage::Refined)).contains(u"e_edit.jpg"_s));
        QVERIFY(!namesOf(w.state->images(Stage::Refined)).contains(u"e.jpg"_s));
        // The one row, in its place; the others stay.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removed.count(), 1);
        // One row removed and one inserted at the same index, so a view keeps its scroll position
        // and the neighbouring pictures. The n.jpg added above is still not listed.
        QCOMPARE(removed.at(0), (QVariantList{at, 1}));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0), (QVariantList{at, 1}));

        // Forgets what the load may have sent, so that the comparison holds only the host's own
        // update.
        w.orders.phaseUpdates.clear();
        w.settle(host.updatePhases(8));
        QCOMPARE(w.orders.phaseUpdates, (QList<std::pair<qint64, int>>{{kOrder, 8}}));
        // The page's own phase follows as well, without reading the order again.
        QCOMPARE(host.sellerPhase(), 8);
    }

    void selectionAndCopiedNames() {
        Workspace w(m_clock);
        w.disk.addPicture(kDir, u"未处理原图"_s, u"a.jpg"_s);
        w.disk.addPicture(kDir, u"未处理原图"_s, u"b.jpg"_s);
        w.disk.addPicture(kDir, u"待精修"_s, u"d.jpg"_s);
        w.disk.addPicture(kDir, u"待精修"_s, u"f.jpg"_s);
        w.load();
        QCOMPARE(w.state->selectionControlText(), u"全选"_s);
        // Selects the two pictures of the originals tab; those awaiting retouch are not part of
        // it.
        w.state->toggleAllSelected();
        QCOMPARE(w.state->selection().count(), 2);
        QCOMPARE(w.state->selectionControlText(), u"取消全选"_s);
        w.state->setSelected(w.state->originalsTabItems().at(0), false);
        // One deselected picture is enough to end the "all selected" state.
        QVERIFY(!w.state->allSelected());
        QCOMPARE(w.state->selection().count(), 1);

        w.state->copyFileNames();
        // The names copied are those awaiting retouch, whatever is selected, and each is followed
        // by a comma, the last one included.
        QCOMPARE(w.desktop.clipboard, u"d.jpg,f.jpg,"_s);
        QCOMPARE(w.successes.last().at(0).toString(), u"已复制文件名"_s);
    }

    // Each stage move moves both files, and the entry follows only then.
    void stageMoves_data() {
        QTest::addColumn<bool>("buyer");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("toStage");
        QTest::newRow("recommend") << false << u"未处理原图"_s << int(MenuAction::Recommend)
                                   << u"已推荐原图"_s << int(Stage::Recommended);
        QTest::newRow("withdraw recommendation")
            << false << u"已推荐原图"_s << int(MenuAction::WithdrawRecommendation) << u"未处理原图"_s
            << int(Stage::Unprocessed);
        QTest::newRow("pick") << true << u"未处理原图"_s << int(MenuAction::Pick) << u"顾客初选"_s
                              << int(Stage::Picked);
        QTest::newRow("pick a recommended one")
            << true << u"已推荐原图"_s << int(MenuAction::Pick) << u"顾客初选"_s << int(Stage::Picked);
        QTest::newRow("withdraw pick") << true << u"顾客初选"_s << int(MenuAction::WithdrawPick)
                                       << u"未处理原图"_s << int(Stage::Unprocessed);
        // From the unprocessed stage a confirm takes two steps, first to the picks and then to
        // 待精修. The next row starts from a pick.
        QTest::newRow("confirm") << true << u"未处理原图"_s << int(MenuAction::ConfirmRefine) << u"待精修"_s
                                 << int(Stage::ToRefine);
        QTest::newRow("confirm a pick")
            << true << u"顾客初选"_s << int(MenuAction::ConfirmRefine) << u"待精修"_s << int(Stage::ToRefine);
    }
    void stageMoves() {
        QFETCH(bool, buyer);
        QFETCH(QString, from);
        QFETCH(int, action);
        QFETCH(QString, to);
        QFETCH(int, toStage);
        Workspace w(m_clock, buyer);
        w.disk.addPicture(kDir, from, u"a.jpg"_s);
        // A second picture that has to stay put, so that the row must be looked up by name.
        w.disk.addPicture(kDir, u"未处理原图"_s, u"other.jpg"_s);
        w.load();
        const int row = w.rowOf(Tab::Originals, u"a.jpg"_s);
        w.settle(w.state->triggerMenu(Tab::Originals, row, MenuAction(action)));

        QCOMPARE(w.lastError(), QString());
        // Original and copy have to end up in the same stage folder, because the listing pairs
        // them by base name.
        QVERIFY(w.disk.namesIn(kDir, u"原图"_s, to).contains(u"a.jpg"_s));
        QVERIFY(w.disk.namesIn(kDir, u"压缩"_s, to).contains(u"a.jpg"_s));
        if (from != to)
            QVERIFY(!w.disk.namesIn(kDir, u"压缩"_s, from).contains(u"a.jpg"_s));
        // The moved picture is on screen at once, not only after a refresh, and the stage holds it
        // a single time.
        QVERIFY(namesOf(w.state->shown(Stage(toStage))).contains(u"a.jpg"_s));
        QCOMPARE(namesOf(w.state->images(Stage(toStage))).count(u"a.jpg"_s), 1);
        // Awaiting retouch is the only one of these target stages that leaves the originals tab;
        // the others just change place within it.
        const bool inOriginalsTab = Stage(toStage) != Stage::ToRefine;
        QCOMPARE(namesOf(w.state->originalsTabItems()).contains(u"a.jpg"_s), inOriginalsTab);
        QCOMPARE(namesOf(w.state->tabItems(Tab::Picked)).contains(u"a.jpg"_s), !inOriginalsTab);
        // The entry carries the paths it has now, so a later move finds it.
        const auto &list = w.state->images(Stage(toStage));
        const auto moved = std::find_if(list.begin(), list.end(), [](const BaiduImageFile &p) {
            return p.file.path.endsWith(u"/a.jpg"_s);
        });
        // The iterator is valid here, as the stage was found above to hold exactly one a.jpg.
        QVERIFY(moved->file.path.contains(u"/压缩/"_s + to + u"/"_s));
        QVERIFY(moved->oriFile->path.contains(u"/原图/"_s + to + u"/"_s));
    }

    // A move the disk refuses (another device moved the file) leaves the picture where it was,
    // says so and reads the stages again.
    void refusedMoveStaysPut() {
        Workspace w(m_clock);
        w.disk.addPicture(kDir, u"未处理原图"_s, u"a.jpg"_s);
        w.load();
        // Makes the disk answer with an error for the compressed copy, as if it were no longer at
        // that path.
        w.disk.fake().refuse(u"/apps/Tarnwick/42_小林/压缩/未处理原图/a.jpg"_s, -9);
        const int listings = w.disk.listings();
        w.settle(w.state->triggerMenu(Tab::Originals, 0, MenuAction::Recommend));
        QCOMPARE(w.lastError(), u"操作失败，请重试"_s);
        // Exactly one more listing: the refusal itself causes the stages to be read again.
        QCOMPARE(w.disk.listings(), listings + 1);
        // The entry must not be moved ahead of the disk's answer, so the picture gets neither the
        // new stage nor its label.
        QVERIFY(w.state->shown(Stage::Recommended).isEmpty());
        QVERIFY(w.state->labels(w.state->originalsTabItems().at(0)).isEmpty());
        // The re-read shows what the disk holds: the copy still unprocessed.
        QCOMPARE(namesOf(w.state->images(Stage::Unprocessed)), QStringList{u"a.jpg"_s});
    }

    // A listing that fails is no empty order: the user is told, and what was shown stays, also
    // when the re-read after a refused move fails.
    void failedListingKeepsWhatIsShown() {
        const QString order = u"/apps/Tarnwick/"_s + kDir;
        Workspace w(m_clock);
        w.disk.addPicture(kDir, u"未处理原图"_s, u"a.jpg"_s);
        // The fault sits on the order's folder, so the listing fails as a whole instead of coming
        // back empty.
        w.disk.fake().dropConnection(order);
        w.load();
        QCOMPARE(w.lastError(), u"获取订单图片失败，请稍后重试"_s);
        QVERIFY(w.state->originalsTabItems().isEmpty());

        w.disk.fake().clearFault(order);
        // Beyond the 500 ms guard, otherwise this second load would be dropped.
        m_clock.advance(600);
        w.load();
        QCOMPARE(namesOf(w.state->originalsTabItems()), QStringList{u"a.jpg"_s});

        w.disk.fake().refuse(order + u"/压缩/未处理原图/a.jpg"_s, -9);
        // Now two things fail in a row: the move is refused, and the listing that follows it
        // breaks off. The last toast is therefore the one about the listing.
        w.disk.fake().dropConnection(order);
        w.settle(w.state->triggerMenu(Tab::Originals, 0, MenuAction::Recommend));
        QCOMPARE(w.lastError(), u"获取订单图片失败，请稍后重试"_s);
        // The failed re-read must not replace the lists with an empty result.
        QCOMPARE(namesOf(w.state->originalsTabItems()), QStringList{u"a.jpg"_s});
        QCOMPARE(namesOf(w.state->images(Stage::Unprocessed)), QStringList{u"a.jpg"_s});
    }

    // A picture without an original cannot move: nothing is asked of the disk.
    void pictureWithoutOriginalCannotMove() {
        Workspace w(m_clock, true);
        // The last argument leaves out the original, so only the compressed copy exists.
        w.disk.addPicture(kDir, u"未处理原图"_s, u"a.jpg"_s, false);
        w.load();
        w.settle(w.state->triggerMenu(Tab::Originals, 0, MenuAction::Pick));
        QCOMPARE(w.lastError(), u"操作失败，请重试"_s);
        // The missing original is noticed beforehand. Moving the copy alone would leave a picture
        // whose stage differs between the trees.
        QCOMPARE(w.disk.moves(), 0);
        QCOMPARE(namesOf(w.state->shown(Stage::Unprocessed)), QStringList{u"a.jpg"_s});
    }

    // The confirm's second step never runs after its first failed.
    void confirmStopsWhenPickFails() {
        Workspace w(m_clock, true);
        w.disk.addPicture(kDir, u"未处理原图"_s, u"a.jpg"_s);
        w.load();
        // Refuses the original at its first folder, so it is the step from unprocessed to pick
        // that fails.
        w.disk.fake().refuse(u"/apps/Tarnwick/42_小林/原图/未处理原图/a.jpg"_s, -9);
        w.settle(w.state->triggerMenu(Tab::Originals, 0, MenuAction::ConfirmRefine));
        // One request, the refused one. A second would be the step from pick to 待精修.
        QCOMPARE(w.disk.moves(), 1);
        QCOMPARE(w.lastError(), u"操作失败，请重试"_s);
        QVERIFY(w.disk.namesIn(kDir, u"压缩"_s, u"待精修"_s).isEmpty());
        QVERIFY(w.state->tabItems(Tab::Picked).isEmpty());
    }

    // With the quota used up nothing is asked or moved; a declined confirmation moves nothing.
    void confirmWithinQuota_data() {
        QTest::addColumn<int>("awaiting");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("moved");
        // The quota of 3 comes from the fixture and is compared with the pictures already awaiting
        // retouch. With 3 there is no room and no question is asked; with 2 the confirmed picture
        // becomes the third.
        QTest::newRow("quota full") << 3 << true << false << false;
        QTest::newRow("declined") << 2 << false << true << false;
        QTest::newRow("confirmed") << 2 << true << true << true;
    }
    void confirmWithinQuota() {
        QFETCH(int, awaiting);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, moved);
        Workspace w(m_clock, true);
        for (int i = 0; i < awaiting; ++i)
            w.disk.addPicture(kDir, u"待精修"_s, numbered(i));
        w.disk.addPicture(kDir, u"未处理原图"_s, u"a.jpg"_s);
        w.desktop.confirmAnswer = answer;
        w.load();
        QCOMPARE(w.state->refineQuota(), 3);
        // Row 0 is a.jpg, because the pictures awaiting retouch are not on the originals tab.
        w.settle(w.state->triggerMenu(Tab::Originals, 0, MenuAction::ConfirmRefine));
        QCOMPARE(w.desktop.confirmations.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(w.desktop.confirmations.at(0),
                     u"确认精修后不可修改不可撤销，您确定选中该图用于精修吗？"_s);
        else
            QCOMPARE(w.lastError(), u"精修额度已满，请前往APP端付款扩容"_s);
        // Checks only whether anything moved, since a confirm from the unprocessed stage takes
        // more than one move.
        QCOMPARE(w.disk.moves() == 0, !moved);
        QCOMPARE(w.state->tabItems(Tab::Picked).size(), awaiting + (moved ? 1 : 0));
        QCOMPARE(namesOf(w.state->originalsTabItems()).contains(u"a.jpg"_s), !moved);
    }

    // Withdrawing the pick of a picture recommended before puts it into "未处理原图".
    void withdrawnPickOfRecommendedGoesToUnprocessed() {
        Workspace w(m_clock, true);
        w.disk.addPicture(kDir, u"已推荐原图"_s, u"a.jpg"_s);
        w.load();
        // The move to the picks leaves no trace of the earlier recommendation, which is why the
        // way back leads to the general folder.
        w.settle(w.state->triggerMenu(Tab::Originals, 0, MenuAction::Pick));
        // Looked up again, since the picture now stands in another part of the tab.
        const int row = w.rowOf(Tab::Originals, u"a.jpg"_s);
        w.settle(w.state->triggerMenu(Tab::Originals, row, MenuAction::WithdrawPick));
        QCOMPARE(w.disk.namesIn(kDir, u"原图"_s, u"未处理原图"_s), QStringList{u"a.jpg"_s});
        QCOMPARE(w.disk.namesIn(kDir, u"压缩"_s, u"未处理原图"_s), QStringList{u"a.jpg"_s});
        QVERIFY(w.disk.namesIn(kDir, u"压缩"_s, u"已推荐原图"_s).isEmpty());
        QCOMPARE(namesOf(w.state->shown(Stage::Unprocessed)), QStringList{u"a.jpg"_s});
    }

    // The phase check: at most one step, and only with pictures on screen for it.
    void phaseCheck_data() {
        QTest::addColumn<int>("buyerPhase");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("expected"); // 0: no update
        // Each phase waits for one kind of picture: 5 for an unprocessed one, 6 for one awaiting
        // retouch, 7 for a retouched one. The rows with 0 have either the wrong kind or none, or
        // are already at 8.
        QTest::newRow("5 without pictures") << 5 << QString() << 0;
        QTest::newRow("5 with an unprocessed one") << 5 << u"未处理原图"_s << 6;
        QTest::newRow("5 with only a recommended one") << 5 << u"已推荐原图"_s << 0;
        QTest::newRow("6 with one awaiting retouch") << 6 << u"待精修"_s << 7;
        QTest::newRow("6 with an unprocessed one") << 6 << u"未处理原图"_s << 0;
        QTest::newRow("7 with a retouched one") << 7 << u"已精修"_s << 8;
        QTest::newRow("8 with a retouched one") << 8 << u"已精修"_s << 0;
    }
    void phaseCheck() {
        QFETCH(int, buyerPhase);
        QFETCH(QString, folder);
        QFETCH(int, expected);
        Workspace w(m_clock, true);
        // Buyer and seller start at the same phase, so the seller's phase read below shows whether
        // the step was taken.
        w.orders.phase = OnlyOrderPhaseData{buyerPhase, buyerPhase, 1};
        if (!folder.isEmpty())
            w.disk.addPicture(kDir, folder, u"a.jpg"_s);
        w.load();
        if (expected == 0) {
            QVERIFY(w.orders.phaseUpdates.isEmpty());
            QCOMPARE(w.state->sellerPhase(), buyerPhase);
        } else {
            // A single update by one step, with the order's id; the page shows the new phase
            // without loading again.
            QCOMPARE(w.orders.phaseUpdates, (QList<std::pair<qint64, int>>{{kOrder, expected}}));
            QCOMPARE(w.state->sellerPhase(), expected);
        }
    }

    // A sample is the compressed copy with the watermark, full resolution the original without;
    // both saved under the picture's name in the chosen folder.
    void menuDownloads_data() {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<bool>("watermark");
        QTest::newRow("sample") << false << u"压缩"_s << true;
        QTest::newRow("full resolution") << true << u"原图"_s << false;
    }
    void menuDownloads() {
        QFETCH(bool, full);
        QFETCH(QString, tree);
        QFETCH(bool, watermark);
        Workspace w(m_clock);
        w.disk.addPicture(kDir, u"未处理原图"_s, u"a.jpg"_s);
        w.load();
        w.desktop.saveFile = u"/home/me/pictures/a.jpg"_s;
        // The order's list of downloads still to do is stored under the id of its chat group, the
        // same id that the upload messages are sent to.
        const QString queued = ConstantDownloadingList::listKey(u"@MLRD#42"_s, 1);
        // Stored with two entries, so that the end of the test can tell removing the finished one
        // from clearing the list.
        QVERIFY(QCoro::waitFor(Storage::instance().setData(
            queued, QJsonArray::fromStringList({u"/apps/Tarnwick/42_小林/"_s + tree + u"/未处理原图/a.jpg"_s,
                                                u"/elsewhere.jpg"_s}))));
        QSignalSpy done(&w.transfers, &TransfersProvider::downloadFinished);
        w.settle(w.state->triggerMenu(Tab::Originals, 0,
                                      full ? MenuAction::DownloadFull : MenuAction::DownloadSample));
        QCOMPARE(w.desktop.dialogTitles, QStringList{u"请选择保存文件目录"_s});
        QCOMPARE(w.desktop.downloadToasts, 1);
        // The download is started by the event loop after the menu action has returned, so the
        // check is repeated until it appears.
        QTRY_COMPARE(w.transferBackend->downloads.size(), 1);
        const auto &download = w.transferBackend->downloads.at(0);
        QCOMPARE(download.file.path, u"/apps/Tarnwick/42_小林/"_s + tree + u"/未处理原图/a.jpg"_s);
        QCOMPARE(download.watermark, watermark);
        QCOMPARE(download.savePath, u"/home/me/pictures/a.jpg"_s);
        QTRY_COMPARE(done.size(), 1);
        // The finished download leaves the queue and the order's stored list of downloads still
        // to do.
        QVERIFY(w.state->originalDownloads().isEmpty());
        QTRY_COMPARE(Storage::instance().getData(queued), QJsonValue(QJsonArray{u"/elsewhere.jpg"_s}));
        QTRY_COMPARE(w.successes.last().at(0).toString(), u"下载完成"_s);
    }

    // The "下载" button takes the selected recommended and unprocessed pictures, never picks; a
    // full-resolution download skips pictures without an original and says how many.
    void batchDownload() {
        Workspace w(m_clock);
        w.disk.addPicture(kDir, u"未处理原图"_s, u"a.jpg"_s);
        // Selected like the others, but without an original to fetch in full resolution.
        w.disk.addPicture(kDir, u"未处理原图"_s, u"bare.jpg"_s, false);
        w.disk.addPicture(kDir, u"已推荐原图"_s, u"b.jpg"_s);
        w.disk.addPicture(kDir, u"顾客初选"_s, u"c.jpg"_s);
        w.load();
        w.state->toggleAllSelected();
        // a, bare, b and c: selecting all includes the pick, which the download then has to leave
        // out.
        QCOMPARE(w.state->selection().count(), 4);
        w.desktop.folder = u"/home/me/out"_s;
        w.settle(w.state->downloadSelection(true));
        QCOMPARE(w.lastError(), u"1张图片没有原图，已跳过"_s);
        // Of the 4 selected, c.jpg is a pick and bare.jpg has no original, which leaves two
        // downloads.
        QTRY_COMPARE(w.transferBackend->downloads.size(), 2);
        QStringList saved;
        for (const auto &download : w.transferBackend->downloads) {
            saved.append(download.savePath);
            QVERIFY(download.file.path.contains(u"/原图/"_s));
        }
        saved.sort();
        QCOMPARE(saved, (QStringList{u"/home/me/out/a.jpg"_s, u"/home/me/out/b.jpg"_s}));
        // The pick stays selected; the ones taken are not any more.
        QCOMPARE(w.state->selection().count(), 1);
    }

    // On "精修" the "下载" button takes the selected retouched pictures, with the originals
    // selected on "原图" left alone.
    void batchDownloadOfRetouchedPictures() {
        Workspace w(m_clock);
        w.disk.addPicture(kDir, u"未处理原图"_s, u"a.jpg"_s);
        w.disk.addPicture(kDir, u"已精修"_s, u"e.jpg"_s);
        w.disk.addPicture(kDir, u"已精修"_s, u"f.jpg"_s);
        w.load();
        w.state->setSelected(w.state->originalsTabItems().at(0), true);
        // The current tab decides which selection the button takes; the one made on the originals
        // tab remains stored beside it.
        w.state->setCurrentTab(Tab::Refined);
        w.state->setSelected(w.state->refinedTabItems().at(1), true);
        w.desktop.folder = u"/home/me/out"_s;
        w.settle(w.state->downloadSelection(false));
        QCOMPARE(w.lastError(), QString());
        QTRY_COMPARE(w.transferBackend->downloads.size(), 1);
        const auto &download = w.transferBackend->downloads.at(0);
        // Read from the row that was selected, so the test does not depend on the order in which
        // the disk lists the two.
        const QString name = w.state->refinedTabItems().at(1).file.path.section(u'/', -1);
        QCOMPARE(download.file.path, u"/apps/Tarnwick/42_小林/压缩/已精修/"_s + name);
        QVERIFY(download.watermark);
        QVERIFY(w.state->isSelected(w.state->originalsTabItems().at(0)));
        QVERIFY(!w.state->isSelected(w.state->refinedTabItems().at(1)));
    }

    // A name the disk gives is saved directly inside the chosen folder, or not at all.
    void downloadNamesStayInTheFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("saved"); // empty: refused
        QTest::newRow("plain") << u"a.jpg"_s << u"/home/me/out/a.jpg"_s;
        // CON is a reserved device name on Windows, with or without an extension, so the saved
        // name gets an underscore in front.
        QTest::newRow("device name") << u"con.jpg"_s << u"/home/me/out/_con.jpg"_s;
        // Joined to the folder this would name /home/me, so no record is made at all.
        QTest::newRow("parent") << u".."_s << QString();
    }
    void downloadNamesStayInTheFolder() {
        QFETCH(QString, name);
        QFETCH(QString, saved);
        Workspace w(m_clock);
        // Built by hand and without a load, because the record is derived from the picture's path
        // and the arguments alone.
        BaiduImageFile picture;
        picture.file.fsId = 5;
        picture.file.path = u"/apps/Tarnwick/42_小林/压缩/未处理原图/"_s + name;
        const std::optional<TransfersModel> record =
            w.state->downloadRecord(picture, false, false, u"/home/me/out"_s);
        QCOMPARE(record ? record->savePath : QString(), saved);
    }

    void batchDownloadWithNothingSelected() {
        Workspace w(m_clock);
        w.disk.addPicture(kDir, u"顾客初选"_s, u"c.jpg"_s);
        w.load();
        // Selects the single picture there is, a pick, which this button never takes. Nothing is
        // left to download, and that must be noticed before a folder is asked for.
        w.state->toggleAllSelected();
        w.settle(w.state->downloadSelection(false));
        QCOMPARE(w.lastError(), u"请先选择要下载的图片"_s);
        QVERIFY(w.desktop.dialogTitles.isEmpty());
    }

    void nothingPickedForUpload() {
        Workspace w(m_clock);
        w.load();
        // The fake desktop has no picked files, which is what a cancelled file dialog looks like
        // here. No transfer may be created for it.
        w.settle(w.state->uploadOriginals());
        QCOMPARE(w.lastError(), u"尚未选择图片"_s);
        QVERIFY(w.transfers.transferList().isEmpty());
    }

    // A batch of 7 originals: 7 records with the order's id, the picture in the counts at once,
    // the phase 5 → 6 once, and "我上传了7张原图，请查收" in the order's group.
    void uploadBatch() {
        Workspace w(m_clock);
        w.orders.phase = OnlyOrderPhaseData{5, 5, 1};
        w.load();
        QCOMPARE(w.state->sellerPhase(), 5);
        for (int i = 0; i < 7; ++i)
            w.desktop.picked.append(workspaceUploadRecord(kOrder, kDir, u"/local/"_s + numbered(i)));
        w.settle(w.state->uploadOriginals());
        // The message is sent when the batch is over, so waiting for it also waits for the records
        // and the phase update checked below.
        QTRY_COMPARE(w.chat->sent.size(), 1);
        QCOMPARE(w.chat->sent.at(0), (std::pair{u"@MLRD#42"_s, u"我上传了7张原图，请查收"_s}));
        QCOMPARE(w.orders.records.size(), 7);
        const auto &[orderId, record] = w.orders.records.at(0);
        QCOMPARE(orderId, kOrder);
        QCOMPARE(record.size, 5000);
        QCOMPARE(record.width, 4000);
        // Each record names both files, the original and its compressed copy, in the matching
        // folders of the two trees.
        QVERIFY(record.url.contains(u"/原图/未处理原图/"_s));
        QVERIFY(record.compressedImgUrl.contains(u"/压缩/未处理原图/"_s));
        // One update for the batch of 7, not one per picture.
        QCOMPARE(w.orders.phaseUpdates, (QList<std::pair<qint64, int>>{{kOrder, 6}}));
        QCOMPARE(w.state->tabTitle(Tab::Originals), u"原图    7张"_s);
        QVERIFY(w.state->pendingOriginalUploads().value().isEmpty());
        // Counted at once, listed with the tab refresh the batch's end asks for.
        QVERIFY(w.state->originalsTabItems().isEmpty());
        m_clock.advance(ManageImagePageState::refreshDelayMs);
        QTRY_COMPARE(w.state->originalsTabItems().size(), 7);
    }

    // The refresh at a batch's end keeps every page released so far and announces only the new
    // picture, in its place after the other unprocessed ones: one inserted row, nothing removed
    // or reset. A picture moved away meanwhile (by another device) leaves its one row.
    void refreshAnnouncesOnlyWhatChanged_data() {
        QTest::addColumn<int>("unprocessed");
        QTest::addColumn<int>("scrolls");
        QTest::addColumn<int>("shownBefore"); // unprocessed rows on screen before the upload
        // Pages hold 50 and each scroll releases one more: 70 with one scroll are all out, 120
        // with one show 100, and 120 without a scroll show 50.
        QTest::newRow("all released") << 70 << 1 << 70;
        QTest::newRow("two pages of three") << 120 << 1 << 100;
        QTest::newRow("first page of three") << 120 << 0 << 50;
    }
    void refreshAnnouncesOnlyWhatChanged() {
        QFETCH(int, unprocessed);
        QFETCH(int, scrolls);
        QFETCH(int, shownBefore);
        Workspace w(m_clock);
        w.disk.addPicture(kDir, u"已推荐原图"_s, u"r1.jpg"_s);
        w.disk.addPicture(kDir, u"已推荐原图"_s, u"r2.jpg"_s);
        for (int i = 0; i < unprocessed; ++i)
            w.disk.addPicture(kDir, u"未处理原图"_s, numbered(i));
        for (int i = 0; i < 3; ++i)
            w.disk.addPicture(kDir, u"顾客初选"_s, u"pick%1.jpg"_s.arg(i));
        w.load();
        for (int i = 0; i < scrolls; ++i) {
            // Past the 500 ms guard, so that each scroll counts.
            m_clock.advance(600);
            w.state->onScrolled(Tab::Originals, 995, 1000);
        }
        QCOMPARE(w.state->shown(Stage::Unprocessed).size(), shownBefore);
        const QStringList before = namesOf(w.state->originalsTabItems());
        // Rows 0 and 1 are the recommended ones, so row 5 is an unprocessed picture above the
        // place where the new row goes in. Its selection has to survive the refresh.
        w.state->setSelected(w.state->originalsTabItems().at(5), true);

        const PagedList &rows = w.state->tabList(Tab::Originals);
        QSignalSpy inserted(&rows, &PagedList::rowsInserted);
        QSignalSpy removed(&rows, &PagedList::rowsRemoved);
        QSignalSpy resets(&rows, &PagedList::rowsReset);
        w.desktop.picked.append(workspaceUploadRecord(kOrder, kDir, u"/local/new.jpg"_s));
        w.settle(w.state->uploadOriginals());
        QTRY_COMPARE(w.chat->sent.size(), 1);
        m_clock.advance(ManageImagePageState::refreshDelayMs);
        QTRY_COMPARE(inserted.size(), 1);

        QStringList expected = before;
        // Two recommended rows and then the unprocessed ones on screen. With 100 shown the new
        // picture gets row 102, ahead of the 3 picks and of the 20 not yet released.
        const int at = 2 + shownBefore;
        expected.insert(at, u"new.jpg"_s);
        QCOMPARE(namesOf(w.state->originalsTabItems()), expected);
        QCOMPARE(inserted.at(0), (QVariantList{at, 1}));
        QCOMPARE(removed.size(), 0);
        QCOMPARE(resets.size(), 0);
        QVERIFY(w.state->isSelected(w.state->originalsTabItems().at(5)));
        // The new picture must not pull hidden ones in: with 100 of 120 shown there is still more,
        // with 70 of 70 there is not.
        QCOMPARE(w.state->hasMore(Stage::Unprocessed), shownBefore < unprocessed);

        // Another device recommended one of the shown pictures; reading the folders again moves
        // its row and nothing else, and the listing runs while the pictures stay on screen.
        const QString moved = before.at(3);
        QList<netdisk::MoveItem> moves;
        for (const QString &tree : {u"原图"_s, u"压缩"_s})
            moves.append({WorkspaceTestDisk::pathOf(kDir, tree, u"未处理原图"_s, moved),
                          u"/apps/Tarnwick/"_s + kDir + u'/' + tree + u"/已推荐原图"_s, moved});
        // Done directly on the disk, past the page state, in both trees so that the pair stays
        // together.
        QVERIFY(QCoro::waitFor(w.disk.disk().moveFiles(u"disk-token"_s, moves)));
        inserted.clear();
        auto reading = w.state->readFolders();
        // The reading has begun but not ended; the rows must stay as they are until the new lists
        // are ready.
        QCOMPARE(namesOf(w.state->originalsTabItems()), expected);
        w.settle(std::move(reading));
        QCOMPARE(removed.size(), 1);
        // The picture leaves row 3 and comes back as one inserted row among the recommended,
        // without a reset.
        QCOMPARE(removed.at(0), (QVariantList{3, 1}));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(resets.size(), 0);
        expected.removeOne(moved);
        const int recommendedAt = int(namesOf(w.state->shown(Stage::Recommended)).indexOf(moved));
        // The stage now holds r1, r2 and the moved picture, so its index is 0, 1 or 2; which of
        // these is left to the listing.
        QVERIFY(recommendedAt >= 0 && recommendedAt < 3);
        expected.insert(recommendedAt, moved);
        QCOMPARE(namesOf(w.state->originalsTabItems()), expected);
    }

    // An upload retried from the transfer list runs without the workspace's callbacks; its record
    // is written all the same, and only once, also when the same upload finishes again.
    void retriedUploadIsRecordedOnce() {
        Workspace w(m_clock);
        w.load();
        TransfersModel task = workspaceUploadRecord(kOrder, kDir, u"/local/x.jpg"_s);
        w.transferBackend->failingUploads.insert(task.path);
        // Handed to the transfers directly and not through uploadOriginals(), so the page has
        // registered nothing for this batch.
        QCoro::waitFor(w.transfers.startUploadTask({task}));
        QVERIFY(w.orders.records.isEmpty());
        // A batch that delivered nothing tells the buyer nothing.
        QVERIFY(w.chat->sent.isEmpty());
        w.transferBackend->failingUploads.clear();
        // The retry starts from the transfer list by the task's id. Record, message and picture
        // then have to come from the recorder and its signals.
        QVERIFY(w.transfers.retryTask(task.id));
        QTRY_COMPARE(w.orders.records.size(), 1);
        QTRY_COMPARE(w.chat->sent.size(), 1);
        QTRY_COMPARE(w.state->images(Stage::Unprocessed).size(), 1);

        // The same transfer reported finished once more (a run that finished it and was killed
        // before it was stored): no second record.
        TransfersModel again = task;
        // Marked as failed so that the same id can be retried although its picture has already
        // been delivered.
        again.status = TransferStatus::failed;
        w.transfers.setFileList({again});
        // Created after the earlier batches, so the first one it counts is the repeated run.
        QSignalSpy batches(&w.recorder, &OrderTransferRecorder::originalBatchDone);
        QVERIFY(w.transfers.retryTask(task.id));
        QTRY_COMPARE(batches.size(), 1);
        // The second argument is the number of pictures newly recorded: 0, as this id was recorded
        // before, and so no message follows.
        QCOMPARE(batches.at(0).at(1).toInt(), 0);
        QCOMPARE(w.orders.records.size(), 1);
        QCOMPARE(w.chat->sent.size(), 1);
        QVERIFY(w.recorder.recorded(task.id));
    }

    // Two retouched pictures from "上传" on "精修": through the queue into "已精修" of both trees,
    // counted at once, the phase 7 → 8 once, "图片已全部上传" and one message in the group; no
    // backend picture record.
    void refinedUploadBatch() {
        Workspace w(m_clock);
        w.orders.phase = OnlyOrderPhaseData{7, 7, 1};
        w.load();
        w.attachRefined();
        w.state->setCurrentTab(Tab::Refined);
        for (const QString &name : {u"R1.jpg"_s, u"R2.jpg"_s})
            w.desktop.picked.append(workspaceUploadRecord(kOrder, kDir, u"/local/"_s + name));
        // Unlike uploadOriginals(), this goes through the attached retouched side, which has to be
        // in place before the call.
        w.settle(w.state->uploadRefinedPic());
        QTRY_COMPARE(w.chat->sent.size(), 1);
        QCOMPARE(w.chat->sent.at(0), (std::pair{u"@MLRD#42"_s, u"我上传了2张精修图，请查收"_s}));
        for (const QString &tree : {u"原图"_s, u"压缩"_s}) {
            QCOMPARE(w.disk.namesIn(kDir, tree, u"已精修"_s), QStringList({u"R1.jpg"_s, u"R2.jpg"_s}));
            // A retouched picture must not pass through the folder for unprocessed originals,
            // where the page would count it among them.
            QVERIFY(w.disk.namesIn(kDir, tree, u"未处理原图"_s).isEmpty());
        }
        // Backend picture records are written for originals only; retouched pictures are known by
        // their folder.
        QVERIFY(w.orders.records.isEmpty());
        QCOMPARE(w.orders.phaseUpdates, (QList<std::pair<qint64, int>>{{kOrder, 8}}));
        QCOMPARE(w.state->sellerPhase(), 8);
        QCOMPARE(w.state->tabTitle(Tab::Refined), u"精修    2张"_s);
        QCOMPARE(w.state->tabTitle(Tab::Originals), u"原图    0张"_s);
        QVERIFY(w.refined->pendingRefinedUploads().value().isEmpty());
        QTRY_VERIFY(w.successTexts().contains(u"图片已全部上传"_s));
        // Shown on the tab as well, not only counted in its title.
        w.clock.advance(ManageImagePageState::refreshDelayMs);
        // Compared sorted, because the two uploads may be listed in either order.
        QTRY_COMPARE(sortedNamesOf(w.state->tabItems(Tab::Refined)), QStringList({u"R1.jpg"_s, u"R2.jpg"_s}));

        // A second batch while the page stays open leaves the phase alone.
        w.desktop.picked = {workspaceUploadRecord(kOrder, kDir, u"/local/R3.jpg"_s)};
        w.settle(w.state->uploadRefinedPic());
        QTRY_COMPARE(w.chat->sent.size(), 2);
        QCOMPARE(w.chat->sent.at(1).second, u"我上传了1张精修图，请查收"_s);
        // Still the one update from the first batch: the order is already at phase 8.
        QCOMPARE(w.orders.phaseUpdates.size(), 1);
        QCOMPARE(w.state->tabTitle(Tab::Refined), u"精修    3张"_s);
        QTRY_COMPARE(w.successTexts().count(u"图片已全部上传"_s), 2);
        w.clock.advance(ManageImagePageState::refreshDelayMs);
        QTRY_COMPARE(sortedNamesOf(w.state->tabItems(Tab::Refined)),
                     QStringList({u"R1.jpg"_s, u"R2.jpg"_s, u"R3.jpg"_s}));
    }

    void nothingPickedForRefinedUpload() {
        Workspace w(m_clock);
        w.load();
        w.attachRefined();
        w.settle(w.state->uploadRefinedPic());
        QCOMPARE(w.lastError(), u"尚未选择图片"_s);
        QVERIFY(w.transfers.transferList().isEmpty());
    }

    // A retouched upload that failed and is retried from the transfer list reaches the open
    // workspace and the group once; finished again, it is neither counted nor announced again.
    void retriedRefinedUploadCountsOnce() {
        Workspace w(m_clock);
        w.orders.phase = OnlyOrderPhaseData{7, 7, 1};
        w.load();
        w.attachRefined();
        TransfersModel task = workspaceUploadRecord(kOrder, kDir, u"/local/R9.jpg"_s);
        // This flag marks the upload as a retouched one, so it goes to 已精修 and ends in
        // refinedBatchDone instead of originalBatchDone.
        task.baiduTask->isRefinedPic = true;
        w.transferBackend->failingUploads.insert(task.path);
        // Counts from the first, failing run on, so this test ends with three batches: failed,
        // retried and repeated.
        QSignalSpy batches(&w.recorder, &OrderTransferRecorder::refinedBatchDone);
        QCoro::waitFor(w.transfers.startUploadTask({task}));
        QTRY_COMPARE(batches.size(), 1);
        // The batch is reported even though it delivered nothing. The count of 0 is what keeps the
        // message, the toast and the phase step from happening.
        QCOMPARE(batches.at(0).at(1).toInt(), 0);
        QVERIFY(w.chat->sent.isEmpty());
        QVERIFY(!w.successTexts().contains(u"图片已全部上传"_s));
        QVERIFY(w.orders.phaseUpdates.isEmpty());

        w.transferBackend->failingUploads.clear();
        QVERIFY(w.transfers.retryTask(task.id));
        QTRY_COMPARE(w.chat->sent.size(), 1);
        QCOMPARE(w.chat->sent.at(0).second, u"我上传了1张精修图，请查收"_s);
        QCOMPARE(w.state->images(Stage::Refined).size(), 1);
        QCOMPARE(w.orders.phaseUpdates, (QList<std::pair<qint64, int>>{{kOrder, 8}}));

        TransfersModel again = task;
        again.status = TransferStatus::failed;
        // Puts the finished upload back into the list as a failed one, under its old id, so that
        // it runs a second time.
        w.transfers.setFileList({again});
        QVERIFY(w.transfers.retryTask(task.id));
        QTRY_COMPARE(batches.size(), 3);
        // The third batch delivered nothing new, so the counts checked after it are still those of
        // the second.
        QCOMPARE(batches.at(2).at(1).toInt(), 0);
        QCOMPARE(w.chat->sent.size(), 1);
        QCOMPARE(w.state->images(Stage::Refined).size(), 1);
        QVERIFY(w.recorder.recorded(task.id));
    }

    // A retouched upload that finishes while no workspace is open is still announced; the
    // workspace opened later lists it and its phase check moves the order on.
    void refinedUploadWithoutWorkspace() {
        Workspace w(m_clock);
        w.orders.phase = OnlyOrderPhaseData{7, 7, 1};
        // Closes the page before the upload starts; the transfers and the recorder live on in the
        // fixture.
        w.state.reset();
        TransfersModel task = workspaceUploadRecord(kOrder, kDir, u"/local/R5.jpg"_s);
        task.baiduTask->isRefinedPic = true;
        QCoro::waitFor(w.transfers.startUploadTask({task}));
        QTRY_COMPARE(w.chat->sent.size(), 1);
        QCOMPARE(w.chat->sent.at(0).second, u"我上传了1张精修图，请查收"_s);
        QVERIFY(w.orders.records.isEmpty());
        w.open(false);
        w.load();
        QCOMPARE(namesOf(w.state->refinedTabItems()), QStringList{u"R5.jpg"_s});
        // The single update comes from the phase check of this load, as there was no page to take
        // the step when the upload finished.
        QCOMPARE(w.orders.phaseUpdates, (QList<std::pair<qint64, int>>{{kOrder, 8}}));
    }

    // An upload that finishes while no workspace is open gets its record; the workspace opened
    // later shows the picture from the disk.
    void uploadWithoutWorkspace() {
        Workspace w(m_clock);
        // From here on only the recorder listens to the transfers, which is enough for the record
        // and the group message.
        w.state.reset();
        QCoro::waitFor(w.transfers.startUploadTask({workspaceUploadRecord(kOrder, kDir, u"/local/y.jpg"_s)}));
        QCOMPARE(w.orders.records.size(), 1);
        QCOMPARE(w.chat->sent.size(), 1);
        w.open(false);
        w.load();
        // The new page never heard of the upload; it finds the picture by listing the order's
        // folder.
        QCOMPARE(namesOf(w.state->originalsTabItems()), QStringList{u"y.jpg"_s});
    }
};

TW_TEST_GUILESS_MAIN(ManageImagePageStateTest)

#include "tst_manageImagePageState.moc"
