/*
 * Checks the date, size, count and keyword helpers against literal expected results. A slot whose
 * name ends in _data fills a table, and QtTest then runs the slot of the same name once per row,
 * where QFETCH reads the columns by name before the helper is called. The date cases rely on the
 * time zone set in initTestCase, which QtTest runs before the first table is built.
 */
#include "services/format/formatCount.h"
#include "services/format/formatDate.h"
#include "services/format/formatNum.h"
#include "services/secure/sqlSecureServe.h"

#include "testEnvironment.h"

#include <QTest>

#include <ctime>
#include <optional>

using namespace Qt::Literals::StringLiterals;

// Every date case runs at UTC+8 so the expected local texts are fixed.
class FormatTest : public QObject {
    Q_OBJECT

private slots:
    // Setting TZ alone is not enough, because the C library may already have read the old zone;
    // tzset makes it read the variable again. Without this the expected texts would shift on a
    // machine in another zone.
    void initTestCase() {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void int2DateTime_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("epoch is 08:00 local") << qint64(0) << u"1970-01-01 08:00"_s;
        QTest::newRow("zero padded") << qint64(1704070800) << u"2024-01-01 09:00"_s;
        QTest::newRow("24 hour clock") << qint64(1704117599) << u"2024-01-01 21:59"_s;
        QTest::newRow("seconds are cut, not rounded") << qint64(1704070859) << u"2024-01-01 09:00"_s;
        // 1704038400 is 2023-12-31 16:00 UTC. Adding 28800 seconds for UTC+8 gives midnight of the
        // next day, so a conversion that stayed in UTC would show the wrong year as well.
        QTest::newRow("local date differs from UTC date") << qint64(1704038400) << u"2024-01-01 00:00"_s;
        QTest::newRow("before the epoch") << qint64(-3600) << u"1970-01-01 07:00"_s;
    }
    void int2DateTime() {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(FormatDate::int2DateTime(seconds), expected);
    }

