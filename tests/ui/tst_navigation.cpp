// The navigation frame: pane entries and their targets, the highlight, groups, the window bar,
// the profile footer with its menu, and sign-out.
#include "answerCopy.h"
#include "composition/appComposition.h"
#include "composition/appEventsConnection.h"
#include "composition/appNavigationServices.h"
#include "controls/dialogs/overlayDialog.h"
#include "controls/dialogs/toast.h"
#include "controls/theme.h"
#include "hostapi/windowFrame.h"
#include "pages/contentPages/editContentPage.h"
#include "pages/login/loginPage.h"
#include "pages/navigationPage/navigationEntries.h"
#include "pages/navigationPage/navigationPage.h"
#include "pages/navigationPage/navigationPane.h"
#include "pages/navigationPage/signOut.h"
#include "pages/navigationPage/windowMoveArea.h"
#include "pages/placeholders/textPages.h"
#include "provider/common/appEvents.h"
#include "provider/transfer/transfersProvider.h"
#include "router/appRoutes.h"
#include "router/routeParams.h"
#include "router/router.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/storage/storage.h"
#include "utils/hostHandles.h"
#include "utils/typeRegistry.h"

#include "storageTestSupport.h"
#include "testEnvironment.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QJsonObject>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// Lets the type be a column of a test table and be fetched from it. The macro specialises a
// template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<ProfileSummary>)
Q_DECLARE_METATYPE(std::optional<QImage>)

namespace {
// The host's window as the frame drives it, recording every call in order.
class FakeWindowFrame : public hostapi::WindowFrame {
public:
    // Sizes are written with their values, for example "size 400x500", so one comparison checks
    // order and numbers. Only overrides that append to it leave a trace: setPosition() or
    // setMaximumSize() do not.
    QStringList calls;
    QSize minimum;
    QSize current{1000, 600};
    bool maximized = false;
    // 0 stands for a window without a caption, for which the move area falls back to a height of
    // its own.
    int caption = 0;
    // Chooses the answer to dragAppWindow: success, or the error for a move that failed.
    bool dragSucceeds = true;

