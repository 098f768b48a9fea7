// Start-up against the real host window and plug-ins: session decides the window shape and the
// first page; failures to open storage stop start-up with a message.
#include "controls/assets.h"
#include "controls/dialogs/confirmDialog.h"
#include "hostapi/pluginRegistry.h"
#include "hostapi/windowFrame.h"
#include "main.h"
#include "mainWindow.h"
#include "myApp.h"
#include "pages/login/loginPage.h"
#include "pages/orderPages/manageOrderPage.h"
#include "pages/placeholderPage.h"
#include "pluginRegistration.h"
#include "provider/common/counter.h"
#include "services/constantData/tokenService.h"
#include "services/init/initDeviceInfo.h"
#include "services/init/initSystemTray.h"
#include "services/storage/objectStore.h"
#include "services/storage/storage.h"
#include "utils/clock.h"
#include "utils/taskUtils.h"
#include "utils/windowShape.h"

#include "storageTestSupport.h"
#include "testEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;
using namespace StorageTestSupport;

namespace {
// What the host program sets up before it starts the module, minus loading the library.
// Like the host program, the window is not shown here: the window-frame component shows it
// once the module's first frame is drawn.
struct HostUnderTest {
    // An invalid size, which the default QSize is, leaves the window as the host made it. Size and
    // state are set before the plug-ins are registered and AppMain is built, so the module meets a
    // window that already has that shape.
    explicit HostUnderTest(const QSize &hostSize = {}, bool maximised = false) {
        if (hostSize.isValid())
            window.resize(hostSize);
        if (maximised)
            window.setWindowState(Qt::WindowMaximized);
        frame = host::registerPlugins(plugins, &window, QString());
        app = std::make_unique<AppMain>(HostHandles{frame, &plugins, QString(), {}});
    }
    // The module has to end while the window and the plug-ins it holds pointers to still exist.
    // The explicit reset keeps that order even if the members are rearranged, and does nothing
    // when a test has already reset app.
    ~HostUnderTest() { app.reset(); }

    host::MainWindow window;
    hostapi::PluginRegistry plugins;
    hostapi::WindowFrame *frame = nullptr;
    std::unique_ptr<AppMain> app;
};

// Sections of the placeholder pages that became visible, in order.
class ShownPages : public QObject {
public:
    // The filter sits on the application object because the pages do not exist yet; start-up
    // creates them later. An instance therefore has to be built before start-up runs, or the first
    // page is missed.
    ShownPages() { qApp->installEventFilter(this); }
    ~ShownPages() override { qApp->removeEventFilter(this); }
    // A page shown twice is recorded twice. Comparing with a list of one entry therefore also
    // proves that no other page known here was shown before the expected one.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show) {
            if (qobject_cast<LoginPage *>(watched))
                sections << u"登录"_s;
            else if (qobject_cast<ManageOrderPage *>(watched))
                sections << u"订单"_s;
            else if (auto *page = qobject_cast<PlaceholderPage *>(watched))
                sections << page->section();
        }
        // Returning false passes the event on to its receiver, so watching does not change what
        // start-up does.
        return false;
    }
    QStringList sections;
};

// The check macros end only the function they stand in, so a failure here is recorded but the
// calling test goes on. They also need a function that returns void, which is why this helper and
// storeSession return nothing.
void openStorage() {
    QVERIFY(QCoro::waitFor(Storage::instance().init()));
}

// The entries are written straight to storage, so a test can store an expiry that TokenService
// would not produce, such as a word. Storage stays open afterwards; a test that wants start-up to
// read the file again has to close it.
void storeSession(const QString &token, const QString &expiry) {
    openStorage();
    QVERIFY(QCoro::waitFor(Storage::instance().setData(u"MyToken"_s, token)));
    QVERIFY(QCoro::waitFor(Storage::instance().setData(u"TokenExpiry"_s, expiry)));
}

// Works whatever was stored before, and opens storage as a side effect, which some tests rely on.
// The results of the removals are not checked.
void forgetSession() {
    openStorage();
    QCoro::waitFor(Storage::instance().remove(u"MyToken"_s));
    QCoro::waitFor(Storage::instance().remove(u"TokenExpiry"_s));
}

