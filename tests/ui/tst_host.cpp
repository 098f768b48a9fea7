// The host program's pieces in-process: window, window-frame component, plug-ins, loader.
#include "hostapi/pluginNames.h"
#include "initialGeometry.h"
#include "mainWindow.h"
#include "moduleLoader.h"
#include "pluginRegistration.h"
#include "plugins/clipboardPlugin.h"
#include "plugins/connectivityPlugin.h"
#include "plugins/desktopDropPlugin.h"
#include "plugins/fileSelectorPlugin.h"
#include "plugins/systemTrayPlugin.h"
#include "plugins/urlLauncherPlugin.h"
#include "titleBarTheme.h"
#include "utils/hostHandles.h"
#include "windowFrameComponent.h"

#include "pluginCalls.h"
#include "testEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFile>
#include <QLibraryInfo>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using hostapi::MethodReply;

// Qt Test stores column values in QVariant, so an enum used with addColumn and QFETCH has to be a
// known metatype.
Q_DECLARE_METATYPE(QNetworkInformation::Reachability)
Q_DECLARE_METATYPE(QNetworkInformation::TransportMedium)
Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)

namespace {
// Records the events of a plug-in in two parallel lists: entry i of names and entry i of arguments
// belong to the same event.
struct EventLog {
    QStringList names;
    QList<QVariantMap> arguments;

    // The handler captures this log by pointer, so the log must stay alive and at the same address
    // for as long as the plug-in can raise events.
    void attach(hostapi::HostPlugin &plugin) {
        plugin.setEventHandler([this](const QString &name, const QVariantMap &args) {
            names << name;
            arguments << args;
        });
    }
};

// Makes a one-byte file, enough for code that looks only at names. QVERIFY returns from this
// helper alone, so after a failed open the calling test still runs on, although it is marked as
// failed.
void touch(const QString &path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}
} // namespace

class HostTest : public QObject {
    Q_OBJECT

public slots:
    // QDesktopServices finds this by name through the meta-object, so it must stay a slot taking
    // one QUrl. Qt Test runs private slots as tests, which is why it stands among the public ones.
    void recordUrl(const QUrl &url) { m_openedUrls << url; }

private slots:
    void initialGeometryScalesWithMonitorDpi_data() {
        QTest::addColumn<qreal>("dpi");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("96 dpi") << 96.0 << QRect(10, 10, 1280, 720);
        // Position and size are both multiplied by dpi / 96 and rounded. Here the factor is 1.25,
        // so 10 becomes 12.5 and then 13, while 1280 x 720 becomes 1600 x 900.
        QTest::newRow("120 dpi") << 120.0 << QRect(13, 13, 1600, 900);
        QTest::newRow("144 dpi") << 144.0 << QRect(15, 15, 1920, 1080);
        QTest::newRow("192 dpi") << 192.0 << QRect(20, 20, 2560, 1440);
        // Used as it is, a dpi of 0 would scale the window down to nothing.
        QTest::newRow("unknown dpi counts as 96") << 0.0 << QRect(10, 10, 1280, 720);
    }
    void initialGeometryScalesWithMonitorDpi() {
        QFETCH(qreal, dpi);
        QFETCH(QRect, expected);
        QCOMPARE(host::initialGeometry(dpi), expected);
    }

    void titleBarFollowsLightThemeSetting_data() {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<int>("expected"); // -1 no decision, 0 light, 1 dark
        QTest::newRow("0 means dark") << QVariant(0) << 1;
        QTest::newRow("1 means light") << QVariant(1) << 0;
        // Only zero means dark; a number other than 0 and 1 is still read as light.
        QTest::newRow("other number means light") << QVariant(7) << 0;
        QTest::newRow("missing") << QVariant() << -1;
        // Text gives no decision, the same as a missing setting, and is not converted to 0, which
        // would mean dark.
        QTest::newRow("not a number") << QVariant(u"dark"_s) << -1;
    }
    void titleBarFollowsLightThemeSetting() {
        QFETCH(QVariant, setting);
        QFETCH(int, expected);
        const std::optional<bool> dark = host::darkTitleBarFor(setting);
        // Folds the optional into one number for the table: empty gives -1, false gives 0 and true
        // gives 1.
        QCOMPARE(dark.has_value() ? int(*dark) : -1, expected);
    }

    void mainWindowStartsAsQuorvaneAtScaledGeometry() {
        host::MainWindow window;
        QVERIFY(window.isCreated());
        QCOMPARE(window.windowTitle(), u"quorvane"_s);
        // These are the unscaled values of the 96 dpi row, so this test relies on a screen that
        // reports 96 dpi or none.
        QCOMPARE(window.pos(), QPoint(10, 10));
        QCOMPARE(window.size(), QSize(1280, 720));
        // The window exists before it is shown; showing it is left to a later, separate step.
        QVERIFY(!window.isVisible());
        QVERIFY(window.acceptDrops());
    }