    // Answers exactly once and before it returns. A method other than dragAppWindow is recorded
    // too, but answered as not implemented.
    void invokeMethod(const QString &method, const QVariantMap &, hostapi::ReplyHandler reply) override {
        calls << method;
        if (method != u"dragAppWindow"_s)
            reply(hostapi::MethodReply::notImplemented());
        else if (dragSucceeds)
            reply(hostapi::MethodReply::success());
        else
            reply(hostapi::MethodReply::error(u"ERROR_DRAG_APP_WINDOW_FAILED"_s,
                                              u"Could not drag app window"_s));
    }
    WId handle() const override { return 0; }
    void setCanBeShown(bool) override {}
    bool canBeShown() const override { return true; }
    // Raises the current size where it is below the new minimum, each dimension by itself:
    // 1000x600 stays as it is under a minimum of 400x500.
    void setMinimumSize(const QSize &size) override {
        calls << u"minimum %1x%2"_s.arg(size.width()).arg(size.height());
        minimum = size;
        current = current.expandedTo(size);
    }
    QSize minimumSize() const override { return minimum; }
    void setMaximumSize(const QSize &) override {}
    QSize maximumSize() const override { return {}; }
    void show() override { calls << u"show"_s; }
    void hide() override { calls << u"hide"_s; }
    bool isVisible() const override { return true; }
    void setPosition(const QPoint &) override {}
    QPoint position() const override { return {}; }
    // The minimum wins over the size asked for, so a window can shrink only after its minimum has
    // been lowered. Before a minimum is set, its -1x-1 changes nothing.
    void setSize(const QSize &size) override {
        calls << u"size %1x%2"_s.arg(size.width()).arg(size.height());
        current = size.expandedTo(minimum);
    }
    QSize size() const override { return current; }
    void centerOnScreen() override { calls << u"centre"_s; }
    void setTitle(const QString &title) override { calls << u"title "_s + title; }
    QString title() const override { return u"Tarnwick"_s; }
    // Only the flag changes, not the current size.
    void maximize() override {
        calls << u"maximize"_s;
        maximized = true;
    }
    void restore() override {
        calls << u"restore"_s;
        maximized = false;
    }
    bool isMaximized() const override { return maximized; }
    int captionHeight() const override { return caption; }
    void close() override {}
    void setContent(QWidget *) override {}
    QWidget *content() const override { return nullptr; }
    // Runs the action at once, since no frame is ever drawn here; what waits for the first frame
    // happens within the call.
    void whenFirstFrameDrawn(std::function<void()> action) override { action(); }
};

// Opens when the test says so.
class Gate : public QObject {
    Q_OBJECT
signals:
    // Reaches only those already waiting. Emitted before the wait begins, it is lost and the
    // waiter stays suspended.
    void opened();
};

// The timer lives in the coroutine's frame and so survives the wait. The event loop has to run for
// the time to pass.
QCoro::Task<void> after(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// Stands in for the services behind the frame. A test sets the answers in public fields, and the
// calls are counted or listed in the fields below them. The answers are read when a call finishes,
// so a field may still be changed while the call is waiting.
class FakeServices : public NavigationServices {
public:
    // Left empty, it stands for a profile that could not be loaded.
    std::optional<ProfileSummary> profile;
    std::optional<QImage> picture;
    // Keeps loadProfile() waiting until the gate opens, so that a test can look at the frame
    // before the profile is there. It is read at the start of the call and has to be set before
    // the frame is built.
    bool holdProfile = false;
    Gate profileGate;
    // Leaves a span in which the logout has begun but not ended, so that a test can see whether
    // something reacts too early.
    int logoutDelayMs = 30;
    // Where the logout asks for the sign-in window, as the real one does.
    AppEvents *events = nullptr;

    QList<qint64> profileRequests;
    QStringList pictureRequests;
    QList<QWidget *> updateContexts;
    // Raised when the logout begins, while logoutFinished follows at its end.
    int logoutCalls = 0;
    bool logoutFinished = false;
    int cloudSpaceCalls = 0;
    int baiduDiskCalls = 0;
    int transferListCalls = 0;

    // The request is noted before the wait, so once it is in the list, opening the gate will reach
    // it.
    QCoro::Task<std::optional<ProfileSummary>> loadProfile(qint64 userId) override {
        profileRequests << userId;
        if (holdProfile)
            co_await qCoro(&profileGate, &Gate::opened);
        co_return answerCopy(profile);
    }
    // The short delay makes the answer come through the event loop and not within the call, so the
    // footer is tested with a late picture.
    QCoro::Task<std::optional<QImage>> loadPicture(QString url) override {
        pictureRequests << url;
        co_await after(5);
        co_return answerCopy(picture);
    }
    QCoro::Task<void> checkForUpdate(QWidget *context) override {
        updateContexts << context;
        co_return;
    }
    // The session ends before the sign-in window is asked for. In the other order the router would
    // still count the user as signed in and lead /login back to the order list.
    QCoro::Task<void> logout() override {
        ++logoutCalls;
        co_await after(logoutDelayMs);
        logoutFinished = true;
        if (events)
            events->showSignInWindow();
    }
    QCoro::Task<void> loadCloudSpaceInfo() override {
        ++cloudSpaceCalls;
        co_return;
    }
    QCoro::Task<void> initBaiduDisk() override {
        ++baiduDiskCalls;
        co_return;
    }
    QCoro::Task<void> initTransferList() override {
        ++transferListCalls;
        co_return;
    }
};

// Wraps a value that is already known in a task, since the routes expect their sign-in check as a
// coroutine.
QCoro::Task<bool> answer(bool value) {
    co_return answerCopy(value);
}

// The client's routes, pages and frame around fakes of the services and the host's window, with
// the application's events connected as the root connects them. The session counts as valid
// until the fake logout has finished.
struct Harness {
    FakeWindowFrame window;
    TypeRegistry shared;
    // Null with the real services; otherwise it points at the fake owned by the registry, valid as
    // long as this harness.
    FakeServices *services = nullptr;
    // Set for both kinds, so a test can pass it to signOut() without knowing which one is in use.
    NavigationServices *installed = nullptr;
    std::unique_ptr<Router> router;

    enum class Services { Fake, Real };

    // The order matters: the services go into the registry before the pages are installed with it,
    // the fake window becomes the current one before the router exists, and the events are
    // connected once there is a router to steer. No page is open afterwards; a test does that with
    // open().
    explicit Harness(Services kind = Services::Fake) {
        AppEvents &events = shared.get<AppEvents>();
        if (kind == Services::Real) {
            installed = &shared.put<NavigationServices>(std::make_unique<AppNavigationServices>(
                events, TransfersProvider::from(shared), CloudDiskClients::from(shared)));
        } else {
            auto fake = std::make_unique<FakeServices>();
            fake->events = &events;
            services = fake.get();
            installed = &shared.put<NavigationServices>(std::move(fake));
        }
        HostHandles handles;
        handles.frame = &window;
        HostHandles::setCurrent(handles);
        router = std::make_unique<Router>(createAppRoutes([this] {
            return services ? answer(!services->logoutFinished) : TokenService::isUserLoggedIn();
        }));
        installAppPages(*router, shared);
        connectAppEvents(events, *router);
        router->setGeometry(0, 0, 800, 600);
        router->show();
    }
    // The router goes first, so its pages are destroyed while the window, the services and the
    // host handles are still there. The handles are process-wide and must not keep a pointer to
    // this object's window.
    ~Harness() {
        router.reset();
        HostHandles::setCurrent({});
    }

    // Runs the event loop until the navigation has ended, so the page and its frame can be looked
    // at right after it.
    bool open(const QString &uri) { return QCoro::waitFor(router->open(RouteLocation::parse(uri))); }
    // Null while a page without the frame is shown, such as the sign-in page. The helpers below
    // use it unchecked and need a framed page.
    NavigationPage *frame() const { return qobject_cast<NavigationPage *>(router->frame()); }
    NavigationEntryButton *button(int index) const { return frame()->pane()->button(index); }
    // An index into the entries. The footer has one as well, NavigationEntries::footerIndex.
    int selected() const { return frame()->entries().selectedIndex(); }
    QString shown() const { return router->currentLocation().toString(); }
    // Content editors alive (pages closed by a navigation go at the next event loop turn).
    int editors() const { return int(router->findChildren<EditContentPage *>().size()); }

    // Clicks an entry the way a user reaches it: a closed group is opened first.
    void click(int index) {
        const NavigationEntry &entry = frame()->entries().entry(index);
        if (index == NavigationEntries::footerIndex) {
            // This spot belongs to the footer itself; a click on the menu button inside it would
            // open the menu and not the settings.
            QTest::mouseClick(frame()->pane()->footer(), Qt::LeftButton, {}, QPoint(40, 20));
            return;
        }
        // An entry that belongs to a group names it by index; a negative number means that it has
        // none. The chevron opens the group without navigating, so this does not disturb tests
        // that count navigations.
        if (entry.group >= 0 && !frame()->entries().isExpanded(entry.group))
            QTest::mouseClick(button(entry.group)->chevron(), Qt::LeftButton);
        // Within a helper a failed check only leaves the helper: the failure is recorded, but the
        // calling test runs on.
        QVERIFY(button(index)->isVisible());
        QTest::mouseClick(button(index), Qt::LeftButton, {}, QPoint(40, button(index)->height() / 2));
    }
};

QImage threeStripes() {
    // Wide picture: green | red | green. Cropped to fill, the middle is red and the sides green.
    QImage image(96, 48, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QPainter p(&image);
    // A square cut from the middle covers x 24 to 71, with red from 32 to 63 and 8 pixels of green
    // on either side. Scaled to 24 pixels that is 4 green, 16 red, 4 green. Squeezed to fit, each
    // stripe would be 8 wide.
    p.fillRect(32, 0, 32, 48, Qt::red);
    return image;
}
} // namespace

// Tests the frame around the pages through clicks and routes. The tests with a frame build a fresh
// Harness for each row, but the storage, the token and the user id are process-wide, so what one
// test writes there is seen by the next unless it is cleared.
class NavigationTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Kept because the keyring entry is looked up by this path after the storage has been closed.
    QString m_path;

private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName(u"Tarnwick"_s);
        QCoreApplication::setApplicationName(u"quorvane"_s);
        m_path = m_dir.filePath(u"navigation.sqlite"_s);
        // A failure here skips the tests of the class, which is wanted, as they would run without
        // a storage.
        QVERIFY2(QCoro::waitFor(Storage::instance().init(m_path)),
                 qPrintable(Storage::instance().errorString()));
    }
    void cleanupTestCase() {
        Storage::instance().close();
        // The entry lies outside the temporary directory and would stay behind when that is
        // removed.
        StorageTestSupport::forgetKeyringEntry(m_path);
    }

