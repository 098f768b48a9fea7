// The real quorvane binary as a user starts it: it loads data/app.so next to it and shows the
// window; without a usable module it ends with status 1 and says nothing.
#include "storageTestSupport.h"
#include "testEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {
QString outputDir() {
    return QString::fromUtf8(TW_OUTPUT_DIR);
}

// A private home and runtime folder per run, so the client's files and keys land in them.
QProcessEnvironment isolatedEnvironment(const QString &home) {
    // Copying the system environment first keeps what the program needs to run at all, such as
    // library search paths; the lines below then replace or drop single entries.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home);
    environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
    environment.insert(u"XDG_DATA_HOME"_s, home + u"/.local/share"_s);
    environment.insert(u"XDG_CACHE_HOME"_s, home + u"/.cache"_s);
    const QString runtime = home + u"/runtime"_s;
    QDir().mkpath(runtime);
    // Qt can warn on stderr about a runtime folder that others may enter, and the silent cases
    // compare stderr with nothing, so access is cut down to the owner.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // A logging rule inherited from the developer's shell could add output to stderr. The window
    // test sets its own rule after this call.
    environment.remove(u"QT_LOGGING_RULES"_s);
    return environment;
}
} // namespace

class HostProgramTest : public QObject {
    Q_OBJECT

private slots:
    void withoutAUsableModuleItEndsWithStatusOneSilently_data() {
        QTest::addColumn<QString>("module"); // what data/app.so is: "", "garbage" or a library path
        QTest::addColumn<bool>("dataFolder");
        QTest::newRow("no data folder") << QString() << false;
        QTest::newRow("no module") << QString() << true;
        QTest::newRow("module is not a library") << u"garbage"_s << true;
        // A real shared library gets past the point where the garbage file fails, so this row
        // covers a module that can be loaded but lacks the entries.
        QTest::newRow("library without the entries")
            << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + u"/libQt6Test.so.6"_s << true;
    }
    void withoutAUsableModuleItEndsWithStatusOneSilently() {
        QFETCH(QString, module);
        QFETCH(bool, dataFolder);
        QTemporaryDir install;
        // The binary is copied away from the build output because it looks for data/app.so beside
        // itself, and a module there would spoil the case.
        const QString program = install.filePath(u"quorvane"_s);
        QVERIFY(QFile::copy(outputDir() + u"/quorvane"_s, program));
        if (dataFolder)
            QVERIFY(QDir(install.path()).mkpath(u"data"_s));
        const QString target = install.filePath(u"data/app.so"_s);
        if (module == u"garbage"_s) {
            // The file object ends with this block, which flushes and closes it before the program
            // starts.
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("definitely not a shared library");
        } else if (!module.isEmpty()) {
            QVERIFY(QFile::copy(module, target));
        }

        QTemporaryDir home;
        QProcess process;
        process.setProcessEnvironment(isolatedEnvironment(home.path()));
        process.start(program, {u"--some-argument"_s});
        // A program that stays open instead of ending makes this return false after 30 seconds.
        QVERIFY(process.waitForFinished(30'000));
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(process.readAllStandardError(), QByteArray());
    }

    void itStartsTheModuleAndShowsTheSignInWindow() {
        QTemporaryDir home;
        QProcessEnvironment environment = isolatedEnvironment(home.path());
        environment.insert(u"QT_LOGGING_RULES"_s, u"tarnwick.startup.debug=true"_s);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(outputDir() + u"/quorvane"_s, {u"--argument"_s, u"订单"_s});
        QVERIFY(process.waitForStarted(10'000));
        QByteArray errors;
        // The wait also ends when the process dies, so an early exit doesn't cost the full minute.
        // That makes shown true as well, which is why stillRunning is checked beside it.
        const bool shown = QTest::qWaitFor(
            [&] {
                errors += process.readAllStandardError();
                return errors.contains("start-up: window shown sign-in QSize(400, 500)") ||
                       process.state() == QProcess::NotRunning;
            },
            60'000);
        // Read before kill(), which would make the answer false.
        const bool stillRunning = process.state() == QProcess::Running;
        process.kill();
        process.waitForFinished(10'000);
        // This comes before the checks because a failed check returns from the test and would
        // leave the key behind.
        StorageTestSupport::forgetKeyringEntry(home.path() + u"/.local/share/quorvane/preferences.sqlite"_s);
        QVERIFY2(shown && stillRunning, errors.constData());
        // Start-up opened the client's own store in the private home.
        QVERIFY(QFile::exists(home.path() + u"/.local/share/quorvane/preferences.sqlite"_s));
    }
};

TW_TEST_GUILESS_MAIN(HostProgramTest)
#include "tst_hostProgram.moc"