// The outer size has to include the window decorations. On a 1920 x 1080 area at the origin, an
// outer size of 1000 x 600 gives (460, 240) and 400 x 500 gives (760, 290).
QPoint centredOn(const QScreen *screen, const QSize &outer) {
    const QRect available = screen->availableGeometry();
    return {available.x() + (available.width() - outer.width()) / 2,
            available.y() + (available.height() - outer.height()) / 2};
}

// The list of top-level widgets also holds hidden ones, hence the visibility test. Null while no
// box is up lets callers poll this with QTRY_VERIFY.
QMessageBox *visibleMessageBox() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// The text comes from TokenService itself, so it has the form that the service reads back.
QString inDays(int days) {
    return TokenService::formatExpiry(QDateTime::currentDateTime().addDays(days));
}

// Other files are named after this path: a vault key kept on disk adds ".key", and the copy of a
// damaged store adds ".damaged-" and more.
QString preferencesPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/preferences.sqlite"_s;
}

// The picture cache lies under the documents folder and the preferences under the application data
// folder, so a test can break one store and leave the other intact.
QString pictureCachePath() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/Tarnwick/"_s +
           QString::fromLatin1(ObjectStore::fileName);
}

SimpleAlertDialog *visibleAlert() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *alert = qobject_cast<SimpleAlertDialog *>(widget); alert && alert->isVisible())
            return alert;
    }
    return nullptr;
}

// The order in which the window appeared and the module's screens were painted.
class FirstFrameWatch : public QObject {
public:
    // The window is only observed, not owned. The watch has to be installed before start-up
    // begins, or the first show could pass unseen.
    explicit FirstFrameWatch(QWidget *window)
        : m_window(window) {
        qApp->installEventFilter(this);
    }
    ~FirstFrameWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        // A default QSize counts as empty, so only the first show is recorded; hiding and showing
        // the window again does not overwrite the size.
        if (watched == m_window && event->type() == QEvent::Show && windowShownAt.isEmpty())
            windowShownAt = m_window->size();
        // While no show has been recorded, a paint of the sign-in page sets the flag, and once set
        // it stays. Paints after the show evaluate to false, so the flag is true exactly when at
        // least one paint came first.
        if (event->type() == QEvent::Paint && qobject_cast<LoginPage *>(watched) && !loginPaintedBeforeShow)
            loginPaintedBeforeShow = windowShownAt.isEmpty();
        return false;
    }
    QSize windowShownAt;
    bool loginPaintedBeforeShow = false;

private:
    QWidget *m_window;
};

// Takes the vault key away wherever it lives, as a reset keyring or a lost key file does.
void loseVaultKey() {
    // The vault row in the preferences database says where the key is kept. Anything but "keyring"
    // is taken to mean a key file beside the database, and the test fails if that file cannot be
    // removed.
    const std::optional<StorageTestSupport::VaultRow> row = StorageTestSupport::vaultRow(preferencesPath());
    QVERIFY(row);
    if (row->location == u"keyring"_s)
        StorageTestSupport::forgetKeyringEntry(preferencesPath());
    else
        QVERIFY(QFile::remove(preferencesPath() + u".key"_s));
}
} // namespace

