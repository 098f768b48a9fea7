// The tray icon and its menu as the module installs them through the host's tray plug-in.
#include "hostapi/pluginNames.h"
#include "mainWindow.h"
#include "plugins/systemTrayPlugin.h"
#include "services/init/initSystemTray.h"
#include "utils/console.h"
#include "windowFrameComponent.h"

#include "testEnvironment.h"

#include <QApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using hostapi::MethodReply;

namespace {
// A tray plug-in that records what the module asks and answers as told (success by default).
class RecordingTray : public hostapi::HostPlugin {
public:
    QString name() const override { return hostapi::pluginNames::systemTray(); }
    void invokeMethod(const QString &method, const QVariantMap &arguments,
                      hostapi::ReplyHandler reply) override {
        // The name and its arguments are recorded before the reply runs, so calls[i] and
        // callArguments[i] describe the same request. The reply handler runs inside this call,
        // which lets a test inspect the results without waiting for a host. A method with no entry
        // in answers gets a success reply.
        calls << method;
        callArguments << arguments;
        reply(answers.value(method, MethodReply::success()));
    }
    // Passes an event along the path the host uses, through emitEvent, so a test reaches the
    // installer by the handler it has set and not by calling it directly.
    void fire(const QString &event, const QVariantMap &arguments = {}) { emitEvent(event, arguments); }

    // Runs parallel to callArguments. The tests that clear calls leave callArguments as it is, so
    // indexes no longer match after that and only the names may be checked.
    QStringList calls;
    QList<QVariantMap> callArguments;
    QHash<QString, MethodReply> answers;
};

struct ConsoleCapture {
    ConsoleCapture() {
        // The sink keeps a pointer to this object, so a capture must stay where it was created.
        // The destructor takes the sink out before lines is destroyed. It sets null and not the
        // earlier sink, so two captures must not overlap.
        Console::setSink([this](const QString &line) { lines << line; });
    }
    ~ConsoleCapture() { Console::setSink(nullptr); }
    QStringList lines;
};

QStringList trayMessages;
// Filled with what qInstallMessageHandler returns. It is needed twice: to forward messages of
// other categories and to restore the handler afterwards.
QtMessageHandler previousHandler = nullptr;
// Qt takes a plain function here, which cannot capture a local list; that is why the collected
// messages live at namespace scope. The category may be null, so it is tested before it is
// compared.
void captureTrayMessages(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (context.category && QByteArrayView(context.category) == "tarnwick.tray")
        trayMessages << message;
    else
        previousHandler(type, context, message);
}
} // namespace

// Most cases run the installer against RecordingTray and compare the requests it received. The
// desktop case uses the real plug-in and a real window instead, to show that the same events end
// in visible changes.
class TrayTest : public QObject {
    Q_OBJECT

private slots:
    void installsIconThenMenuThenHandler() {
        RecordingTray tray;
        InitSystemTray installer(&tray, WId(4242));
        // Runs the coroutine to its end, so the checks below see the finished installation and not
        // a step of it.
        QCoro::waitFor(installer.initSystemTray());
        QVERIFY(installer.isInstalled());
        // The order is part of the check: the window handle goes first, then the icon, then the
        // menu. The event handler is set on the plug-in object and is no method call, so it is
        // missing from this list and checked apart at the end.
        QCOMPARE(tray.calls, (QStringList{u"registerWindow"_s, u"initSystemTray"_s, u"setContextMenu"_s}));
        QCOMPARE(tray.callArguments[0].value(u"handle"_s).toULongLong(), 4242ULL);

        const QVariantMap icon = tray.callArguments[1];
        QCOMPARE(icon.value(u"iconPath"_s).toString(), u"assets/tray.ico"_s);
        QCOMPARE(icon.value(u"title"_s).toString(), u"quorvane"_s);
        QVERIFY(icon.value(u"toolTip"_s).toString().isEmpty());
        // Text that is no UUID would parse to a null QUuid, so the comparison with the installer's
        // identifier also covers the format sent.
        const QUuid id(icon.value(u"id"_s).toString());
        QCOMPARE(id, installer.identifier());
        QCOMPARE(int(id.version()), int(QUuid::Time));

        QStringList labels;
        // Separators are turned into a visible mark so that one comparison covers the labels,
        // their order and their grouping: ten entries, three of them separators.
        for (const QVariant &item : tray.callArguments[2].value(u"items"_s).toList()) {
            const QVariantMap entry = item.toMap();
            labels << (entry.value(u"type"_s) == u"separator"_s ? u"---"_s
                                                                : entry.value(u"label"_s).toString());
        }
        QCOMPARE(labels, (QStringList{u"打开主面板"_s, u"打开网页版"_s, u"---"_s, u"设置"_s, u"检测更新"_s,
                                      u"---"_s, u"关于"_s, u"帮助中心"_s, u"---"_s, u"退出网盘"_s}));
        QVERIFY(tray.hasEventHandler());
    }

