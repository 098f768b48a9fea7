/*
 * Checks the daily log files from four sides: day stamps parsed from file names, the purge of old
 * files, the file output with its printer and filter, and the manager that joins them. The tests
 * write real files below the Documents folder and compare names, contents and permission bits.
 * Time comes from one manual clock and console lines land in one list, both installed once for the
 * whole run. Before each test the list and the log folder are cleared, but the clock keeps its
 * last value, so a test that depends on the date sets it first.
 */
#include "services/logger/dateUtil.h"
#include "services/logger/fileOutput.h"
#include "services/logger/logDirectory.h"
#include "services/logger/logger.h"
#include "services/logger/loggerManager.h"
#include "utils/clock.h"
#include "utils/console.h"

#include "storageTestSupport.h"
#include "testEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace StorageTestSupport;

namespace {
QString documents() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString logsPath() {
    return documents() + u"/Tarnwick/logs"_s;
}

// The older folder sits directly under Documents. init() does not clear it, so the test that fills
// it also removes it.
QString legacyLogsPath() {
    return documents() + u"/logs"_s;
}

// Builds a local time, midnight by default, so results compare equal to QDate::startOfDay(), which
// is local too.
QDateTime localTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Opening with WriteOnly truncates, so the file ends up holding just this one line. The folder
// must exist already, because QFile does not create it.
void touch(const QString &path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old entries\n");
}

// A missing file and an empty file both come back as an empty string. Tests that expect an empty
// log therefore check separately that the file exists.
QString readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
} // namespace

// Qt Test runs the private slots as tests and feeds each one the rows of the slot with the same
// name plus "_data". init() runs before every row, so rows do not see each other's files.
class LoggerTest : public QObject {
    Q_OBJECT

private:
    // Installed by address in initTestCase(), so it has to be uninstalled before this object goes
    // away.
    ManualClock m_clock;
    QStringList m_console;

private slots:
    void initTestCase() {
        Clock::install(&m_clock);
        Console::setSink([this](const QString &line) { m_console << line; });
    }
    void cleanupTestCase() {
        // The clock and the sink both refer to members of this object, so they are detached while
        // it is still alive.
        Clock::install(nullptr);
        Console::setSink(nullptr);
    }
    void init() {
        m_console.clear();
        // Starting without the folder matters to the tests of folder creation and of the move from
        // the old folder, since both depend on the folder being made anew.
        QDir(logsPath()).removeRecursively();
    }