    void frameChannelAnswersOnlyDrag_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("windowExists");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The kinds travel as int so that the enum needs no metatype of its own for the table.
        const int error = int(MethodReply::Kind::Error);
        const int notImplemented = int(MethodReply::Kind::NotImplemented);
        QTest::newRow("drag without a window")
            << u"dragAppWindow"_s << false << error << u"ERROR_DRAG_APP_WINDOW_FAILED"_s
            << u"Could not drag app window"_s;
        // The offscreen platform cannot move windows: the drag fails with the same answer.
        QTest::newRow("drag the platform cannot start")
            << u"dragAppWindow"_s << true << error << u"ERROR_DRAG_APP_WINDOW_FAILED"_s
            << u"Could not drag app window"_s;
        QTest::newRow("other method")
            << u"startDragging"_s << true << notImplemented << QString() << QString();
        // The method name decides before the window is looked at: an unknown method is not
        // implemented even when the window is gone, and does not turn into a drag error.
        QTest::newRow("other method without window")
            << u"setSize"_s << false << notImplemented << QString() << QString();
        QTest::newRow("empty method") << QString() << true << notImplemented << QString() << QString();
    }
    void frameChannelAnswersOnlyDrag() {
        QFETCH(QString, method);
        QFETCH(bool, windowExists);
        QFETCH(int, kind);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // The window lives on the heap because some rows delete it before the call, while the
        // frame component stays and must notice that its window is gone.
        auto *window = new host::MainWindow;
        host::WindowFrameComponent frame(window);
        if (windowExists)
            window->show();
        else
            delete window;
        // Without a window the call must still produce a reply, since a caller waiting for an
        // answer would otherwise never get one.
        const auto reply = callPlugin(frame, method);
        QVERIFY(reply);
        QCOMPARE(int(reply->kind()), kind);
        QCOMPARE(reply->errorCode(), code);
        QCOMPARE(reply->errorMessage(), message);
        if (windowExists)
            delete window;
    }

    // One window goes through the whole sequence, so each block starts from the size, limits and
    // visibility that the block before it left behind. Moving a block can change the expected
    // numbers.
    void frameDrivesTheWindow() {
        host::MainWindow window;
        host::WindowFrameComponent frame(&window);
        QSignalSpy closed(&window, &host::MainWindow::closed);
        QCOMPARE(frame.name(), u"windowFrame"_s);
        QCOMPARE(frame.handle(), window.internalWinId());
        QVERIFY(frame.handle() != 0);

        // While showing is barred, show() is dropped and not remembered, so it has to be called
        // again once showing is allowed.
        frame.setCanBeShown(false);
        frame.show();
        QVERIFY(!window.isVisible());
        frame.setCanBeShown(true);
        frame.show();
        QVERIFY(window.isVisible());

        frame.setTitle(u"Tarnwick"_s);
        QCOMPARE(window.windowTitle(), u"Tarnwick"_s);
        QCOMPARE(frame.title(), u"Tarnwick"_s);

        frame.setMinimumSize(QSize(400, 500));
        frame.setSize(QSize(300, 300));
        QCOMPARE(frame.size(), QSize(400, 500)); // raised to the minimum
        frame.setMaximumSize(QSize(900, 700));
        // Width and height are limited separately: with a maximum of 900 x 700, a request for 1200
        // x 650 loses width only and gives 900 x 650.
        frame.setSize(QSize(1200, 650));
        QCOMPARE(frame.size(), QSize(900, 650));
        // A default QSize is invalid (-1 x -1) and stands for no limit, so the 1200 wide request
        // now passes unchanged.
        frame.setMaximumSize(QSize());
        frame.setSize(QSize(1200, 650));
        QCOMPARE(frame.size(), QSize(1200, 650));
        // The same invalid size lifts the minimum, which the widget then reports as 0 x 0.
        frame.setMinimumSize(QSize());
        QCOMPARE(window.minimumSize(), QSize(0, 0));

        frame.setPosition(QPoint(40, 30));
        QCOMPARE(frame.position(), QPoint(40, 30));
        frame.setSize(QSize(400, 300));
        frame.centerOnScreen();
        // Centering uses the available area, which leaves out panels and the like, and the outer
        // size including the window frame. With 1000 available and an outer width of 400, the left
        // edge lands 300 from the start of that area.
        const QRect available = window.screen()->availableGeometry();
        const QSize outer = window.frameGeometry().size();
        QCOMPARE(window.frameGeometry().topLeft(),
                 QPoint(available.x() + (available.width() - outer.width()) / 2,
                        available.y() + (available.height() - outer.height()) / 2));

        frame.maximize();
        // A change of window state may arrive only through the event loop, so the test polls for
        // it.
        QTRY_VERIFY(frame.isMaximized());
        frame.restore();
        QTRY_VERIFY(!frame.isMaximized());
        QCOMPARE(frame.captionHeight(), 0); // offscreen windows have no system caption

        auto *content = new QWidget;
        // Setting the content makes it a child of the window and keeps it as large as the window,
        // though the resize may come later, hence the polling below.
        frame.setContent(content);
        QCOMPARE(frame.content(), content);
        QCOMPARE(content->parentWidget(), &window);
        QTRY_COMPARE(content->size(), window.size());
        delete content; // the module frees its own root
        // The component must not hold on to a deleted content widget: after the delete it reports
        // null and not a stale pointer.
        QCOMPARE(frame.content(), nullptr);

        frame.hide();
        QVERIFY(!frame.isVisible());
        // The window is already hidden here and closing still emits closed. A count of 1 also
        // shows that the earlier hide() did not emit it.
        frame.close();
        QCOMPARE(closed.count(), 1);
    }

    // The component may outlive its window. Changes are then ignored, and queries give neutral
    // values: handle 0, not visible and an invalid size.
    void frameOperationsAfterWindowIsGoneDoNothing() {
        auto *window = new host::MainWindow;
        host::WindowFrameComponent frame(window);
        delete window;
        frame.setSize(QSize(500, 500));
        frame.show();
        frame.centerOnScreen();
        bool ran = false;
        // With no window there will be no first frame, so the action is neither run at once nor
        // later in this test.
        frame.whenFirstFrameDrawn([&] { ran = true; });
        QCOMPARE(frame.handle(), WId(0));
        QVERIFY(!frame.isVisible());
        QCOMPARE(frame.size(), QSize());
        QVERIFY(!ran);
    }

    void firstFrameActionsRunOnceAfterTheFirstFrame() {
        host::MainWindow window;
        host::WindowFrameComponent frame(&window);
        QStringList ran;
        frame.whenFirstFrameDrawn([&] { ran << u"before show"_s; });
        // Lets the event loop turn without a visible window, which shows that the action waits for
        // a drawn frame and not just for the next event.
        QTest::qWait(20);
        QVERIFY(ran.isEmpty());
        QVERIFY(!window.hasDrawnFirstFrame());
        window.show();
        QTRY_COMPARE(ran, QStringList{u"before show"_s});
        QVERIFY(window.hasDrawnFirstFrame());
        // Registered once the frame is on screen: runs at once.
        frame.whenFirstFrameDrawn([&] { ran << u"after"_s; });
        QCOMPARE(ran, (QStringList{u"before show"_s, u"after"_s}));
        // Showing the window again draws it again, but the actions have been used up, so the list
        // must stay at two entries.
        window.hide();
        window.show();
        QTest::qWait(20);
        QCOMPARE(ran.size(), 2);
    }

    void pluginsAreRegisteredInOrder() {
        // Declared before the registry and so destroyed after it: the plug-ins that were given
        // this window go away while it still exists.
        host::MainWindow window;
        hostapi::PluginRegistry registry;
        hostapi::WindowFrame *frame = host::registerPlugins(registry, &window, m_home.path());
        QVERIFY(frame);
        // The returned frame is the same object that the registry lists under windowFrame, not a
        // second one.
        QCOMPARE(registry.find(u"windowFrame"_s), frame);
        // The comparison covers order as well as names, so a new plug-in has to be added here at
        // the position where it is registered.
        const QStringList expected{u"windowFrame"_s,    u"connectivity"_s, u"desktopDrop"_s,
                                   u"videoThumbnail"_s, u"fileSelector"_s, u"windowEffect"_s,
                                   u"clipboard"_s,      u"permissions"_s,  u"systemTray"_s,
                                   u"chatSdk"_s,        u"urlLauncher"_s};
        QCOMPARE(registry.names(), expected);
        // A second plug-in under a taken name is refused.
        QVERIFY(!registry.registerPlugin(std::make_unique<host::ClipboardPlugin>()));
        // The refused plug-in must leave no trace, so the list keeps its length.
        QCOMPARE(registry.names().size(), expected.size());
    }

    // These plug-ins stay registered although they cannot do their work here. They answer with an
    // error of their own, which lets a caller tell a missing facility from a misspelled method,
    // where the answer is not implemented.
    void pluginsWithoutThePlatformFacilityAnswerUnsupported_data() {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("method");
        QTest::newRow("window effect") << u"windowEffect"_s << u"SetEffect"_s;
        QTest::newRow("window effect init") << u"windowEffect"_s << u"Initialize"_s;
        QTest::newRow("video thumbnails") << u"videoThumbnail"_s << u"file"_s;
        QTest::newRow("permissions") << u"permissions"_s << u"request"_s;
        QTest::newRow("chat sdk slot") << u"chatSdk"_s << u"initSDK"_s;
    }
    void pluginsWithoutThePlatformFacilityAnswerUnsupported() {
        QFETCH(QString, plugin);
        QFETCH(QString, method);
        host::MainWindow window;
        hostapi::PluginRegistry registry;
        host::registerPlugins(registry, &window, m_home.path());
        // find() is dereferenced without a check, so a row must name a plug-in that
        // registerPlugins adds.
        const auto reply = callPlugin(*registry.find(plugin), method);
        QVERIFY(reply);
        QVERIFY(reply->isError());
        QCOMPARE(reply->errorCode(), u"ERROR_UNSUPPORTED_PLATFORM"_s);
        QCOMPARE(reply->errorMessage(), u"Not supported on this platform"_s);
    }

    void realPluginsAnswerUnknownMethodsAsNotImplemented_data() {
        QTest::addColumn<QString>("plugin");
        // Six of the eleven registered names. The window frame has its own table above, and the
        // other four answer that the platform is unsupported.
        for (const QString &name : {u"connectivity"_s, u"desktopDrop"_s, u"fileSelector"_s, u"clipboard"_s,
                                    u"systemTray"_s, u"urlLauncher"_s})
            QTest::newRow(qPrintable(name)) << name;
    }
    void realPluginsAnswerUnknownMethodsAsNotImplemented() {
        QFETCH(QString, plugin);
        host::MainWindow window;
        hostapi::PluginRegistry registry;
        host::registerPlugins(registry, &window, m_home.path());
        const auto reply = callPlugin(*registry.find(plugin), u"noSuchMethod"_s);
        QVERIFY(reply);
        QVERIFY(reply->isNotImplemented());
    }

    void clipboardRoundTrip() {
        host::ClipboardPlugin clipboard;
        QVERIFY(callPlugin(clipboard, u"setText"_s, {{u"text"_s, u"订单 42"_s}})->isSuccess());
        // Reads the text back through the plug-in, so setText and getText are checked against each
        // other, including the characters outside ASCII.
        QCOMPARE(callPlugin(clipboard, u"getText"_s)->value().toString(), u"订单 42"_s);
        QCOMPARE(callPlugin(clipboard, u"hasStrings"_s)->value(), QVariant(true));

        // setImage takes a path and not pixels, so the picture has to be on disk first.
        const QString picture = m_home.filePath(u"copy.png"_s);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        QVERIFY(callPlugin(clipboard, u"setImage"_s, {{u"path"_s, picture}})->isSuccess());
        // Asks the application's clipboard directly, which proves that the picture was decoded and
        // placed there as an image and not as a path.
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(8, 8));

        // No test creates this file, so loading it fails and the plug-in reports that as an error.
        const auto unreadable =
            callPlugin(clipboard, u"setImage"_s, {{u"path"_s, m_home.filePath(u"none.png"_s)}});
        QCOMPARE(unreadable->errorCode(), u"ERROR_IMAGE_UNREADABLE"_s);
    }

    // A link can be launched when its scheme is http or https and it names a host. The rows below
    // vary one of these at a time.
    void urlLauncherOpensOnlyWebLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("launchable");
        QTest::newRow("https") << u"https://example.com/a?b=1"_s << true;
        QTest::newRow("http") << u"http://example.com"_s << true;
        // Schemes do not depend on case, and QUrl turns them into lower case while parsing.
        QTest::newRow("upper-case scheme") << u"HTTPS://example.com"_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
        QTest::newRow("custom scheme") << u"tarnwick://order/1"_s << false;
        QTest::newRow("ftp") << u"ftp://example.com/f"_s << false;
        // The scheme is accepted here, so the missing host alone causes the refusal.
        QTest::newRow("no host") << u"https://"_s << false;
        QTest::newRow("relative") << u"/orders/1"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void urlLauncherOpensOnlyWebLinks() {
        QFETCH(QString, url);
        QFETCH(bool, launchable);
        host::UrlLauncherPlugin launcher;
        // The list is a member and keeps its entries between rows, so it is emptied before each
        // one.
        m_openedUrls.clear();
        // Sends the links to recordUrl in place of the desktop's browser. The file scheme is
        // included so that a wrongly accepted file link would show up in the list and not open on
        // the machine.
        QDesktopServices::setUrlHandler(u"http"_s, this, "recordUrl");
        QDesktopServices::setUrlHandler(u"https"_s, this, "recordUrl");
        QDesktopServices::setUrlHandler(u"file"_s, this, "recordUrl");
        // canLaunch has to agree with what launch does afterwards; both are checked against the
        // same column.
        QCOMPARE(callPlugin(launcher, u"canLaunch"_s, {{u"url"_s, url}})->value(), QVariant(launchable));
        const auto launched = callPlugin(launcher, u"launch"_s, {{u"url"_s, url}});
        // The handlers are removed before the results are checked, because a failed check returns
        // at once and would leave them set for later tests.
        QDesktopServices::unsetUrlHandler(u"http"_s);
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QDesktopServices::unsetUrlHandler(u"file"_s);
        if (launchable) {
            QVERIFY(launched->isSuccess());
            QCOMPARE(m_openedUrls.size(), 1);
            QCOMPARE(m_openedUrls.first().host(), u"example.com"_s);
        } else {
            QCOMPARE(launched->errorCode(), u"ERROR_UNSUPPORTED_URL"_s);
            // The error code alone is not enough: a refused link must not have reached the desktop
            // services either.
            QVERIFY(m_openedUrls.isEmpty());
        }
    }

    void fileSelectorNameFilters_data() {
        QTest::addColumn<QVariantList>("groups");
        QTest::addColumn<QStringList>("filters");
        // Builds one group in the form the plug-in receives it, a map with a label and a list of
        // extensions.
        const auto group = [](const QString &label, const QStringList &extensions) {
            return QVariant(QVariantMap{{u"label"_s, label}, {u"extensions"_s, extensions}});
        };
        // A bare extension gets the prefix "*.", and the patterns are joined by spaces in brackets
        // behind the label, which is the form QFileDialog expects.
        QTest::newRow("one group") << QVariantList{group(u"图片"_s, {u"jpg"_s, u"png"_s})}
                                   << QStringList{u"图片 (*.jpg *.png)"_s};
        // The leading dot is removed first, so .heic gives *.heic and not *..heic. With no label,
        // the patterns themselves serve as the label.
        QTest::newRow("dots stripped, no label")
            << QVariantList{group(QString(), {u".heic"_s})} << QStringList{u"*.heic (*.heic)"_s};
        // A lone star would match any name, and a space would split one entry into two patterns.
        // Group x has nothing left after its three entries are dropped, so it disappears as a
        // whole and only raw remains.
        QTest::newRow("patterns that widen the filter are dropped")
            << QVariantList{group(u"x"_s, {u"*"_s, u"a b"_s, u"../x"_s}), group(u"raw"_s, {u"raw"_s})}
            << QStringList{u"raw (*.raw)"_s};
        QTest::newRow("none") << QVariantList{} << QStringList{};
    }
    void fileSelectorNameFilters() {
        QFETCH(QVariantList, groups);
        QFETCH(QStringList, filters);
        QCOMPARE(host::FileSelectorPlugin::nameFilters(groups), filters);
    }

    void fileSelectorAnswersWhenTheDialogCloses() {
        host::MainWindow window;
        window.show();
        host::FileSelectorPlugin selector(&window);
        QTemporaryDir folder;
        touch(folder.filePath(u"a.jpg"_s));
        touch(folder.filePath(u"notes.txt"_s));
        const QVariantList groups{
            QVariantMap{{u"label"_s, u"图片"_s}, {u"extensions"_s, QStringList{u"jpg"_s}}}};

        const auto chosen = startPluginCall(selector, u"openFile"_s,
                                            {{u"initialDirectory"_s, folder.path()},
                                             {u"acceptedTypeGroups"_s, groups},
                                             {u"confirmButtonText"_s, u"上传"_s}});
        QTRY_VERIFY(selector.openDialog());
        QVERIFY(!chosen->reply); // answered only when the user is done
        QFileDialog *dialog = selector.openDialog();
        QCOMPARE(dialog->nameFilters(), QStringList{u"图片 (*.jpg)"_s});
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);

        // A second picker while one is open is refused.
        const auto second = callPlugin(selector, u"openFiles"_s);
        QCOMPARE(second->errorCode(), u"ERROR_DIALOG_ALREADY_OPEN"_s);

        dialog->selectFile(folder.filePath(u"a.jpg"_s));
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept is protected
        QTRY_VERIFY(chosen->reply);
        QCOMPARE(chosen->replyCount, 1);
        QCOMPARE(chosen->reply->value().toString(), folder.filePath(u"a.jpg"_s));

        QTRY_VERIFY(!selector.openDialog());
        const auto cancelled = startPluginCall(selector, u"openFiles"_s);
        QTRY_VERIFY(selector.openDialog());
        selector.openDialog()->reject();
        QTRY_VERIFY(cancelled->reply);
        QVERIFY(cancelled->reply->isSuccess());
        QVERIFY(cancelled->reply->value().toStringList().isEmpty());

        QTRY_VERIFY(!selector.openDialog());
        const auto folderChoice =
            startPluginCall(selector, u"getDirectoryPath"_s, {{u"title"_s, u"请选择保存文件目录"_s}});
        QTRY_VERIFY(selector.openDialog());
        QCOMPARE(selector.openDialog()->windowTitle(), u"请选择保存文件目录"_s);
        QCOMPARE(selector.openDialog()->fileMode(), QFileDialog::Directory);
        selector.openDialog()->reject();
        QTRY_VERIFY(folderChoice->reply);
        QVERIFY(folderChoice->reply->isSuccess());
        QVERIFY(folderChoice->reply->value().isNull());

        QTRY_VERIFY(!selector.openDialog());
        const auto saveChoice = startPluginCall(selector, u"getSavePath"_s,
                                                {{u"title"_s, u"请选择保存文件目录"_s},
                                                 {u"suggestedName"_s, u"b.jpg"_s},
                                                 {u"initialDirectory"_s, folder.path()}});
        QTRY_VERIFY(selector.openDialog());
        QCOMPARE(selector.openDialog()->windowTitle(), u"请选择保存文件目录"_s);
        QCOMPARE(selector.openDialog()->acceptMode(), QFileDialog::AcceptSave);
        static_cast<QDialog *>(selector.openDialog())->accept();
        QTRY_VERIFY(saveChoice->reply);
        QCOMPARE(saveChoice->reply->value().toString(), folder.filePath(u"b.jpg"_s));
    }

    void droppedLocalFilesReachTheModule() {
        host::MainWindow window;
        host::DesktopDropPlugin drops(&window);
        EventLog events;
        events.attach(drops);

        QMimeData mime;
        // A web link sits between two local files to show that it is left out of the paths while
        // the order of the others is kept.
        mime.setUrls({QUrl::fromLocalFile(u"/tmp/a.jpg"_s), QUrl(u"https://example.com/b.jpg"_s),
                      QUrl::fromLocalFile(u"/tmp/c.png"_s)});
        // The events are built by hand and sent straight to the window, so no real drag is needed.
        // sendEvent returns after handling, and the stack data stays valid for that time.
        QDragEnterEvent enter(QPoint(30, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(30, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &drop);
        QCOMPARE(events.names, (QStringList{u"dragEntered"_s, u"filesDropped"_s}));
        QCOMPARE(events.arguments.last().value(u"paths"_s).toStringList(),
                 (QStringList{u"/tmp/a.jpg"_s, u"/tmp/c.png"_s}));
        // The drop position is passed on with the paths in window coordinates, the same 30, 40
        // that the event carried.
        QCOMPARE(events.arguments.last().value(u"x"_s).toInt(), 30);
        QCOMPARE(events.arguments.last().value(u"y"_s).toInt(), 40);

        // A drag without any local file is not accepted, and a drop that arrives all the same
        // raises no event, so the log stays at two entries.
        QMimeData webOnly;
        webOnly.setUrls({QUrl(u"https://example.com/b.jpg"_s)});
        QDragEnterEvent refused(QPoint(1, 1), Qt::CopyAction, &webOnly, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &refused);
        QVERIFY(!refused.isAccepted());
        QDropEvent ignored(QPointF(1, 1), Qt::CopyAction, &webOnly, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &ignored);
        QCOMPARE(events.names.size(), 2);

        QVERIFY(callPlugin(drops, u"setEnabled"_s, {{u"enabled"_s, false}})->isSuccess());
        // Disabling works through the window's own acceptDrops flag, so Qt stops offering drags to
        // it.
        QVERIFY(!window.acceptDrops());
    }

    void trayPluginBuildsTheMenuAndReportsChoices() {
        host::MainWindow window;
        host::WindowFrameComponent frame(&window);
        host::SystemTrayPlugin tray(&frame, m_home.path());
        EventLog events;
        events.attach(tray);

        // There is no default menu: asking for it before setContextMenu is an error.
        QCOMPARE(callPlugin(tray, u"popUpContextMenu"_s)->errorCode(), u"ERROR_NO_CONTEXT_MENU"_s);
        // An ordinary entry carries a key and a label, while a separator needs only its type. The
        // key identifies the entry in events, so the label can be translated freely.
        const QVariantList items{QVariantMap{{u"key"_s, u"show"_s}, {u"label"_s, u"打开主面板"_s}},
                                 QVariantMap{{u"type"_s, u"separator"_s}},
                                 QVariantMap{{u"key"_s, u"quit"_s}, {u"label"_s, u"退出网盘"_s}}};
        QVERIFY(callPlugin(tray, u"setContextMenu"_s, {{u"items"_s, items}})->isSuccess());
        QMenu *menu = tray.contextMenu();
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[0]->text(), u"打开主面板"_s);
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->text(), u"退出网盘"_s);
        // The items say nothing about being enabled, and such entries can be chosen.
        QVERIFY(actions[0]->isEnabled() && actions[2]->isEnabled());

        // Triggering an action does what a click would do, and the event names the chosen entry by
        // key and not by position or label.
        actions[2]->trigger();
        QCOMPARE(events.names, QStringList{u"menuItemClick"_s});
        QCOMPARE(events.arguments.first().value(u"key"_s).toString(), u"quit"_s);

        // The call is answered without waiting for the user to leave the menu, which may appear
        // only after the reply.
        QVERIFY(callPlugin(tray, u"popUpContextMenu"_s)->isSuccess());
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
    }

    void trayShowsRegistersAndClosesTheWindow() {
        host::MainWindow window;
        host::WindowFrameComponent frame(&window);
        host::SystemTrayPlugin tray(&frame, m_home.path());
        QSignalSpy closed(&window, &host::MainWindow::closed);

        // The handle is passed as a plain number in the argument map. Only the handle of the
        // host's own window is taken; 12345 belongs to no window known here.
        QVERIFY(callPlugin(tray, u"registerWindow"_s, {{u"handle"_s, qulonglong(window.internalWinId())}})
                    ->isSuccess());
        QCOMPARE(callPlugin(tray, u"registerWindow"_s, {{u"handle"_s, qulonglong(12345)}})->errorCode(),
                 u"ERROR_UNKNOWN_WINDOW"_s);

        // Registering the window must not show it; that takes a separate showWindow.
        QVERIFY(!window.isVisible());
        QVERIFY(callPlugin(tray, u"showWindow"_s)->isSuccess());
        QVERIFY(window.isVisible());
        // Closing emits closed once and also takes the window off the screen.
        QVERIFY(callPlugin(tray, u"closeWindow"_s)->isSuccess());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!window.isVisible());
    }

    void trayWithoutADesktopTrayRefusesTheIcon() {
        // A precondition for the rest: on a desktop that has a tray, the expected refusal would
        // not happen.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable()); // offscreen has none
        host::MainWindow window;
        host::WindowFrameComponent frame(&window);
        host::SystemTrayPlugin tray(&frame, m_home.path());
        const auto reply = callPlugin(
            tray, u"initSystemTray"_s,
            {{u"id"_s, u"x"_s}, {u"title"_s, u"quorvane"_s}, {u"iconPath"_s, u"assets/tray.ico"_s}});
        QCOMPARE(reply->errorCode(), u"ERROR_TRAY_UNAVAILABLE"_s);
        // After the refusal no half-built icon is left behind for later calls to find.
        QVERIFY(!tray.icon());
    }

    void trayActivationsAreNamed_data() {
        // The reason is stored as an enum value, which the metatype declaration at the top makes
        // possible.
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("left click") << QSystemTrayIcon::Trigger << QStringList{u"click"_s};
        QTest::newRow("right click") << QSystemTrayIcon::Context << QStringList{u"right-click"_s};
        QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << QStringList{u"double-click"_s};
        QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << QStringList{u"middle-click"_s};
        // A reason without a name of its own raises no event, hence the empty list and not a
        // fallback name.
        QTest::newRow("unknown") << QSystemTrayIcon::Unknown << QStringList{};
    }
    void trayActivationsAreNamed() {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(QStringList, events);
        host::MainWindow window;
        host::WindowFrameComponent frame(&window);
        host::SystemTrayPlugin tray(&frame, m_home.path());
        EventLog log;
        log.attach(tray);
        // Called directly because this platform has no tray to click. The event is in the log by
        // the time the call returns.
        tray.deliverActivation(reason);
        QCOMPARE(log.names, events);
    }

    void connectivityNames_data() {
        using R = QNetworkInformation::Reachability;
        using M = QNetworkInformation::TransportMedium;
        QTest::addColumn<QNetworkInformation::Reachability>("reachability");
        QTest::addColumn<QNetworkInformation::TransportMedium>("medium");
        QTest::addColumn<QString>("name");
        // A medium can still be reported after the connection is lost, so reachability is looked
        // at first and the answer is none, not wifi.
        QTest::newRow("offline wins over medium") << R::Disconnected << M::WiFi << u"none"_s;
        QTest::newRow("wifi") << R::Online << M::WiFi << u"wifi"_s;
        QTest::newRow("ethernet") << R::Online << M::Ethernet << u"ethernet"_s;
        // Reaching just the site or the local network, as in this row and the next, is enough for
        // the medium to be named.
        QTest::newRow("cellular") << R::Site << M::Cellular << u"mobile"_s;
        QTest::newRow("bluetooth") << R::Local << M::Bluetooth << u"bluetooth"_s;
        QTest::newRow("unknown medium") << R::Online << M::Unknown << u"other"_s;
    }
    void connectivityNames() {
        QFETCH(QNetworkInformation::Reachability, reachability);
        QFETCH(QNetworkInformation::TransportMedium, medium);
        QFETCH(QString, name);
        // The mapping needs no plug-in object and no network, so combinations can be tested that
        // the machine is not in.
        QCOMPARE(host::ConnectivityPlugin::describe(reachability, medium), name);
    }

    void connectivityCheckAnswersOrSaysUnavailable() {
        host::ConnectivityPlugin connectivity;
        const auto reply = callPlugin(connectivity, u"check"_s);
        QVERIFY(reply);
        // Qt has no instance when no network backend is loaded. Which branch runs depends on the
        // machine, so the test accepts a known name or the error, but nothing else.
        if (QNetworkInformation::instance()) {
            QVERIFY(reply->isSuccess());
            QVERIFY(
                QStringList({u"none"_s, u"wifi"_s, u"ethernet"_s, u"mobile"_s, u"bluetooth"_s, u"other"_s})
                    .contains(reply->value().toString()));
        } else {
            QCOMPARE(reply->errorCode(), u"ERROR_CONNECTIVITY_UNAVAILABLE"_s);
        }
    }

    void moduleReadsTheArgumentsAsUtf8() {
        host::MainWindow window;
        hostapi::PluginRegistry registry;
        hostapi::ModuleContext context;
        // Arguments arrive as raw bytes and are decoded as UTF-8. The empty one at the end checks
        // that it is kept, since dropping it would shift the positions of arguments behind it.
        context.arguments = {QByteArray("--settings"), u"/home/李/设置.ini"_s.toUtf8(), QByteArray()};
        context.dataDirectory = u"/opt/quorvane/data"_s;
        context.frame = host::registerPlugins(registry, &window, context.dataDirectory);
        // The context only points to the registry, so the registry must outlive the context and
        // the handles made from it.
        context.plugins = &registry;
        const HostHandles handles = HostHandles::fromContext(context);
        // QString() compares equal to any empty string, so it does not matter here whether the
        // decoded argument is null or empty.
        QCOMPARE(handles.arguments, (QStringList{u"--settings"_s, u"/home/李/设置.ini"_s, QString()}));
        QCOMPARE(handles.dataDirectory, u"/opt/quorvane/data"_s);
        QCOMPARE(handles.frame, context.frame);
        QCOMPARE(handles.plugin(u"systemTray"_s), registry.find(u"systemTray"_s));
        // Default handles have no registry behind them, and a lookup gives null instead of
        // failing.
        QCOMPARE(HostHandles().plugin(u"systemTray"_s), nullptr);
    }

    void moduleLoaderRefusesWhatIsNotTheModule_data() {
        QTest::addColumn<QString>("path");
        // The data folder is not created inside the temporary directory, so this path cannot
        // exist.
        QTest::newRow("missing") << m_home.filePath(u"data/app.so"_s);
        // Only the path is given here; the file itself is written by the test body before the
        // loader sees it.
        QTest::newRow("not a library") << m_home.filePath(u"garbage.so"_s);
        // A real library that can be opened, so the refusal has to come from the search for the
        // module's entry points. The file name is the one Qt 6 uses on Linux.
        QTest::newRow("a library without the entries")
            << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + u"/libQt6Test.so.6"_s;
    }
    void moduleLoaderRefusesWhatIsNotTheModule() {
        QFETCH(QString, path);
        QFile garbage(m_home.filePath(u"garbage.so"_s));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not an ELF file");
        // Closing writes the buffered text to disk; before that the loader could find an empty
        // file.
        garbage.close();
        host::ModuleLoader loader(path);
        hostapi::ModuleContext context;
        // The context is left empty, because a start that fails has no module to hand it to.
        QVERIFY(!loader.start(context));
        loader.stop(); // harmless when nothing started
    }

private:
    // One temporary folder serves the whole test object and is removed with it. Files from one
    // test are still there in the next, so names must not clash, and none.png and data/app.so must
    // stay absent.
    QTemporaryDir m_home;
    // Filled by recordUrl while the URL handlers are set.
    QList<QUrl> m_openedUrls;
};

// The .moc file is included after this because a Q_OBJECT class declared in a source file needs
// its meta-object code in the same file.
TW_TEST_WIDGETS_MAIN(HostTest)
#include "tst_host.moc"