    void iconEventsAreWrittenAndActedOn_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("click shows the window") << u"click"_s << QStringList{u"showWindow"_s};
        QTest::newRow("right click pops the menu") << u"right-click"_s << QStringList{u"popUpContextMenu"_s};
        // Each event name is written to the console, but only click and right-click lead to a
        // request; these last two rows prove that the others stay without effect.
        QTest::newRow("double click only written") << u"double-click"_s << QStringList{};
        QTest::newRow("other events only written") << u"mouse-up"_s << QStringList{};
    }
    void iconEventsAreWrittenAndActedOn() {
        QFETCH(QString, event);
        QFETCH(QStringList, calls);
        RecordingTray tray;
        InitSystemTray installer(&tray, WId(1));
        QCoro::waitFor(installer.initSystemTray());
        // Drops the three requests of the installation, so that what remains was caused by the
        // event alone. The capture also starts after it for the same reason.
        tray.calls.clear();
        ConsoleCapture console;
        tray.fire(event);
        QCOMPARE(console.lines, QStringList{u"eventName: "_s + event});
        QCOMPARE(tray.calls, calls);
    }

    void menuEntriesDoWhatTheySay_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("console");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("open") << u"打开主面板"_s << QStringList{} << QStringList{u"showWindow"_s};
        // These five entries share one expectation: the label is written and the plug-in is asked
        // for nothing. Open and quit are the reverse, a request and no output.
        for (const QString &label : {u"打开网页版"_s, u"设置"_s, u"检测更新"_s, u"关于"_s, u"帮助中心"_s})
            QTest::newRow(qPrintable(label)) << label << QStringList{label} << QStringList{};
        QTest::newRow("quit") << u"退出网盘"_s << QStringList{} << QStringList{u"closeWindow"_s};
    }
    void menuEntriesDoWhatTheySay() {
        QFETCH(QString, label);
        QFETCH(QStringList, console);
        QFETCH(QStringList, calls);
        RecordingTray tray;
        InitSystemTray installer(&tray, WId(1));
        QCoro::waitFor(installer.initSystemTray());
        // The key is looked up by its label, so the test does not depend on how keys are spelled.
        // It stays empty if no entry matches, which the check after the loop turns into a failure.
        QString key;
        for (const auto &entry : installer.menu()) {
            if (entry.label == label)
                key = entry.key;
        }
        QVERIFY(!key.isEmpty());
        tray.calls.clear();
        ConsoleCapture capture;
        // The choice arrives the way the host reports it.
        tray.fire(u"menuItemClick"_s, {{u"key"_s, key}});
        // A menu choice is not echoed as an eventName line, unlike an icon event: for the open
        // entry the list must be empty.
        QCOMPARE(capture.lines, console);
        QCOMPARE(tray.calls, calls);

        tray.calls.clear();
        // A key that belongs to no entry must be ignored and not fall through to some default
        // action.
        tray.fire(u"menuItemClick"_s, {{u"key"_s, u"no-such-entry"_s}});
        QVERIFY(tray.calls.isEmpty());
    }

    void desktopWithoutTrayIsLoggedOnceAndStartUpGoesOn() {
        host::MainWindow window;
        host::WindowFrameComponent frame(&window);
        // The plug-in refers to the frame and the frame to the window, so they are declared in
        // this order and destroyed in reverse.
        host::SystemTrayPlugin tray(&frame, QString());
        QSignalSpy closed(&window, &host::MainWindow::closed);
        trayMessages.clear();
        previousHandler = qInstallMessageHandler(captureTrayMessages);
        {
            // Two installers in turn use the same plug-in, and one message is expected from both
            // together. The memory of having logged must therefore outlast a single installer.
            InitSystemTray first(&tray, frame.handle());
            QCoro::waitFor(first.initSystemTray());
            QVERIFY(!first.isInstalled());
            InitSystemTray second(&tray, frame.handle());
            QCoro::waitFor(second.initSystemTray());
        }
        // Restored ahead of the comparisons, since a failing one returns from the test at once.
        qInstallMessageHandler(previousHandler);
        QCOMPARE(trayMessages.size(), 1);
        QVERIFY(trayMessages.first().contains(u"系统托盘不可用"_s));
        QVERIFY(!tray.hasEventHandler());
        QVERIFY(!tray.icon());

        // Driven directly, the handler still reaches the real window.
        InitSystemTray installer(&tray, frame.handle());
        ConsoleCapture console;
        QVERIFY(!window.isVisible());
        // No handler is set on the plug-in here, so the event is handed to the installer itself.
        // It acts on it although initSystemTray was never called on this instance.
        installer.handleEvent(u"click"_s, {});
        QVERIFY(window.isVisible());
        window.hide();
        installer.handleEvent(u"menuItemClick"_s, {{u"key"_s, u"show"_s}});
        QVERIFY(window.isVisible());
        // Quit hides the window and emits closed once. Of the three events in this part, the two
        // menu choices write nothing, which leaves the single click line checked last.
        installer.handleEvent(u"menuItemClick"_s, {{u"key"_s, u"quit"_s}});
        QCOMPARE(closed.count(), 1);
        QVERIFY(!window.isVisible());
        QCOMPARE(console.lines, QStringList{u"eventName: click"_s});
    }

    void endingTheInstallerStopsTheEvents() {
        RecordingTray tray;
        {
            // The plug-in outlives the installer in this scope. Unless the destructor takes its
            // handler back, the click fired below would call into a destroyed object.
            InitSystemTray installer(&tray, WId(1));
            QCoro::waitFor(installer.initSystemTray());
            QVERIFY(tray.hasEventHandler());
        }
        QVERIFY(!tray.hasEventHandler());
        ConsoleCapture console;
        tray.fire(u"click"_s);
        QVERIFY(console.lines.isEmpty());
    }

    void failedIconLeavesNoMenuOrHandler() {
        RecordingTray tray;
        // Fails the second of three steps. The window registration before it still succeeds, but
        // setContextMenu must not follow, since there is no icon to carry a menu.
        tray.answers.insert(u"initSystemTray"_s, MethodReply::error(u"ERROR_TRAY_ICON_MISSING"_s, u"x"_s));
        InitSystemTray installer(&tray, WId(1));
        QCoro::waitFor(installer.initSystemTray());
        QVERIFY(!installer.isInstalled());
        QCOMPARE(tray.calls, (QStringList{u"registerWindow"_s, u"initSystemTray"_s}));
        QVERIFY(!tray.hasEventHandler());

        // A null plug-in is a permitted state: the coroutine still finishes and the installer
        // reports itself as not installed.
        InitSystemTray withoutPlugin(nullptr, WId(1));
        QCoro::waitFor(withoutPlugin.initSystemTray());
        QVERIFY(!withoutPlugin.isInstalled());
        withoutPlugin.handleEvent(u"click"_s, {}); // nothing to call, nothing breaks
    }

    void identifiersAreFreshTimeBasedUuids() {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QUuid first = InitSystemTray::timeBasedUuid();
        // Made right after the first, possibly within the same clock reading, and still required
        // to differ.
        const QUuid second = InitSystemTray::timeBasedUuid();
        QVERIFY(first != second);
        QCOMPARE(int(first.version()), int(QUuid::Time));
        QCOMPARE(int(first.variant()), int(QUuid::DCE));
        // The time fields give back the moment of creation (100 ns units since 1582-10-15).
        const quint64 ticks =
            (quint64(first.data3 & 0x0fff) << 48) | (quint64(first.data2) << 32) | first.data1;
        // The mask above dropped the four version bits from data3. The constant is the count of
        // ticks from 1582-10-15 to 1970-01-01, and 10,000 ticks make a millisecond, so ticks of
        // constant + 20,000 give 2 ms.
        const qint64 ms = qint64((ticks - 0x01B21DD213814000ULL) / 10'000ULL);
        QVERIFY2(qAbs(ms - before) < 5'000, qPrintable(QString::number(ms - before)));
    }
};

TW_TEST_WIDGETS_MAIN(TrayTest)
#include "tst_tray.moc"