    // An invalid QDate in the second column means that the text must be rejected. The bad rows
    // cover two kinds: right shape but no such day, as 20230229, and wrong shape, as seven or nine
    // digits or a leading space.
    void dayStamps_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("new year") << u"20240101"_s << QDate(2024, 1, 1);
        QTest::newRow("leap day") << u"20240229"_s << QDate(2024, 2, 29);
        QTest::newRow("29 February of a common year") << u"20230229"_s << QDate();
        QTest::newRow("month 13") << u"20241301"_s << QDate();
        QTest::newRow("day 32") << u"20240132"_s << QDate();
        QTest::newRow("letters") << u"2024ab01"_s << QDate();
        QTest::newRow("dashes") << u"2024-01-01"_s << QDate();
        QTest::newRow("seven digits") << u"2024011"_s << QDate();
        QTest::newRow("nine digits") << u"202401011"_s << QDate();
        QTest::newRow("leading space") << u" 20240101"_s << QDate();
        QTest::newRow("empty") << QString() << QDate();
    }
    void dayStamps() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const std::optional<QDateTime> parsed = DateUtil::getDateTime(text);
        // The validity of the expected date decides whether a result is due at all, so one
        // comparison covers both the accepted and the rejected rows.
        QCOMPARE(parsed.has_value(), date.isValid());
        if (parsed) {
            QCOMPARE(*parsed, date.startOfDay());
            // Formatting must give back the same eight digits, because file names are written and
            // read through this pair.
            QCOMPARE(DateUtil::formatDate(*parsed), text);
        }
    }

    void purgeDeletesFilesOlderThanNinetyDays_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("kept");
        // The age counts calendar days, not hours. From 1 January to 31 March 2024 is 90 days even
        // at 23:59, so the file stays; one minute later it is 91 days and the file goes.
        QTest::newRow("90 days, last minute") << localTime(2024, 3, 31, 23, 59) << u"20240101.log"_s << true;
        QTest::newRow("91 days, first instant") << localTime(2024, 4, 1) << u"20240101.log"_s << false;
        QTest::newRow("a year") << localTime(2025, 1, 1, 9) << u"20240101.log"_s << false;
        QTest::newRow("today's file") << localTime(2024, 4, 1, 9) << u"20240401.log"_s << true;
        // A file dated ahead of the clock has a negative age and is kept.
        QTest::newRow("future file") << localTime(2024, 4, 1, 9) << u"20300101.log"_s << true;
        // From here on the names are not an exact valid day stamp plus ".log". Such files stay
        // however old they look, so the purge cannot take files that are not daily logs.
        QTest::newRow("month 13") << localTime(2024, 4, 1, 9) << u"20201301.log"_s << true;
        QTest::newRow("letters") << localTime(2024, 4, 1, 9) << u"2020abcd.log"_s << true;
        QTest::newRow("other ending") << localTime(2024, 4, 1, 9) << u"20200101.txt"_s << true;
        QTest::newRow("no ending") << localTime(2024, 4, 1, 9) << u"20200101"_s << true;
        QTest::newRow("backup copy") << localTime(2024, 4, 1, 9) << u"20200101.log.bak"_s << true;
        QTest::newRow("prefixed") << localTime(2024, 4, 1, 9) << u"app-20200101.log"_s << true;
    }
    void purgeDeletesFilesOlderThanNinetyDays() {
        QFETCH(QDateTime, now);
        QFETCH(QString, fileName);
        QFETCH(bool, kept);
        QVERIFY(QDir().mkpath(logsPath()));
        const QString path = logsPath() + u"/"_s + fileName;
        touch(path);
        m_clock.setNow(now);
        // waitFor() blocks until the coroutine has finished, so the file check below sees the
        // final state.
        QCoro::waitFor(LogDirectory::deleteLogsOfBefore90Day());
        QCOMPARE(QFile::exists(path), kept);
    }

    void purgePrintsOneLinePerDailyFile() {
        QVERIFY(QDir().mkpath(logsPath()));
        touch(logsPath() + u"/20240101.log"_s);
        // This name carries no date, so it must add no line to the console output compared below.
        touch(logsPath() + u"/notes.log"_s);
        m_clock.setNow(localTime(2024, 4, 1, 8, 30));
        QCoro::waitFor(LogDirectory::deleteLogsOfBefore90Day());
        QCOMPARE(m_console, QStringList{u"deleteLogsOfBefore90Day logDate:2024-01-01 00:00:00.000, "
                                        u"currentDate:2024-04-01 08:30:00.000, difference:91"_s});
    }

    void purgeCreatesAMissingFolder() {
        // Confirms that init() left no folder behind; otherwise the check after the purge would
        // prove nothing.
        QVERIFY(!QDir(logsPath()).exists());
        QCoro::waitFor(LogDirectory::deleteLogsOfBefore90Day());
        QVERIFY(QDir(logsPath()).exists());
        QVERIFY(m_console.isEmpty());
    }

    void sameDayReopenAppends() {
        m_clock.setNow(localTime(2024, 6, 18, 10));
        const QString expectedPath = logsPath() + u"/20240618.log"_s;
        {
            // The inner scope destroys the first output before the second one opens the same file,
            // as a restart of the program would.
            FileOutput output;
            QCoro::waitFor(output.init());
            QCOMPARE(output.currentDay(), std::optional<QString>(u"20240618"_s));
            // The event argument is left empty: what reaches the file is the list of lines, each
            // ended by a newline.
            output.write({}, {u"first run"_s});
        }
        // One hour, from 10:00 to 11:00, so the day and with it the file name stay the same.
        m_clock.advance(3'600'000);
        {
            FileOutput output;
            QCoro::waitFor(output.init());
            output.write({}, {u"second run"_s, u"二"_s});
        }
        QCOMPARE(readAll(expectedPath), u"first run\nsecond run\n二\n"_s);
        const QString notice = u"Logger：create log success, path: "_s + expectedPath;
        // One notice for each init(), even though the second finds the file already there. The
        // extra parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(m_console, (QStringList{notice, notice}));
    }

    void newDayGetsANewFileWithoutANewNotice() {
        m_clock.setNow(localTime(2024, 6, 18, 23, 59, 59));
        FileOutput output;
        QCoro::waitFor(output.init());
        output.write({}, {u"before midnight"_s});
        // One second takes 23:59:59 to 00:00:00 on 19 June. The next write comes without another
        // init(), so the output has to notice the new day itself.
        m_clock.advance(1000);
        output.write({}, {u"after midnight"_s});
        QCoro::waitFor(output.getDirectoryForLogRecord());
        QCOMPARE(FileOutput::getCurrentDay(), u"20240619"_s);
        QCOMPARE(readAll(logsPath() + u"/20240618.log"_s), u"before midnight\n"_s);
        QCOMPARE(readAll(logsPath() + u"/20240619.log"_s), u"after midnight\n"_s);
        // The single line is the notice from init(); changing files at midnight prints nothing.
        QCOMPARE(m_console.size(), 1);
    }

    void printerLayout_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("levelName");
        QTest::newRow("info") << int(LogLevel::Info) << u"INFO"_s;
        QTest::newRow("warning") << int(LogLevel::Warning) << u"WARNING"_s;
        QTest::newRow("error") << int(LogLevel::Error) << u"ERROR"_s;
        QTest::newRow("fatal") << int(LogLevel::Fatal) << u"FATAL"_s;
        QTest::newRow("trace") << int(LogLevel::Trace) << u"TRACE"_s;
    }
    void printerLayout() {
        QFETCH(int, level);
        QFETCH(QString, levelName);
        const LogEvent event{LogLevel(level), u"第一行\nsecond line"_s, localTime(2024, 6, 18, 9, 5, 7)};
        const QStringList lines = LogPrinter().print(event);
        // Six lines for a message of two: top border, time with level, one line between, the two
        // message lines and the bottom border. Each further message line would move the bottom
        // border down.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.first().size(), LogPrinter::width);
        QCOMPARE(lines.last().size(), LogPrinter::width);
        QVERIFY(lines.first().startsWith(u"┌"_s) && lines.last().startsWith(u"└"_s));
        QCOMPARE(lines.at(1), u"│ 2024-06-18 09:05:07.000 ["_s + levelName + u"]"_s);
        QCOMPARE(lines.at(3), u"│ 第一行"_s);
        QCOMPARE(lines.at(4), u"│ second line"_s);

        // Debug events get no frame. They take one line, and the line break in the message turns
        // into a space, so "a\nb" prints as "a b".
        const LogEvent debug{LogLevel::Debug, u"a\nb"_s, localTime(2024, 6, 18, 9, 5, 7)};
        QCOMPARE(LogPrinter().print(debug), QStringList{u"2024-06-18 09:05:07.000 [DEBUG] a b"_s});
    }

    void releaseFilterKeepsTheFileEmpty() {
        m_clock.setNow(localTime(2024, 6, 20, 12));
        auto file = std::make_shared<FileOutput>();
        QCoro::waitFor(file->init());
        // With false the filter drops even an error. The file still exists, because init() creates
        // it before anything is logged.
        Logger logger(LogFilter(false), {file});
        logger.log(LogLevel::Error, u"never written"_s);
        QVERIFY(QFile::exists(logsPath() + u"/20240620.log"_s));
        QCOMPARE(readAll(logsPath() + u"/20240620.log"_s), QString());
        // The same output behind a filter built with true does receive the event, which shows that
        // the filter, not the file, held back the first one.
        Logger development(LogFilter(true), {file});
        development.log(LogLevel::Info, u"written"_s);
        QVERIFY(readAll(logsPath() + u"/20240620.log"_s).contains(u"│ written"_s));
    }

    void ownDailyFilesOfTheOldFolderMoveAlongOnce() {
        QVERIFY(QDir().mkpath(legacyLogsPath()));
        // Real printer output, so the recognition of own files is tested against the frame that is
        // actually written.
        const QByteArray framed =
            LogPrinter().print({LogLevel::Info, u"旧的记录"_s, localTime(2024, 1, 1)}).join(u'\n').toUtf8();
        const QByteArray debug = "2024-01-02 08:00:00.000 [DEBUG] old line\n";
        const QByteArray foreign = "2024-01-03 INFO another program's log\n";
        QVERIFY(writeFile(legacyLogsPath() + u"/20240101.log"_s, framed));
        QVERIFY(writeFile(legacyLogsPath() + u"/20240102.log"_s, debug));
        QVERIFY(writeFile(legacyLogsPath() + u"/20240103.log"_s, foreign));
        // An empty file offers no content to recognise, so it stays in the old folder despite its
        // daily name.
        QVERIFY(writeFile(legacyLogsPath() + u"/20240104.log"_s, {}));
        // Own content under a name without a date stays as well: a file moves only if both name
        // and content fit.
        QVERIFY(writeFile(legacyLogsPath() + u"/notes.log"_s, framed));

        // The new folder does not exist yet, so this call creates it and moves the matching files.
        QCOMPARE(LogDirectory::createDirectorySync(), logsPath());
        QCOMPARE(readAll(logsPath() + u"/20240101.log"_s).toUtf8(), framed);
        QCOMPARE(readAll(logsPath() + u"/20240102.log"_s).toUtf8(), debug);
        QCOMPARE(modeOf(logsPath() + u"/20240101.log"_s), 0600);
        QCOMPARE(modeOf(logsPath()), 0700);
        // What may be another program's stays where it is, and the purge never looks there.
        QCOMPARE(QDir(legacyLogsPath()).entryList(QDir::Files),
                 (QStringList{u"20240103.log"_s, u"20240104.log"_s, u"notes.log"_s}));
        // The moved file of 1 January 2024 is now 366 days old and falls to the purge, while files
        // equally old in the former folder remain.
        m_clock.setNow(localTime(2025, 1, 1));
        QCoro::waitFor(LogDirectory::deleteLogsOfBefore90Day());
        QVERIFY(!QFile::exists(logsPath() + u"/20240101.log"_s));
        QVERIFY(QFile::exists(legacyLogsPath() + u"/20240103.log"_s));
        QVERIFY(QFile::exists(legacyLogsPath() + u"/20240104.log"_s));
        // Moving happens when the folder is made; an existing folder is not searched again.
        QVERIFY(writeFile(legacyLogsPath() + u"/20240105.log"_s, debug));
        LogDirectory::createDirectorySync();
        QVERIFY(QFile::exists(legacyLogsPath() + u"/20240105.log"_s));
        QDir(legacyLogsPath()).removeRecursively();
    }

    void logFilesAreOwnerOnly() {
        m_clock.setNow(localTime(2024, 6, 22, 9));
        FileOutput output;
        QCoro::waitFor(output.init());
        output.write({}, {u"private"_s});
        QCOMPARE(modeOf(logsPath() + u"/20240622.log"_s), 0600);
    }

    void managerPurgesThenWritesTodaysFile() {
        QVERIFY(QDir().mkpath(logsPath()));
        touch(logsPath() + u"/20200101.log"_s);
        m_clock.setNow(localTime(2024, 6, 21, 8));
        // The manager is a shared instance that gets no explicit setup here. The checks follow the
        // calls directly, so purge and writing must be done by the time these return.
        LoggerManager::instance().info(u"启动"_s);
        LoggerManager::instance().warning(u"注意"_s);
        LoggerManager::instance().error(u"出错: 网络"_s);
        QVERIFY(!QFile::exists(logsPath() + u"/20200101.log"_s));
        const QString today = readAll(logsPath() + u"/20240621.log"_s);
        QVERIFY(QFile::exists(logsPath() + u"/20240621.log"_s));
        // Outside a development build the filter drops all three messages. The purge and the
        // creation of today's file happen all the same, so only the contents differ.
        if (!LogFilter::developmentBuild()) {
            QCOMPARE(today, QString());
            return;
        }
        QVERIFY(today.contains(u"[INFO]"_s) && today.contains(u"│ 启动"_s));
        QVERIFY(today.contains(u"[WARNING]"_s) && today.contains(u"│ 注意"_s));
        QVERIFY(today.contains(u"[ERROR]"_s) && today.contains(u"│ 出错: 网络"_s));
        // Lines must appear in the order of the calls, with nothing overtaking the first message.
        QVERIFY(today.indexOf(u"启动"_s) < today.indexOf(u"注意"_s));
    }
};

TW_TEST_GUILESS_MAIN(LoggerTest)
#include "tst_logger.moc"