// The tests share one home folder and the process-wide Storage and ObjectStore, so entries written
// by one test are still there for the next. A test whose outcome depends on the session therefore
// stores or removes it first.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() {
        // Runs once, after the last test. The store is closed before its keyring entry is taken
        // away, so nothing is using the key any more.
        Storage::instance().close();
        // The vault key of the store start-up opened may sit in the desktop keyring.
        const QString store =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/preferences.sqlite"_s;
        if (QFile::exists(store))
            StorageTestSupport::forgetKeyringEntry(store);
    }

    // Runs after each test function and each data row, when the test's local host is already
    // destroyed. Closing both stores makes the next start-up open its files again instead of
    // finding them open.
    void cleanup() {
        Storage::instance().close();
        ObjectStore::instance().close();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty() ||
                    std::none_of(QApplication::topLevelWidgets().cbegin(),
                                 QApplication::topLevelWidgets().cend(),
                                 [](QWidget *w) { return w->isVisible(); }));
    }

    void validSessionOpensTheMainWindowOnTheOrderList() {
        storeSession(u"session-token"_s, inDays(3));
        ShownPages shown;
        HostUnderTest host;
        // waitFor runs the event loop until the start-up coroutine has finished and hands back its
        // result, where true means started.
        QVERIFY(QCoro::waitFor(host.app->main()));
        QVERIFY(host.app->signedInAtStart());
        // Resizing, navigation and showing the page may finish after main() has returned, so those
        // checks poll with the event loop running.
        QTRY_COMPARE(host.frame->size(), QSize(1000, 600));
        QCOMPARE(host.frame->minimumSize(), QSize(1000, 600));
        QCOMPARE(host.frame->title(), u"Tarnwick"_s);
        QVERIFY(host.frame->isVisible());
        MyApp *root = host.app->root();
        QVERIFY(root);
        QCOMPARE(host.frame->content(), root);
        QTRY_COMPARE(root->router().currentLocation().path, u"/manageOrder"_s);
        QTRY_COMPARE(shown.sections, QStringList{u"订单"_s});
        // The token in memory has to be the stored one, and a healthy store must leave neither a
        // notice nor a damaged copy.
        QCOMPARE(TokenService::currentToken(), std::optional<QString>(u"session-token"_s));
        QCOMPARE(host.app->recoveryNotice(), QString());
        QCOMPARE(Storage::instance().damagedCopyPath(), QString());
    }

    void withoutAValidSessionTheSignInWindowOpens_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<bool>("entriesRemoved");
        QTest::newRow("nothing stored") << QString() << QString() << true;
        // The time is taken when the table is built, before the first row runs, so by then the
        // expiry lies at least one second back.
        QTest::newRow("expired a second ago")
            << u"old-token"_s << TokenService::formatExpiry(QDateTime::currentDateTime().addSecs(-1)) << true;
        // An expiry that cannot be read as a date is treated like one that has passed: no session,
        // and both entries are removed.
        QTest::newRow("expiry not a date") << u"old-token"_s << u"tomorrow"_s << true;
        // An empty token with a valid expiry is no session, but nothing stale to remove either.
        QTest::newRow("empty token") << QString(u""_s) << inDays(3) << false;
    }
    void withoutAValidSessionTheSignInWindowOpens() {
        QFETCH(QString, token);
        QFETCH(QString, expiry);
        QFETCH(bool, entriesRemoved);
        // Null, not merely empty, stands for nothing stored. The empty-token row has to take the
        // other branch, because its token and expiry must really be in storage.
        if (token.isNull())
            forgetSession();
        else
            storeSession(token, expiry);
        ShownPages shown;
        HostUnderTest host;
        QVERIFY(QCoro::waitFor(host.app->main()));
        QVERIFY(!host.app->signedInAtStart());
        QTRY_COMPARE(host.frame->size(), QSize(400, 500));
        QCOMPARE(host.frame->minimumSize(), QSize(400, 500));
        QCOMPARE(host.frame->title(), u"Tarnwick"_s);
        QTRY_COMPARE(host.app->root()->router().currentLocation().path, u"/login"_s);
        QTRY_COMPARE(shown.sections, QStringList{u"登录"_s});
        // A stale session is gone from storage, not only from memory.
        if (entriesRemoved) {
            QVERIFY(!Storage::instance().getData(u"MyToken"_s));
            QVERIFY(!Storage::instance().getData(u"TokenExpiry"_s));
        }
    }

    void windowShapeIsExactWhateverTheHostMadeIt_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QSize>("hostSize");
        QTest::addColumn<bool>("maximised");
        // Two session states times four host shapes give eight rows. The tiny size is below both
        // minimum sizes, the huge one exceeds the 1920 x 1080 screen, and a maximised window has
        // to leave that state before an exact size can hold.
        for (const bool signedIn : {false, true}) {
            const char *who = signedIn ? "main" : "sign-in";
            QTest::addRow("%s from host default", who) << signedIn << QSize() << false;
            QTest::addRow("%s from tiny", who) << signedIn << QSize(120, 90) << false;
            QTest::addRow("%s from huge", who) << signedIn << QSize(2600, 1800) << false;
            QTest::addRow("%s from maximised", who) << signedIn << QSize() << true;
        }
    }
    void windowShapeIsExactWhateverTheHostMadeIt() {
        QFETCH(bool, signedIn);
        QFETCH(QSize, hostSize);
        QFETCH(bool, maximised);
        if (signedIn)
            storeSession(u"t"_s, inDays(1));
        else
            forgetSession();
        HostUnderTest host(hostSize, maximised);
        QVERIFY(QCoro::waitFor(host.app->main()));
        const QSize expected = signedIn ? QSize(1000, 600) : QSize(400, 500);
        // These checks read the host's own window and not the frame interface, so they show what
        // the shape calls did to the real widget.
        QTRY_COMPARE(host.window.size(), expected);
        QVERIFY(!host.window.isMaximized());
        QCOMPARE(host.window.minimumSize(), expected);
        QCOMPARE(host.window.windowTitle(), u"Tarnwick"_s);
        // The expected position depends on the screen set up in main(). If that configuration were
        // not in effect, the test would stop here with a clear cause and not with a puzzling
        // position.
        QCOMPARE(host.window.screen()->availableGeometry().size(), QSize(1920, 1080));
        // frameGeometry() includes the decorations, so the outer frame is what has to be centred,
        // not the client area.
        QTRY_COMPARE(host.window.frameGeometry().topLeft(),
                     centredOn(host.window.screen(), host.window.frameGeometry().size()));
    }

    // WindowShape is driven directly on a registered frame, without AppMain, so only the change of
    // shape is under test. The window is shown by hand because no module is there to do it.
    void signOutShapeShrinksTheMainWindow() {
        host::MainWindow window;
        hostapi::PluginRegistry plugins;
        hostapi::WindowFrame *frame = host::registerPlugins(plugins, &window, QString());
        window.show();
        WindowShape shape(*frame);
        shape.apply(WindowShape::Kind::Main);
        QCOMPARE(frame->size(), QSize(1000, 600));
        // Maximising may take effect late, so it is waited for; otherwise the next apply could
        // meet a normal window. That call then has to leave the maximised state as well as go from
        // 1000 x 600 down to 400 x 500.
        frame->maximize();
        QTRY_VERIFY(frame->isMaximized());
        // The smaller minimum has to come first, or the size would stay at the old minimum.
        shape.apply(WindowShape::Kind::SignIn);
        QTRY_COMPARE(frame->size(), QSize(400, 500));
        QVERIFY(!frame->isMaximized());
        QCOMPARE(frame->minimumSize(), QSize(400, 500));
        shape.apply(WindowShape::Kind::Main);
        QCOMPARE(frame->size(), QSize(1000, 600));
        QCOMPARE(frame->minimumSize(), QSize(1000, 600));
    }

    void storesThatCannotOpenStopStartUpWithAMessage_data() {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("message");
        QTest::newRow("preferences folder is a file")
            << u"preferences"_s << u"无法打开本地数据，客户端无法启动。"_s;
        QTest::newRow("picture-cache folder is a file")
            << u"objects"_s << u"无法打开本地图片缓存，客户端无法启动。"_s;
    }
    void storesThatCannotOpenStopStartUpWithAMessage() {
        QFETCH(QString, broken);
        QFETCH(QString, message);
        // Both stores may still be open from earlier work. They are closed so that start-up has to
        // open them itself and runs into the blocked folder.
        Storage::instance().close();
        ObjectStore::instance().close();
        // forgetSession also opens the preferences again, so in this row they are in order and the
        // picture cache is the only store that can fail.
        if (broken == u"objects"_s)
            forgetSession();
        // Something that is not the client's where the client keeps its data; it must survive.
        const QByteArray userData("user data, not ours to delete");
        // A plain file in place of the folder makes creating anything below it fail, even for a
        // user whom permission bits would not stop.
        const QString blockerPath = broken == u"preferences"_s
                                        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                        : QFileInfo(pictureCachePath()).path();
        const QString keptAside = blockerPath + u".kept"_s;
        // The rename moves nothing if the folder does not exist yet, so its result is not checked.
        // Creating the parent afterwards makes sure the blocking file can be written in either
        // case.
        QDir().rename(blockerPath, keptAside);
        QDir().mkpath(QFileInfo(blockerPath).absolutePath());
        QVERIFY(writeFile(blockerPath, userData));

        HostUnderTest host;
        bool finished = false;
        bool result = true;
        // waitFor would not return here, because start-up stays suspended until the message is
        // answered. The callback reports the end instead, and result starts as true so that false
        // can only have come from start-up.
        onFinished(host.app->main(), this, [&](bool started) {
            finished = true;
            result = started;
        });
        QTRY_VERIFY(visibleMessageBox());
        QMessageBox *box = visibleMessageBox();
        QCOMPARE(box->text(), message);
        QVERIFY(box->informativeText().contains(u"磁盘空间"_s));
        QCOMPARE(box->windowTitle(), u"Tarnwick"_s);
        QVERIFY(!finished); // waits for the user
        QVERIFY(!host.app->root());
        QCOMPARE(host.frame->content(), nullptr);
        // No empty window behind the message.
        QVERIFY(!host.window.isVisible());
        // Answering the message is what lets main() finish, and it then reports that nothing was
        // started.
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(finished);
        QVERIFY(!result);

        QCOMPARE(fileBytes(blockerPath), userData);
        // The blocking file has to go before the folder can take its place again; later tests use
        // the data in it.
        QVERIFY(QFile::remove(blockerPath));
        QDir().rename(keptAside, blockerPath);
    }

    void damagedPreferencesStartSignedOutAndTheUserIsToldOnce() {
        storeSession(u"session-token"_s, inDays(3));
        Storage::instance().close();
        // The text has 24 characters, so the file gets 4800 bytes. It is neither empty, which
        // SQLite would accept as a new database, nor does it begin with SQLite's header. It is
        // written after closing, so the open store cannot overwrite it.
        const QByteArray damaged = QByteArray("not a database any more ").repeated(200);
        QVERIFY(writeFile(preferencesPath(), damaged));

        HostUnderTest host;
        // A damaged store does not stop start-up: main() still succeeds on a fresh store. The
        // stored session would have been valid for three more days but was lost with the old file,
        // so the user is signed out.
        QVERIFY(QCoro::waitFor(host.app->main()));
        QVERIFY(!host.app->signedInAtStart());
        QTRY_COMPARE(host.frame->size(), QSize(400, 500));
        // The damaged file is kept beside the fresh one.
        const QString copy = Storage::instance().damagedCopyPath();
        QVERIFY(copy.startsWith(preferencesPath() + u".damaged-"_s));
        QCOMPARE(fileBytes(copy), damaged);
        QTRY_VERIFY(visibleAlert());
        // The message has to name the copy, so that the user can find the file that was set aside.
        QVERIFY2(visibleAlert()->textLabel()->text().contains(QFileInfo(copy).fileName()),
                 qPrintable(visibleAlert()->textLabel()->text()));
        QVERIFY(visibleAlert()->textLabel()->text().contains(u"重新登录"_s));
        visibleAlert()->close();
        QTRY_VERIFY(!visibleAlert());
        QFile::remove(copy);
        // The first run ends before the second begins, because the host handles and the stores are
        // shared by the whole process. The rest of host lives on until the function returns.
        host.app.reset();

        // The next start finds a healthy store and says nothing.
        HostUnderTest again;
        QVERIFY(QCoro::waitFor(again.app->main()));
        QCOMPARE(again.app->recoveryNotice(), QString());
        QTRY_VERIFY(again.window.isVisible());
        // That something does not appear cannot be polled for, so a late alert gets 50 ms to show
        // up before the check.
        QTest::qWait(50);
        QVERIFY(!visibleAlert());
    }

    void damagedPictureCacheIsReplacedSilently() {
        forgetSession();
        ObjectStore::instance().close();
        QDir().mkpath(QFileInfo(pictureCachePath()).path());
        // 20 characters times 300 make 6000 bytes that are no object store.
        const QByteArray damaged = QByteArray("not an object store ").repeated(300);
        QVERIFY(writeFile(pictureCachePath(), damaged));

        HostUnderTest host;
        QVERIFY(QCoro::waitFor(host.app->main()));
        QTRY_VERIFY(host.window.isVisible());
        // Unlike damaged preferences, this is not reported to the user, yet the old bytes are
        // still kept in a copy and a working store is open in their place.
        QVERIFY(ObjectStore::instance().isOpen());
        QCOMPARE(fileBytes(ObjectStore::instance().damagedCopyPath()), damaged);
        QCOMPARE(host.app->recoveryNotice(), QString());
        QTest::qWait(50);
        QVERIFY(!visibleAlert());
        QVERIFY(!visibleMessageBox());
    }

    void lostVaultKeyStartsSignedOut() {
        storeSession(u"session-token"_s, inDays(3));
        // The phone entry is the control: it is still readable after the key is lost, which shows
        // that the database was kept and not replaced by a fresh one.
        QVERIFY(QCoro::waitFor(Storage::instance().setData(u"MyConstantPhone"_s, u"13800138000"_s)));
        // Storage is closed before the key is taken away, so that the next start has to look for
        // the key again.
        Storage::instance().close();
        loseVaultKey();

        HostUnderTest host;
        QVERIFY(QCoro::waitFor(host.app->main()));
        QVERIFY(!host.app->signedInAtStart());
        QTRY_COMPARE(host.frame->size(), QSize(400, 500));
        QTRY_COMPARE(host.app->root()->router().currentLocation().path, u"/login"_s);
        QCOMPARE(TokenService::currentToken(), std::nullopt);
        // Only the sealed entries are gone.
        QCOMPARE(Storage::instance().getData(u"MyConstantPhone"_s),
                 std::optional<QJsonValue>(u"13800138000"_s));
        QCOMPARE(host.app->recoveryNotice(), QString());
    }

    void theWindowAppearsWithTheModulesFirstFrame() {
        forgetSession();
        // With storage closed, start-up has to open it first, so there is real work to do before
        // the first page can be drawn.
        Storage::instance().close();
        HostUnderTest host;
        FirstFrameWatch watch(&host.window);
        bool finished = false;
        // The call returns as soon as start-up first suspends, without waiting for its end, so the
        // next check sees the window in the middle of start-up.
        onFinished(host.app->main(), this, [&](bool) { finished = true; });
        // While storage, configuration and the rest of start-up run, nothing is on screen.
        QVERIFY(!host.window.isVisible());
        QTRY_VERIFY(finished);
        QTRY_VERIFY(host.window.isVisible());
        // It appears in its sign-in shape with the sign-in page already drawn, never as the
        // host's empty 1280 x 720 window.
        QCOMPARE(watch.windowShownAt, QSize(400, 500));
        QVERIFY(watch.loginPaintedBeforeShow);
    }

    void withoutAMachineIdAKeptGeneratedIdStandsIn() {
        openStorage();
        // An identifier kept by an earlier run would be used again, so it is removed to force a
        // new one.
        QCoro::waitFor(Storage::instance().remove(InitDeviceInfo::generatedIdKey));
        QVERIFY(QCoro::waitFor(InitDeviceInfo::identify(QByteArray())));
        const QString generated = InitDeviceInfo::deviceId();
        QVERIFY(!QUuid::fromString(generated).isNull());
        QCOMPARE(Storage::instance().getData(InitDeviceInfo::generatedIdKey),
                 std::optional<QJsonValue>(generated));
        // The same on the next start, and never the one derived from a real machine id.
        Storage::instance().close();
        openStorage();
        // A machine id of nothing but white space counts as none, so the kept identifier is read
        // back from the reopened store.
        QVERIFY(QCoro::waitFor(InitDeviceInfo::identify(" \n")));
        QCOMPARE(InitDeviceInfo::deviceId(), generated);
        QVERIFY(QCoro::waitFor(InitDeviceInfo::identify("machine")));
        QCOMPARE(InitDeviceInfo::deviceId(), InitDeviceInfo::deriveDeviceId("machine"));
        // Without preferences to keep it in, start-up still gets an identifier for this run.
        Storage::instance().close();
        // The previous call had set the identifier derived from "machine", so getting the
        // generated one back is not a leftover of that call. The result is false because storage
        // is closed.
        QVERIFY(!QCoro::waitFor(InitDeviceInfo::identify(QByteArray())));
        QCOMPARE(InitDeviceInfo::deviceId(), generated);
    }

    // Needs a machine that reports an id. Without one deriveDeviceId gives an empty string, as the
    // last two checks show, and the comparison with the device id fails.
    void deviceIdentityIsReadAndKeyedToTheClient() {
        QVERIFY(QCoro::waitFor(InitDeviceInfo::call()));
#ifdef Q_OS_WIN
        QCOMPARE(InitDeviceInfo::platform(), u"windows"_s);
#else
        QCOMPARE(InitDeviceInfo::platform(), QSysInfo::kernelType());
#endif
        const QString id = InitDeviceInfo::deviceId();
        QVERIFY(!QUuid::fromString(id).isNull());
        QCOMPARE(id, InitDeviceInfo::deriveDeviceId(QSysInfo::machineUniqueId()));
        // Stable for a machine, different between machines, never the raw system identifier.
        QCOMPARE(InitDeviceInfo::deriveDeviceId("abc\n"), InitDeviceInfo::deriveDeviceId("abc"));
        QVERIFY(InitDeviceInfo::deriveDeviceId("abc") != InitDeviceInfo::deriveDeviceId("abd"));
        const QByteArray raw = QSysInfo::machineUniqueId();
        // The hyphens of the UUID split it into groups of at most 12 characters, so a copied run
        // of 16 would go unnoticed unless they are removed first.
        QVERIFY(!QString(id).remove(u'-').toUtf8().contains(raw.left(16)));
        QVERIFY(InitDeviceInfo::deriveDeviceId(QByteArray()).isEmpty());
        QVERIFY(InitDeviceInfo::deriveDeviceId("  \n").isEmpty());
    }

    void rootSharesOneObjectPerTypeAndTheCounterStartsAtOne() {
        auto registry = std::make_unique<TypeRegistry>();
        {
            MyApp root(std::move(registry), {});
            Counter &counter = root.sharedObject<Counter>();
            // The addresses are compared, not the values: a second request has to return the same
            // object, or the increment below would not be seen through it.
            QCOMPARE(&root.sharedObject<Counter>(), &counter);
            QCOMPARE(counter.count(), 1);
            QSignalSpy changed(&counter, &ObservableBase::changed);
            counter.incCount();
            QCOMPARE(root.sharedObject<Counter>().count(), 2);
            QCOMPARE(changed.count(), 1);
            QCOMPARE(root.windowTitle(), u"Tarnwick"_s);
            // A dark theme with light text.
            QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 64);
            // Lightness runs from 0 to 255, so the two limits put the background in the darkest
            // quarter and the text in the lightest.
            QVERIFY(QApplication::palette().color(QPalette::WindowText).lightness() > 192);
        }
    }

    // The module draws with the assets of the data folder the host loaded it from, whichever
    // program that is (the screen tour lives elsewhere than quorvane).
    void theModuleTakesItsAssetsFromItsDataFolder() {
        // The asset folder is set for the whole process, so it is remembered here and put back at
        // the end; otherwise later tests would look for their assets in the made-up folder.
        const QString sources = Assets::directory();
        hostapi::PluginRegistry plugins;
        {
            // Constructing AppMain is enough to set the folder; main() is not run, and the object
            // is built and destroyed here without a window frame.
            const AppMain app(HostHandles{nullptr, &plugins, u"/opt/quorvane/data"_s, {}});
            QCOMPARE(Assets::path(u"icons/x.svg"_s), u"/opt/quorvane/data/assets/icons/x.svg"_s);
        }
        Assets::setDirectory(sources);
    }

    void endingTheRunTakesTheUiOutOfTheWindow() {
        forgetSession();
        HostUnderTest host;
        QVERIFY(QCoro::waitFor(host.app->main()));
        QVERIFY(host.app->tray());
        QCOMPARE(HostHandles::current().frame, host.frame);
        // A QPointer turns null when its object is deleted, so the check after the reset proves
        // that the root is destroyed and not merely detached.
        QPointer<MyApp> root = host.app->root();
        host.app.reset();
        QVERIFY(!root);
        QCOMPARE(host.frame->content(), nullptr);
        QCOMPARE(HostHandles::current().frame, nullptr);
        // The plug-ins outlive the module here. A handler left on the tray plug-in could still be
        // called after the run it belongs to has ended.
        QVERIFY(!host.plugins.find(u"systemTray"_s)->hasEventHandler());
    }
};

// Like TW_TEST_WIDGETS_MAIN, on a desktop-sized offscreen screen so that a centred
// 1000 x 600 window fits, as it does on a real monitor (offscreen keeps windows on its screen).
int main(int argc, char **argv) {
    // The order matters: the test environment comes first, since the configuration file lies in
    // its home folder, and the platform variable has to be set before QApplication is built,
    // because that is when the platform plug-in is loaded.
    TestEnvironment environment;
    const QString screens = environment.home() + u"/screens.json"_s;
    QFile config(screens);
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    // 96 dpi and a device pixel ratio of 1 mean no scaling, so the sizes the tests compare are the
    // same in logical and in real pixels.
    config.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080,
                                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Closing flushes the text to disk before the platform plug-in reads it.
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toUtf8());
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    StartupTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