    void dateTime2Int_data() {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("whole second") << qint64(1704070800000) << qint64(1704070800);
        QTest::newRow("milliseconds dropped") << qint64(1704070800999) << qint64(1704070800);
        QTest::newRow("epoch") << qint64(0) << qint64(0);
        // Dividing -1500 by 1000 toward zero gives -1, where flooring would give -2. By the same
        // rule -999 becomes 0 in the next row, the same result as for the epoch itself.
        QTest::newRow("before epoch truncates toward zero") << qint64(-1500) << qint64(-1);
        QTest::newRow("just before epoch") << qint64(-999) << qint64(0);
    }
    void dateTime2Int() {
        QFETCH(qint64, msecs);
        QFETCH(qint64, expected);
        QCOMPARE(FormatDate::dateTime2Int(QDateTime::fromMSecsSinceEpoch(msecs)), expected);
        // The same instant is passed first as local time and then as UTC. Both must give the same
        // seconds, so the result may depend on the instant but not on the time spec.
        QCOMPARE(FormatDate::dateTime2Int(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)), expected);
    }

    void int2DateTimeRoundTripsThroughDateTime2Int() {
        const qint64 seconds = 1718000000;
        const QDateTime local =
            QDateTime::fromString(FormatDate::int2DateTime(seconds), u"yyyy-MM-dd HH:mm"_s);
        // The text carries no seconds, so parsing it back lands on the start of the minute.
        // 1718000000 % 60 is 20, which makes the expected value 1717999980.
        QCOMPARE(FormatDate::dateTime2Int(local), seconds - seconds % 60);
    }

    void dateTime2Str_data() {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << QDateTime(QDate(2024, 3, 5), QTime(7, 4, 59)) << u"2024年03月05日 07:04"_s;
        QTest::newRow("afternoon") << QDateTime(QDate(2023, 12, 31), QTime(23, 59))
                                   << u"2023年12月31日 23:59"_s;
    }
    void dateTime2Str() {
        QFETCH(QDateTime, dateTime);
        QFETCH(QString, expected);
        QCOMPARE(FormatDate::dateTime2Str(dateTime), expected);
    }

    void detailTime2Int_data() {
        // A missing part is an empty optional and differs from 0. Hour 0 with minute 0 is a real
        // midnight and gives 1704038400, while one empty part turns the whole result into 0.
        QTest::addColumn<std::optional<int>>("hour");
        QTest::addColumn<std::optional<int>>("minute");
        QTest::addColumn<qint64>("expected");
        // 2024-01-01 00:00 at UTC+8 is 1704038400.
        QTest::newRow("09:30") << std::optional<int>(9) << std::optional<int>(30)
                               << qint64(1704038400 + 34200);
        QTest::newRow("midnight") << std::optional<int>(0) << std::optional<int>(0) << qint64(1704038400);
        QTest::newRow("23:59") << std::optional<int>(23) << std::optional<int>(59)
                               << qint64(1704038400 + 86340);
        QTest::newRow("hour missing") << std::optional<int>() << std::optional<int>(30) << qint64(0);
        QTest::newRow("minute missing") << std::optional<int>(9) << std::optional<int>() << qint64(0);
        QTest::newRow("both missing") << std::optional<int>() << std::optional<int>() << qint64(0);
        // Hour 24 is not refused: 24 * 3600 = 86400 seconds are added to the start of the day,
        // which is the next midnight.
        QTest::newRow("24:00 carries to 2 January")
            << std::optional<int>(24) << std::optional<int>(0) << qint64(1704038400 + 86400);
    }
    void detailTime2Int() {
        QFETCH(std::optional<int>, hour);
        QFETCH(std::optional<int>, minute);
        QFETCH(qint64, expected);
        QCOMPARE(FormatDate::detailTime2Int(hour, minute), expected);
    }

    // Each unit is 1024 times the one before. Below 1024 the number is shown whole, from there on
    // with two decimals: 1536 / 1024 gives 1.50 MB.
    void formatFileSize_data() {
        QTest::addColumn<qint64>("kilobytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << qint64(0) << u"0 KB"_s;
        QTest::newRow("1023") << qint64(1023) << u"1023 KB"_s;
        QTest::newRow("1024") << qint64(1024) << u"1.00 MB"_s;
        QTest::newRow("1029 rounds down") << qint64(1029) << u"1.00 MB"_s;
        QTest::newRow("1536") << qint64(1536) << u"1.50 MB"_s;
        // 1152 KB is exactly 1.125 MB: a tie rounds away from zero.
        QTest::newRow("exact tie") << qint64(1152) << u"1.13 MB"_s;
        // The unit is chosen before rounding. 1048575 is one short of a GB, so it stays in MB, and
        // 1023.999 then rounds up to 1024.00.
        QTest::newRow("1048575") << qint64(1048575) << u"1024.00 MB"_s;
        QTest::newRow("1048576") << qint64(1048576) << u"1.00 GB"_s;
        QTest::newRow("5.5 GB") << qint64(5767168) << u"5.50 GB"_s;
    }
    void formatFileSize() {
        QFETCH(qint64, kilobytes);
        QFETCH(QString, expected);
        QCOMPARE(FormatNum::formatFileSize(kilobytes), expected);
    }

    // Up to and including 10000 the count is printed as it is. Above that it is divided by 10000
    // and shown with one decimal, so 10001 becomes 1.0001 and prints as 1.0w.
    void simpleCount_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << qint64(0) << u"0"_s;
        QTest::newRow("999") << qint64(999) << u"999"_s;
        QTest::newRow("10000") << qint64(10000) << u"10000"_s;
        QTest::newRow("10001") << qint64(10001) << u"1.0w"_s;
        // 15500 / 10000 is 1.55, and the nearest double lies slightly above that, so rounding to
        // one decimal goes up to 1.6.
        QTest::newRow("15500 stored above the tie") << qint64(15500) << u"1.6w"_s;
        QTest::newRow("14999") << qint64(14999) << u"1.5w"_s;
        QTest::newRow("1234567") << qint64(1234567) << u"123.5w"_s;
    }
    void simpleCount() {
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        QCOMPARE(FormatCount::simpleCount(count), expected);
    }

    void preprocessKeywords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Removing the quotes and the equals sign leaves two spaces between ab and c. White space
        // therefore has to be collapsed after the removal, or the double space would stay.
        QTest::newRow("quotes and equals") << u"a'b = \"c\" d"_s << u"ab c d"_s;
        QTest::newRow("injection attempt") << u"x' OR '1'='1"_s << u"x OR 11"_s;
        QTest::newRow("trimmed") << u"  婚纱照 "_s << u"婚纱照"_s;
        QTest::newRow("tabs and newlines collapse") << u"a\t\t b\n\nc"_s << u"a b c"_s;
        // Two spaces are left after the removal, and trimming takes them too. QCOMPARE treats a
        // null and an empty QString as equal, so either is accepted here.
        QTest::newRow("only removable characters") << u"'=\"  '"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("150 characters keep 100") << QString(150, u'k') << QString(100, u'k');
        // Cutting first would keep 60 quotes and 40 z, and cleaning would then leave 40 characters
        // instead of 100.
        QTest::newRow("limit applies after cleaning")
            << (QString(60, u'\'') + QString(120, u'z')) << QString(100, u'z');
        QTest::newRow("exactly 100") << QString(100, u'中') << QString(100, u'中');
        // An emoji straddling the limit is dropped whole instead of being cut in half.
        QTest::newRow("surrogate pair at the limit") << (QString(99, u'a') + u"😀tail"_s) << QString(99, u'a');
    }
    void preprocessKeywords() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(SqlSecureServe::preprocessKeywords(text), expected);
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it, as done below.
TW_TEST_GUILESS_MAIN(FormatTest)
#include "tst_format.moc"