    // The index clicked and the one highlighted differ for groups, which hand over to one of their
    // items: 0 to 1, 3 to 4, 7 to 8 and 12 to 14. The depth is 2 only for 创建, which is pushed on
    // top of the page below; the other entries replace it.
    void entriesOpenTheirTargets_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("highlight");
        QTest::addColumn<int>("depth");
        QTest::newRow("0 聊天") << 0 << u"聊天"_s << u"/conversationListPage"_s << 1 << 1;
        QTest::newRow("1 聊天列表") << 1 << u"聊天列表"_s << u"/conversationListPage"_s << 1 << 1;
        QTest::newRow("2 互关墙") << 2 << u"互关墙"_s << u"/contactListPage"_s << 2 << 1;
        QTest::newRow("3 订单") << 3 << u"订单"_s << u"/manageOrder?status=0"_s << 4 << 1;
        QTest::newRow("4 进行中") << 4 << u"进行中"_s << u"/manageOrder?status=0"_s << 4 << 1;
        QTest::newRow("5 已完成") << 5 << u"已完成"_s << u"/manageOrder?status=1"_s << 5 << 1;
        // The commas between the numbers appear as %2C in the text of a location. Given with plain
        // commas, as in groupsOpenAndCloseWithoutNavigating(), the route leads to the same entry.
        QTest::newRow("6 中止") << 6 << u"中止"_s
                                << u"/manageOrder?status=2%2C10%2C11%2C12%2C110%2C111%2C112"_s << 6 << 1;
        QTest::newRow("7 作品") << 7 << u"作品"_s << u"/manageContent?status=0"_s << 8 << 1;
        QTest::newRow("8 已发布") << 8 << u"已发布"_s << u"/manageContent?status=0"_s << 8 << 1;
        QTest::newRow("9 创建 pushes") << 9 << u"创建"_s << u"/editContent?content_id=0"_s << 9 << 2;
        QTest::newRow("10 草稿") << 10 << u"草稿"_s << u"/manageContent?status=1"_s << 10 << 1;
        QTest::newRow("11 日程") << 11 << u"日程"_s << u"/calendar"_s << 11 << 1;
        // The one group that does not lead to its first item: it opens the finished transfers,
        // item 14, and not 13.
        QTest::newRow("12 传输队列") << 12 << u"传输队列"_s << u"/transferList?status=3"_s << 14 << 1;
        QTest::newRow("13 传输中") << 13 << u"传输中"_s << u"/transferList?status=1%2C2"_s << 13 << 1;
        QTest::newRow("14 已完成") << 14 << u"已完成"_s << u"/transferList?status=3"_s << 14 << 1;
        QTest::newRow("15 传输失败") << 15 << u"传输失败"_s << u"/transferList?status=4%2C5"_s << 15 << 1;
        // The footer is no entry button and has no label to compare, so the text stays empty and
        // that check is passed over.
        QTest::newRow("footer") << int(NavigationEntries::footerIndex) << QString() << u"/settings"_s
                                << int(NavigationEntries::footerIndex) << 1;
    }
    void entriesOpenTheirTargets() {
        QFETCH(int, index);
        QFETCH(QString, label);
        QFETCH(QString, target);
        QFETCH(int, highlight);
        QFETCH(int, depth);
        Harness app;
        // Start somewhere no entry leads to, so every entry has to navigate.
        QVERIFY(app.open(u"/manageImage?order_id=3"_s));
        if (index != NavigationEntries::footerIndex)
            QCOMPARE(app.button(index)->text(), label);
        // Created after the start page has opened, so it counts only what the click does.
        QSignalSpy changed(app.router.get(), &Router::locationChanged);
        app.click(index);
        QTRY_COMPARE(app.shown(), target);
        // Exactly one change: a group must go straight to its item's page and not by way of
        // another location.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(app.router->depth(), depth);
        QCOMPARE(app.selected(), highlight);
        QCOMPARE(app.frame()->child(), app.router->currentPage());
        if (highlight == NavigationEntries::footerIndex) {
            QVERIFY(app.frame()->pane()->footer()->isSelected());
            QVERIFY(qobject_cast<SettingsPage *>(app.router->currentPage()));
        } else {
            QVERIFY(app.button(highlight)->isSelected());
            QVERIFY(app.button(highlight)->isVisible());
        }
        // With the footer highlighted no index in this loop matches, so each button has to be
        // unselected.
        for (int other = 0; other < NavigationEntries::footerIndex; ++other)
            QCOMPARE(app.button(other)->isSelected(), other == highlight);
    }

    void paneShowsGroupsAndTheSeparator() {
        Harness app;
        QVERIFY(app.open(u"/calendar"_s));
        NavigationPane *pane = app.frame()->pane();
        // The loop below clicks each chevron once and so relies on these groups being closed on
        // the calendar page, which lies in none of them.
        const QList<int> groups{0, 3, 7, 12};
        QCOMPARE(app.frame()->entries().itemsOf(0), (QList<int>{1, 2}));
        QCOMPARE(app.frame()->entries().itemsOf(3), (QList<int>{4, 5, 6}));
        QCOMPARE(app.frame()->entries().itemsOf(7), (QList<int>{8, 9, 10}));
        QCOMPARE(app.frame()->entries().itemsOf(12), (QList<int>{13, 14, 15}));
        // Top to bottom: every entry below the one before it, the separator between 日程 and 传输队列.
        for (const int group : groups)
            QTest::mouseClick(app.button(group)->chevron(), Qt::LeftButton);
        // The opened rows get their places when the layout runs; before that their positions would
        // be stale.
        QCoreApplication::processEvents();
        int previousBottom = -1;
        for (int index = 0; index < NavigationEntries::footerIndex; ++index) {
            // Positions are taken relative to the pane, since a button's own position counts from
            // its direct parent.
            const QRect row(app.button(index)->mapTo(pane, QPoint(0, 0)), app.button(index)->size());
            QVERIFY2(row.top() >= previousBottom, qPrintable(QString::number(index)));
            previousBottom = row.bottom();
            // Only the groups have a chevron; for the other entries it is null.
            QCOMPARE(bool(app.button(index)->chevron()), groups.contains(index));
        }
        auto *separator = pane->findChild<QWidget *>(u"navSeparator"_s);
        QVERIFY(separator);
        const int separatorY = separator->mapTo(pane, QPoint(0, 0)).y();
        QVERIFY(separatorY > app.button(11)->mapTo(pane, QPoint(0, 0)).y());
        QVERIFY(separatorY < app.button(12)->mapTo(pane, QPoint(0, 0)).y());
        // The footer stays below the (scrolling) entries.
        auto *scroll = pane->findChild<QScrollArea *>(u"navigationScroll"_s);
        QVERIFY(pane->footer()->y() > scroll->geometry().bottom());
        // The bottom of a QRect is top + height - 1, so this means that the footer ends flush with
        // the pane.
        QCOMPARE(pane->footer()->geometry().bottom(), pane->height() - 1);
    }

    void groupsOpenAndCloseWithoutNavigating() {
        Harness app;
        QVERIFY(app.open(u"/manageOrder?status=2,10,11,12,110,111,112"_s));
        // Seven numbers in the address still select one entry, 中止.
        QCOMPARE(app.selected(), 6);
        // Following the shown page opened the group of the highlighted item.
        QVERIFY(app.frame()->entries().isExpanded(3));
        QVERIFY(app.button(6)->isVisible());
        QVERIFY(!app.button(13)->isVisible());

        QSignalSpy changed(app.router.get(), &Router::locationChanged);
        QTest::mouseClick(app.button(12)->chevron(), Qt::LeftButton);
        QVERIFY(app.button(13)->isVisible());
        QTest::mouseClick(app.button(3)->chevron(), Qt::LeftButton);
        // Closing the group hides the selected item; it has to work although that item belongs to
        // the page being shown.
        QVERIFY(!app.button(6)->isVisible());
        // The closed group carries the highlight of its hidden item.
        QVERIFY(app.button(3)->holdsSelection());
        QVERIFY(!app.button(12)->holdsSelection());
        QCOMPARE(changed.count(), 0);
        // The selection stays with the hidden item, and the group only shows it on the item's
        // behalf.
        QCOMPARE(app.selected(), 6);

        QTest::mouseClick(app.button(3)->chevron(), Qt::LeftButton);
        QVERIFY(app.button(6)->isVisible());
        QVERIFY(!app.button(3)->holdsSelection());
        QCOMPARE(changed.count(), 0);
    }

    // The navigations column is the expected number of location changes, and editors the number of
    // content editors left alive at the end. Clicking 创建 twice must give 1 and 1: the second click
    // finds its target already shown.
    void choosingTheShownTargetOnlyMovesTheHighlight_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("navigations");
        QTest::addColumn<int>("highlight");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("editors");
        QTest::newRow("创建 twice: one editor")
            << u"/manageContent?status=1"_s << QList<int>{9, 9} << 1 << 9 << 2 << 1;
        QTest::newRow("创建 three times") << u"/calendar"_s << QList<int>{9, 9, 9} << 1 << 9 << 2 << 1;
        QTest::newRow("group of the shown item")
            << u"/manageOrder?status=0"_s << QList<int>{3} << 0 << 4 << 1 << 0;
        // The group opens the same address as item 14, so the second click has nowhere to go.
        QTest::newRow("item of the shown group") << u"/calendar"_s << QList<int>{12, 14} << 1 << 14 << 1 << 0;
        // Without a status the order list shows 已完成, so entry 5 already matches although its own
        // address carries status=1.
        QTest::newRow("default list is 已完成") << u"/manageOrder"_s << QList<int>{5} << 0 << 5 << 1 << 0;
        QTest::newRow("chat group and its first item")
            << u"/calendar"_s << QList<int>{0, 1, 0} << 1 << 1 << 1 << 0;
        QTest::newRow("日程 again") << u"/calendar"_s << QList<int>{11} << 0 << 11 << 1 << 0;
        // The counterpart: same page, different status, so both clicks navigate.
        QTest::newRow("another list navigates")
            << u"/manageOrder?status=0"_s << QList<int>{5, 4} << 2 << 4 << 1 << 0;
        QTest::newRow("创建, then a list replaces the editor")
            << u"/calendar"_s << QList<int>{9, 8} << 2 << 8 << 1 << 0;
    }
    void choosingTheShownTargetOnlyMovesTheHighlight() {
        QFETCH(QString, start);
        QFETCH(QList<int>, clicks);
        QFETCH(int, navigations);
        QFETCH(int, highlight);
        QFETCH(int, depth);
        QFETCH(int, editors);
        Harness app;
        QVERIFY(app.open(start));
        QSignalSpy changed(app.router.get(), &Router::locationChanged);
        // Events run after each click, so the next one meets the page that the previous one opened
        // and not a navigation under way.
        for (const int index : clicks) {
            app.click(index);
            QCoreApplication::processEvents();
        }
        QCOMPARE(changed.count(), navigations);
        QCOMPARE(app.selected(), highlight);
        QCOMPARE(app.router->depth(), depth);
        // Waits, because a page that was replaced is deleted later from the event loop.
        QTRY_COMPARE(app.editors(), editors);
    }

    void transferQueueOpensFinishedTransfers() {
        Harness app;
        QVERIFY(app.open(u"/manageOrder?status=0"_s));
        // The order page opens only its own group, so the group of transfers has to be opened by
        // what follows.
        QVERIFY(!app.frame()->entries().isExpanded(12));
        app.click(12);
        QCOMPARE(app.shown(), u"/transferList?status=3"_s);
        // Checks the address as the page reads it, not only as text.
        QCOMPARE(RouteParams::status(app.router->currentLocation()), QList<int>{3});
        QCOMPARE(app.selected(), 14);
        QVERIFY(app.frame()->entries().isExpanded(12));
        QVERIFY(app.button(14)->isVisible());
        QVERIFY(app.button(14)->isSelected());
        QCOMPARE(app.button(14)->text(), u"已完成"_s);
        QVERIFY(!app.button(5)->isSelected()); // the orders' "已完成" is another entry
    }

    // The before column matters, since an address without a clear entry of its own keeps the
    // highlight it finds. The push column tells whether the page is put on top of the first one or
    // replaces it.
    void highlightFollowsTheShownPage_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("highlight");
        QTest::addColumn<bool>("push");
        QTest::newRow("order list without status is 已完成")
            << u"/calendar"_s << u"/manageOrder"_s << 5 << false;
        QTest::newRow("content without status is 已发布")
            << u"/calendar"_s << u"/manageContent"_s << 8 << false;
        // Here the status in the address decides: 1 stands for the drafts, entry 10, while no
        // status means entry 8.
        QTest::newRow("drafts") << u"/calendar"_s << u"/manageContent?status=1"_s << 10 << false;
        QTest::newRow("failed transfers") << u"/calendar"_s << u"/transferList?status=4,5"_s << 15 << false;
        QTest::newRow("an item, not its group") << u"/calendar"_s << u"/conversationListPage"_s << 1 << false;
        QTest::newRow("settings is the footer")
            << u"/calendar"_s << u"/settings"_s << int(NavigationEntries::footerIndex) << false;
        // Coming from another section, a transfer list without a status falls to 传输中.
        QTest::newRow("transfer list without status") << u"/calendar"_s << u"/transferList"_s << 13 << false;
        QTest::newRow("same section keeps its entry")
            << u"/transferList?status=4,5"_s << u"/transferList"_s << 15 << false;
        QTest::newRow("order pictures keep the order entry")
            << u"/manageOrder?status=0"_s << u"/manageImage?order_id=8"_s << 4 << true;
        QTest::newRow("an existing post is not 创建")
            << u"/manageContent?status=1"_s << u"/editContent?content_id=12"_s << 10 << true;
        QTest::newRow("a new post pushed by a page is 创建")
            << u"/manageContent?status=1"_s << u"/editContent?content_id=0"_s << 9 << true;
        QTest::newRow("chat of an order keeps the order entry")
            << u"/manageOrder?status=1"_s << u"/chatPage?selectedConversation=%7B%7D"_s << 5 << true;
    }
    void highlightFollowsTheShownPage() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, highlight);
        QFETCH(bool, push);
        Harness app;
        QVERIFY(app.open(before));
        // Kept for the way back, when the highlight has to return together with the page.
        const int first = app.selected();
        const RouteLocation target = RouteLocation::parse(after);
        QVERIFY(QCoro::waitFor(push ? app.router->push(target) : app.router->open(target)));
        QCOMPARE(app.selected(), highlight);
        if (highlight != NavigationEntries::footerIndex)
            QVERIFY(app.button(highlight)->isVisible());
        if (push) {
            // Closing the pushed page goes back to where the user was.
            QVERIFY(app.router->back());
            QCOMPARE(app.selected(), first);
        }
    }

    void moveAreaMovesAndMaximisesTheWindow_data() {
        QTest::addColumn<int>("caption");
        QTest::addColumn<int>("height");
        QTest::newRow("caption of the window") << 31 << 31;
        QTest::newRow("no caption") << 0 << int(WindowMoveArea::fallbackHeight);
    }
    // Covers the strip at the top that stands in for the caption: its height, dragging with the
    // left button only, and the double click that switches between maximised and restored.
    void moveAreaMovesAndMaximisesTheWindow() {
        QFETCH(int, caption);
        QFETCH(int, height);
        Harness app;
        // Set before the first page is opened, since that is when the frame and its move area are
        // built.
        app.window.caption = caption;
        QVERIFY(app.open(u"/calendar"_s));
        WindowMoveArea *bar = app.frame()->moveArea();
        QCOMPARE(bar->height(), height);
        QCOMPARE(bar->width(), app.frame()->width());
        QCOMPARE(bar->mapTo(app.frame(), QPoint(0, 0)), QPoint(0, 0));

        // Forgets what opening the page did to the window, so the list below holds only the effect
        // of the mouse.
        app.window.calls.clear();
        // The lowest row of pixels still belongs to the strip, so the drag has to start there too.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(500, height - 1));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(500, height - 1));
        QTest::mousePress(bar, Qt::RightButton, {}, QPoint(5, 1));
        // Two presses but one drag: the right button must not move the window.
        QCOMPARE(app.window.calls, QStringList{u"dragAppWindow"_s});
        // A failed move is only logged.
        app.window.dragSucceeds = false;
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 2));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, 2));

        app.window.calls.clear();
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(300, 3));
        // The second double click has to restore, so the strip must look at the window's state and
        // not just maximise again.
        QVERIFY(app.window.maximized);
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(300, 3));
        QVERIFY(!app.window.maximized);
        app.window.calls.removeAll(u"dragAppWindow"_s); // the presses of the double clicks
        QCOMPARE(app.window.calls, (QStringList{u"maximize"_s, u"restore"_s}));
    }

    void footerShowsTheProfile_data() {
        QTest::addColumn<std::optional<ProfileSummary>>("profile");
        QTest::addColumn<std::optional<QImage>>("picture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hasPicture");
        QTest::addColumn<QStringList>("pictureRequests");
        const QString url = u"https://img.example.test/a.png"_s;
        QTest::newRow("name and avatar")
            << std::optional(ProfileSummary{u"小林摄影"_s, url}) << std::optional(threeStripes())
            << u"小林摄影"_s << true << QStringList{url};
        // A picture is on offer, but with no address there must be no request at all; the expected
        // list is empty.
        QTest::newRow("empty avatar address")
            << std::optional(ProfileSummary{u"Ada"_s, QString()}) << std::optional(threeStripes()) << u"Ada"_s
            << false << QStringList{};
        // No image at all stands for a failed download; the next row has a null image, for data
        // that arrived but could not be read. Both keep the name and show no picture.
        QTest::newRow("avatar does not load")
            << std::optional(ProfileSummary{u"Ada"_s, url}) << std::optional<QImage>() << u"Ada"_s << false
            << QStringList{url};
        QTest::newRow("avatar is no picture")
            << std::optional(ProfileSummary{u"Ada"_s, url}) << std::optional(QImage()) << u"Ada"_s << false
            << QStringList{url};
        // With no profile there is no address to ask for, so the name stays empty and the picture
        // is never requested.
        QTest::newRow("profile fails") << std::optional<ProfileSummary>() << std::optional(threeStripes())
                                       << QString() << false << QStringList{};
    }
    void footerShowsTheProfile() {
        QFETCH(std::optional<ProfileSummary>, profile);
        QFETCH(std::optional<QImage>, picture);
        QFETCH(QString, name);
        QFETCH(bool, hasPicture);
        QFETCH(QStringList, pictureRequests);
        // Has to come before the frame is built, which asks for the profile of the current user
        // once, at that moment.
        QCoro::waitFor(ConstantUserId::setData(10086));
        Harness app;
        app.services->profile = profile;
        app.services->picture = picture;
        // Set before open(), or the request would already have been answered when the empty footer
        // is checked.
        app.services->holdProfile = true;

        // The frame and its page are there while the profile is still on its way.
        QVERIFY(app.open(u"/calendar"_s));
        ProfileFooter *footer = app.frame()->pane()->footer();
        QCOMPARE(app.services->profileRequests, QList<qint64>{10086});
        QVERIFY(!app.frame()->profile());
        QCOMPARE(footer->name(), QString());
        QVERIFY(!footer->hasAvatarPicture());

        emit app.services->profileGate.opened();
        QTRY_COMPARE(app.frame()->profile(), profile);
        QTRY_COMPARE(app.services->pictureRequests, pictureRequests);
        QTRY_COMPARE(footer->hasAvatarPicture(), hasPicture);
        // Where no picture is expected, the check above passes at once. Waiting 20 ms, longer than
        // the 5 ms of the fake, shows that none turns up afterwards.
        QTest::qWait(20); // nothing else arrives later
        QCOMPARE(footer->hasAvatarPicture(), hasPicture);
        QCOMPARE(footer->name(), name);
        if (hasPicture) {
            const QImage avatar = footer->avatarPixmap().toImage();
            QCOMPARE(avatar.size(), QSize(ProfileFooter::avatarSize, ProfileFooter::avatarSize));
            // The corners are transparent because the picture is cut to a circle.
            QCOMPARE(qAlpha(avatar.pixel(0, 0)), 0); // round
            QCOMPARE(qAlpha(avatar.pixel(23, 23)), 0);
            // The middle falls within the red stripe, which covers pixels 4 to 19 of the 24.
            QCOMPARE(QColor(avatar.pixel(12, 12)), QColor(Qt::red));
            // Cropped to fill, not fitted: the top row of the middle is picture, the sides green.
            QCOMPARE(qAlpha(avatar.pixel(12, 1)), 255);
            // A limit and not an exact colour, since scaling and the edge of the circle may blend
            // the outer pixels.
            QVERIFY(QColor(avatar.pixel(1, 12)).green() > 200);
            QVERIFY(QColor(avatar.pixel(22, 12)).green() > 200);
        }
        // The id is process-wide, so it is cleared for the tests that follow.
        QCoro::waitFor(ConstantUserId::clearData());
    }

    void startUpWorkRunsOncePerFrame() {
        Harness app;
        QVERIFY(app.open(u"/calendar"_s));
        QVERIFY(app.open(u"/manageOrder"_s));
        QVERIFY(QCoro::waitFor(app.router->push(RouteLocation::parse(u"/editContent"_s))));
        FakeServices &services = *app.services;
        // Three pages have been opened and one of them pushed, all within the same frame, so the
        // profile was asked for once.
        QCOMPARE(services.profileRequests.size(), 1);
        QCOMPARE(services.cloudSpaceCalls, 1);
        QCOMPARE(services.baiduDiskCalls, 1);
        QCOMPARE(services.transferListCalls, 1);

        // Signed out and in again: a new frame loads everything again.
        QPointer<NavigationPage> first = app.frame();
        // Set by hand in place of a logout. While the session counts as valid, the sign-in page
        // cannot be reached.
        services.logoutFinished = true;
        QVERIFY(app.open(u"/login"_s));
        QTRY_VERIFY(!first);
        // Signed in again; without this the order list would not be shown.
        services.logoutFinished = false;
        QVERIFY(app.open(u"/manageOrder"_s));
        QVERIFY(app.frame());
        QCOMPARE(services.profileRequests.size(), 2);
        QCOMPARE(services.cloudSpaceCalls, 2);
        QCOMPARE(services.baiduDiskCalls, 2);
        QCOMPARE(services.transferListCalls, 2);
        QCOMPARE(app.selected(), 5);
    }

    void profileMenuPlacesItsRows() {
        Harness app;
        QVERIFY(app.open(u"/calendar"_s));
        QTest::mouseClick(app.frame()->pane()->footer()->menuButton(), Qt::LeftButton);
        auto *menu = app.frame()->findChild<QMenu *>(u"profileMenu"_s);
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(app.shown(), u"/calendar"_s); // the menu button is not the footer entry
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->text(), u"检测更新"_s);
        QCOMPARE(actions.at(1)->text(), u"退出登录"_s);
        for (QAction *action : actions)
            QCOMPARE(menu->actionGeometry(action).height(), NavigationPage::profileMenuRowHeight);

        // A menu is a window of its own and its position is global, so it is mapped into the
        // router before it is measured.
        const QRect inWindow(app.router->mapFromGlobal(menu->pos()), menu->size());
        QCOMPARE(inWindow.left(), 200);
        // Anchored 40 px above the bottom and kept inside the window.
        QVERIFY(inWindow.top() <= app.router->height() - 40);
        QVERIFY(inWindow.bottom() < app.router->height());

        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actions.at(0)).center());
        QTRY_COMPARE(app.services->updateContexts.size(), 1);
        // The update check gets the router and not the frame as its context.
        QCOMPARE(app.services->updateContexts.first(), app.router.get());
        QTRY_VERIFY(!menu->isVisible());
    }

    void profileMenuPosition_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("menu");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("main window") << QSize(1000, 600) << QSize(120, 96) << QPoint(200, 496);
        QTest::newRow("tall window") << QSize(1400, 900) << QSize(120, 96) << QPoint(200, 796);
        QTest::newRow("tiny menu stays at the anchor")
            << QSize(1000, 600) << QSize(120, 20) << QPoint(200, 560);
    }
    // Checks the calculation without a window. The top is 40 above the bottom edge, unless the
    // menu would then come closer than 8 to it: a menu of 96 in a window of 600 goes to 600 - 96 -
    // 8 = 496, while one of 20 fits at 600 - 40 = 560.
    void profileMenuPosition() {
        QFETCH(QSize, window);
        QFETCH(QSize, menu);
        QFETCH(QPoint, expected);
        QCOMPARE(NavigationPage::profileMenuPosition(window, menu), expected);
    }

    // Goes the whole way from the menu to the sign-in page. The fake logout does not touch the
    // storage, so the user data written at the start can only disappear through the code around
    // it.
    void signOutLeavesASignInWindowOnLogin() {
        QVERIFY(
            QCoro::waitFor(Storage::instance().setData(u"MyUserInfo"_s, QJsonObject{{u"name"_s, u"x"_s}})));
        Harness app;
        // Makes the sign-in step restore the window first; the list of calls below expects that.
        app.window.maximized = true;
        QVERIFY(app.open(u"/manageOrder?status=0"_s));
        QPointer<NavigationPage> frame = app.frame();
        QSignalSpy changed(app.router.get(), &Router::locationChanged);
        app.window.calls.clear();

        QTest::mouseClick(frame->pane()->footer()->menuButton(), Qt::LeftButton);
        auto *menu = frame->findChild<QMenu *>(u"profileMenu"_s);
        QVERIFY(menu);
        // The second action of the menu, 退出登录.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());

        QTRY_COMPARE(app.router->currentLocation().path, u"/login"_s);
        QCOMPARE(app.services->logoutCalls, 1);
        QVERIFY(app.services->logoutFinished);
        // The sign-in page came once, after the session had gone; it did not bounce back.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(app.router->depth(), 1);
        QVERIFY(!Storage::instance().getData(u"MyUserInfo"_s));
        // The order is part of the check. The window is restored before it is sized, and the
        // minimum is set before the size, because the fake raises any size to its minimum.
        QCOMPARE(app.window.calls, (QStringList{u"restore"_s, u"minimum 400x500"_s, u"size 400x500"_s,
                                                u"centre"_s, u"title Tarnwick"_s}));
        QCOMPARE(app.window.size(), QSize(400, 500));
        QCOMPARE(app.window.minimumSize(), QSize(400, 500));
        // The router gives up the frame at once, but the object itself is deleted a little later,
        // hence the wait in the next check.
        QVERIFY(!app.router->frame());
        QTRY_VERIFY(!frame);
    }

    void signOutShowsTheSignInWindowOnceTheSessionIsGone() {
        // One path: the logout asks for the sign-in window when it has finished, and only then
        // the window is reshaped and the sign-in page built, once.
        Harness app;
        // Longer than the 20 ms waited below, so that look at the window falls while the logout is
        // still running.
        app.services->logoutDelayMs = 60;
        QVERIFY(app.open(u"/calendar"_s));
        QSignalSpy changed(app.router.get(), &Router::locationChanged);
        app.window.calls.clear();
        // The coroutine runs at once up to its first wait, so the logout has already been called
        // when this returns.
        QCoro::Task<void> running = signOut(*app.services);
        QCOMPARE(app.services->logoutCalls, 1);
        QTest::qWait(20);
        QVERIFY(!app.services->logoutFinished);
        // Neither the window nor the location may change before the session is gone.
        QVERIFY(app.window.calls.isEmpty());
        QCOMPARE(app.router->currentLocation().path, u"/calendar"_s);
        // A task can only be moved, not copied; this runs the event loop until the sign-out has
        // ended.
        QCoro::waitFor(std::move(running));
        QTRY_COMPARE(app.router->currentLocation().path, u"/login"_s);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(app.window.calls.count(u"size 400x500"_s), 1);
    }

    // Uses the real token, user id and services in place of the fakes, with app.services null. The
    // session therefore ends only if the real logout clears the stored token.
    void appServicesSignOutForReal() {
        QCoro::waitFor(TokenService::setData(u"session-token"_s));
        QCoro::waitFor(ConstantUserId::setData(77));
        QVERIFY(QCoro::waitFor(TokenService::isUserLoggedIn()));

        Harness app(Harness::Services::Real);
        // Without a reachable backend the footer keeps the person icon and no name.
        QVERIFY(app.open(u"/login"_s));
        // A valid token turns the way to the sign-in page into one to the order list, which shows
        // that the session written above is in use.
        QCOMPARE(app.router->currentLocation().path, u"/manageOrder"_s); // signed in
        QVERIFY(app.open(u"/calendar"_s));
        QVERIFY(app.frame());
        QTest::qWait(10);
        QVERIFY(!app.frame()->profile());
        QCOMPARE(app.frame()->pane()->footer()->name(), QString());

        // A version check that cannot reach the backend looks like one that finds no update.
        QTest::mouseClick(app.frame()->pane()->footer()->menuButton(), Qt::LeftButton);
        auto *menu = app.frame()->findChild<QMenu *>(u"profileMenu"_s);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(0)).center());
        // Gives the failing request time to come back, so that a message it raised would be seen
        // by the two checks below.
        QTest::qWait(300);
        QVERIFY(Toast::activeToasts(app.router.get()).isEmpty());
        QVERIFY(!app.router->window()->findChild<OverlayDialog *>());

        QSignalSpy changed(app.router.get(), &Router::locationChanged);
        // Created before the sign-out, to count how often the sign-in window is asked for and not
        // only whether the page appears.
        QSignalSpy signInRequests(&app.shared.get<AppEvents>(), &AppEvents::signInWindowRequested);
        QCoro::waitFor(signOut(*app.installed));
        QTRY_COMPARE(app.router->currentLocation().path, u"/login"_s);
        // The sign-in page was built once: Logout and the frame no longer both open it.
        QCOMPARE(signInRequests.count(), 1);
        QCOMPARE(changed.count(), 1);
        // The location could change once and still leave two pages behind, so the pages themselves
        // are counted.
        QCOMPARE(app.router->findChildren<LoginPage *>().size(), 1);
        QVERIFY(!QCoro::waitFor(TokenService::isUserLoggedIn()));
        // 0 means that no user is set.
        QCOMPARE(ConstantUserId::currentUserId(), 0);
        QCOMPARE(app.window.size(), QSize(400, 500));
    }

    // Compares brightness and not exact colours, so the theme may change its shades as long as the
    // pane stays darker than the page and the highlighted row lighter than its neighbour.
    void framedLooksRight() {
        Theme::apply(*qApp);
        Harness app;
        app.services->profile = ProfileSummary{u"小林摄影工作室"_s, u"https://img.example.test/a.png"_s};
        app.services->picture = threeStripes();
        QVERIFY(app.open(u"/transferList?status=3"_s));
        // The picture arrives late, so the window is grabbed only once it is there.
        QTRY_VERIFY(app.frame()->pane()->footer()->hasAvatarPicture());
        app.router->resize(1000, 600);
        const QImage shot = app.router->grab().toImage();
        // The image is written to disk only when this variable names a folder; the checks below
        // work without it.
        const QByteArray folder = qgetenv("TW_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            shot.save(QString::fromLocal8Bit(folder) + u"/navigation.png"_s);

        // The pane is darker than the page beside it, and the highlighted row stands out of it.
        NavigationPane *pane = app.frame()->pane();
        // (an empty spot of the pane, above the footer)
        const QPoint paneSpot =
            pane->mapTo(app.router.get(), QPoint(pane->width() / 2, pane->footer()->y() - 20));
        const QPoint pageSpot(pane->width() + 300, 300);
        QVERIFY(QColor(shot.pixel(paneSpot)).lightness() < QColor(shot.pixel(pageSpot)).lightness());
        NavigationEntryButton *selected = app.button(14);
        // Measured from the right edge of the row, to stay clear of icon and text.
        const QPoint inRow = selected->mapTo(app.router.get(), QPoint(selected->width() - 50, 10));
        // Taken at the same offset in the row of an entry that is not selected, so the highlight
        // should be the only difference between the two spots.
        const QPoint inOtherRow = app.button(13)->mapTo(app.router.get(), QPoint(selected->width() - 50, 10));
        QVERIFY(QColor(shot.pixel(inRow)).lightness() > QColor(shot.pixel(inOtherRow)).lightness());
    }
};

TW_TEST_WIDGETS_MAIN(NavigationTest)
#include "tst_navigation.moc"
