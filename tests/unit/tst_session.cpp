/*
 * Checks how the session token, its expiry, the user id, the phone number and the cached profile
 * are kept in memory and in storage. Tests save through the services and look at the raw entries,
 * or plant raw entries and look at what the services make of them. They share one database, opened
 * once in initTestCase(), and a manual clock that decides when a token expires. init() resets the
 * clock, the token and the user id before each case; the phone number and the profile are not
 * reset.
 */
#include "services/constantData/constantMyUserInfoManager.h"
#include "services/constantData/constantPhoneService.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/storage/storage.h"
#include "utils/clock.h"

#include "storageTestSupport.h"
#include "testEnvironment.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {
// The raw entries behind TokenService. Tests use them to see what was really stored and to plant
// values directly.
const QString tokenKey = u"MyToken"_s;
const QString expiryKey = u"TokenExpiry"_s;

// A data cell has to match its column's type exactly, so plain strings are wrapped here before
// they go into a std::optional<QString> column.
std::optional<QString> some(const QString &text) {
    return text;
}

// Reads past the services, so that a value held in memory cannot hide what is in the database.
// std::nullopt means that there is no such entry.
std::optional<QJsonValue> stored(const QString &key) {
    return Storage::instance().getData(key);
}
// Writes past the services, so tests can plant wrong types and half sessions. The memory copies
// stay as they were.
bool store(const QString &key, const QJsonValue &value) {
    return QCoro::waitFor(Storage::instance().setData(key, value));
}
} // namespace

// The services keep their values outside this object, so a test leaves its session behind for the
// next one until init() clears it.
class SessionTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;
    // Every test starts at 2024-05-01 12:00:00 UTC; every time rule below reads this clock.
    static constexpr qint64 startMs = 1'714'564'800'000;
    ManualClock m_clock{startMs};

    QDateTime now() const { return m_clock.now(); }
    // Data rows are built before init() resets the clock, so they use the start time.
    static QDateTime start() { return QDateTime::fromMSecsSinceEpoch(startMs); }

private slots:
    // The clock is installed before the store is opened and stays for the whole run; init() merely
    // sets it back.
    void initTestCase() {
        QCoreApplication::setOrganizationName(u"Tarnwick"_s);
        QCoreApplication::setApplicationName(u"quorvane"_s);
        Clock::install(&m_clock);
        m_path = m_dir.filePath(u"session.sqlite"_s);
        QVERIFY2(QCoro::waitFor(Storage::instance().init(m_path)),
                 qPrintable(Storage::instance().errorString()));
    }
    // Runs before each data row as well. Without the reset, a test that moves the clock by weeks
    // would make the expiry times in later rows look long past.
    void init() {
        m_clock.setNow(start());
        QCoro::waitFor(TokenService::clearData());
        QCoro::waitFor(ConstantUserId::clearData());
    }
    // A keyring entry lives outside the temporary folder, so removing the folder would leave it
    // behind.
    void cleanupTestCase() {
        Storage::instance().close();
        Clock::install(nullptr);
        StorageTestSupport::forgetKeyringEntry(m_path);
    }

    void expiryValidity_data() {
        QTest::addColumn<std::optional<QString>>("expiryText");
        QTest::addColumn<bool>("valid");
        const QDateTime local = start().toLocalTime();
        const QDateTime utc = start().toUTC();
        // The same instant as local and utc, written eight hours ahead of UTC: 20:00:00 on 1 May.
        const QDateTime beijing = start().toTimeZone(QTimeZone(8 * 3600));
        const QString plain = u"yyyy-MM-ddTHH:mm:ss"_s;
        QTest::newRow("absent") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>(u""_s) << false;
        QTest::newRow("not a date") << std::optional<QString>(u"next tuesday"_s) << false;
        // The invalid dates lie in 2099, so they can fail only because they do not parse, not
        // because they are past.
        QTest::newRow("month 13") << std::optional<QString>(u"2099-13-01T00:00:00"_s) << false;
        QTest::newRow("30 February") << std::optional<QString>(u"2099-02-30T00:00:00"_s) << false;
        QTest::newRow("hour 25") << std::optional<QString>(u"2099-01-01T25:00:00"_s) << false;
        QTest::newRow("trailing junk") << std::optional<QString>(u"2099-01-01T00:00:00 later"_s) << false;
        QTest::newRow("local, 1 s ago") << some(local.addSecs(-1).toString(plain)) << false;
        // An expiry equal to the current time already counts as expired; it has to lie strictly
        // ahead.
        QTest::newRow("local, now") << some(local.toString(plain)) << false;
        QTest::newRow("local, 1 s ahead") << some(local.addSecs(1).toString(plain)) << true;
        // Three digits of milliseconds plus "000" give a fraction such as .001000. Dropping the
        // fraction would turn this into "now" and make it invalid.
        QTest::newRow("local, 1 ms ahead, six fraction digits")
            << some(local.addMSecs(1).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"000"_s) << true;
        QTest::newRow("local, stored form")
            << some(TokenService::formatExpiry(local.addSecs(TokenService::lifetimeSeconds))) << true;
        QTest::newRow("space instead of T")
            << some(local.addSecs(1).toString(u"yyyy-MM-dd HH:mm:ss"_s)) << true;
        QTest::newRow("UTC, 1 s ago") << some(utc.addSecs(-1).toString(plain) + u"Z"_s) << false;
        QTest::newRow("UTC, 1 s ahead") << some(utc.addSecs(1).toString(plain) + u"Z"_s) << true;
        // The text reads 19:59:59+08:00, one second before 12:00:00 UTC. If the offset were
        // ignored on a machine set to UTC, it would look almost eight hours ahead and pass.
        QTest::newRow("+08:00, 1 s ago") << some(beijing.addSecs(-1).toString(plain) + u"+08:00"_s) << false;
        QTest::newRow("+0800, 1 s ahead") << some(beijing.addSecs(1).toString(plain) + u"+0800"_s) << true;
        // A bare date means midnight at its start, so tomorrow is still ahead while today has
        // already begun.
        QTest::newRow("date only, tomorrow") << some(local.date().addDays(1).toString(Qt::ISODate)) << true;
        QTest::newRow("date only, today") << some(local.date().toString(Qt::ISODate)) << false;
    }
    void expiryValidity() {
        QFETCH(std::optional<QString>, expiryText);
        QFETCH(bool, valid);
        QCOMPARE(TokenService::isValid(expiryText), valid);
    }

    void savedTokenLastsFourteenDaysFromTheLastSave() {
        QCoro::waitFor(TokenService::setData(u"token-1"_s));
        QCOMPARE(TokenService::currentToken(), std::optional<QString>(u"token-1"_s));
        QCOMPARE(stored(tokenKey), std::optional<QJsonValue>(u"token-1"_s));
        const QString expiry = stored(expiryKey)->toString();
        // The stored form is local time with six fraction digits and no offset.
        static const QRegularExpression form(uR"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}$)"_s);
        QVERIFY2(form.match(expiry).hasMatch(), qPrintable(expiry));
        // 1,209,600 seconds are 14 days of 86,400 seconds.
        QCOMPARE(TokenService::parseIsoDateTime(expiry), now().addSecs(1'209'600));

        // A renewal ten days later moves the expiry to 14 days after the renewal.
        m_clock.advance(10LL * 86'400'000);
        QCoro::waitFor(TokenService::setData(u"token-2"_s));
        const QDateTime renewedExpiry = now().addSecs(1'209'600);
        // One second before the renewed expiry, 24 days after the first save. Counted from token-1
        // the session would have ended ten days ago.
        m_clock.advance(14LL * 86'400'000 - 1000);
        QCOMPARE(QCoro::waitFor(TokenService::getData()), u"token-2"_s);
        QVERIFY(QCoro::waitFor(TokenService::isUserLoggedIn()));
        // Reading the token does not extend the session: the stored expiry is still that of the
        // renewal.
        QCOMPARE(TokenService::parseIsoDateTime(stored(expiryKey)->toString()), renewedExpiry);

        // At the expiry itself the session is over and both entries are gone.
        m_clock.advance(1000);
        // This read is what ends the session. It finds the token expired and removes both entries,
        // which the checks below rely on.
        QCOMPARE(QCoro::waitFor(TokenService::getData()), QString());
        QCOMPARE(TokenService::currentToken(), std::nullopt);
        QCOMPARE(stored(tokenKey), std::nullopt);
        QCOMPARE(stored(expiryKey), std::nullopt);
    }

    void unusableStoredSessionIsCleared_data() {
        QTest::addColumn<std::optional<QJsonValue>>("token");
        QTest::addColumn<std::optional<QJsonValue>>("expiry");
        const QJsonValue token(u"stored-token"_s);
        const QString local = u"yyyy-MM-ddTHH:mm:ss.zzz"_s;
        QTest::newRow("expired one second ago")
            << std::optional(token)
            << std::optional(QJsonValue(start().addSecs(-1).toString(local) + u"000"_s));
        QTest::newRow("expiry not a date") << std::optional(token) << std::optional(QJsonValue(u"soon"_s));
        // The number is an hour ahead when read as seconds, so it is refused for its type and not
        // for its value.
        QTest::newRow("expiry a number")
            << std::optional(token) << std::optional(QJsonValue(double(start().toSecsSinceEpoch() + 3600)));
        QTest::newRow("expiry missing") << std::optional(token) << std::optional<QJsonValue>();
        // Here the expiry is fine on its own, but half a session is none, and the remaining half
        // has to be removed too.
        QTest::newRow("token missing")
            << std::optional<QJsonValue>()
            << std::optional(QJsonValue(TokenService::formatExpiry(start().addDays(1))));
        QTest::newRow("token not a text")
            << std::optional(QJsonValue(12345))
            << std::optional(QJsonValue(TokenService::formatExpiry(start().addDays(1))));
    }
    void unusableStoredSessionIsCleared() {
        QFETCH(std::optional<QJsonValue>, token);
        QFETCH(std::optional<QJsonValue>, expiry);
        // An absent value needs no removal, because init() has already cleared both entries.
        if (token)
            QVERIFY(store(tokenKey, *token));
        if (expiry)
            QVERIFY(store(expiryKey, *expiry));
        QCOMPARE(QCoro::waitFor(TokenService::getData()), QString());
        QCOMPARE(TokenService::currentToken(), std::nullopt);
        QCOMPARE(stored(tokenKey), std::nullopt);
        QCOMPARE(stored(expiryKey), std::nullopt);
        QVERIFY(!QCoro::waitFor(TokenService::isUserLoggedIn()));
    }

    void emptyTokenChangesOnlyMemory_data() {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::newRow("empty text") << std::optional<QString>(u""_s);
        QTest::newRow("absent") << std::optional<QString>();
    }
    void emptyTokenChangesOnlyMemory() {
        QFETCH(std::optional<QString>, token);
        QCoro::waitFor(TokenService::setData(u"kept-token"_s));
        const std::optional<QJsonValue> expiry = stored(expiryKey);
        // With the clock moved, an expiry written again would be 5 seconds later and the
        // comparison below would notice it.
        m_clock.advance(5000);
        QCoro::waitFor(TokenService::setData(token));
        QCOMPARE(TokenService::currentToken(), token);
        QCOMPARE(stored(tokenKey), std::optional<QJsonValue>(u"kept-token"_s));
        QCOMPARE(stored(expiryKey), expiry);
        // getData() reads the stored token and puts it back in memory, replacing the empty or
        // absent one set above.
        QCOMPARE(QCoro::waitFor(TokenService::getData()), u"kept-token"_s);
        QCOMPARE(TokenService::currentToken(), std::optional<QString>(u"kept-token"_s));
    }

    void clearEndsTheSession() {
        QCoro::waitFor(TokenService::setData(u"token"_s));
        QVERIFY(QCoro::waitFor(TokenService::isUserLoggedIn()));
        QCoro::waitFor(TokenService::clearData());
        QCOMPARE(TokenService::currentToken(), std::nullopt);
        QCOMPARE(stored(tokenKey), std::nullopt);
        QCOMPARE(stored(expiryKey), std::nullopt);
        QVERIFY(!QCoro::waitFor(TokenService::isUserLoggedIn()));
    }

    void storedEmptyTokenIsNoSession() {
        QVERIFY(store(tokenKey, u""_s));
        QVERIFY(store(expiryKey, TokenService::formatExpiry(now().addDays(1))));
        QVERIFY(!QCoro::waitFor(TokenService::isUserLoggedIn()));
        // The empty text did reach memory, so having a current token is not the same as being
        // logged in.
        QCOMPARE(TokenService::currentToken(), std::optional<QString>(u""_s));
    }

    void userIdReading_data() {
        QTest::addColumn<std::optional<QJsonValue>>("storedValue");
        QTest::addColumn<std::optional<qint64>>("result");
        // Nothing stored is a successful read of 0, while std::nullopt stands for a value that is
        // not a whole number.
        QTest::newRow("nothing stored") << std::optional<QJsonValue>() << std::optional<qint64>(0);
        QTest::newRow("integer") << std::optional(QJsonValue(10086)) << std::optional<qint64>(10086);
        // Too large for 32 bits, so a cut to int on the way would show.
        QTest::newRow("large integer") << std::optional(QJsonValue(qint64(4'000'000'000'123)))
                                       << std::optional<qint64>(4'000'000'000'123);
        QTest::newRow("digits as text") << std::optional(QJsonValue(u"10086"_s)) << std::optional<qint64>();
        QTest::newRow("fraction") << std::optional(QJsonValue(10.5)) << std::optional<qint64>();
        QTest::newRow("boolean") << std::optional(QJsonValue(true)) << std::optional<qint64>();
        QTest::newRow("map") << std::optional(QJsonValue(QJsonObject{{u"id"_s, 1}}))
                             << std::optional<qint64>();
    }
    void userIdReading() {
        QFETCH(std::optional<QJsonValue>, storedValue);
        QFETCH(std::optional<qint64>, result);
        // Sets memory and storage to 777. The lines below then change storage alone, so the last
        // check can tell whether the read replaced the value in memory.
        QCoro::waitFor(ConstantUserId::setData(777));
        if (storedValue)
            QVERIFY(store(u"MyUserId"_s, *storedValue));
        else
            QVERIFY(QCoro::waitFor(Storage::instance().remove(u"MyUserId"_s)));
        QCOMPARE(QCoro::waitFor(ConstantUserId::getData()), result);
        // A failed read leaves the id in memory alone; a good one replaces it.
        QCOMPARE(ConstantUserId::currentUserId(), result.value_or(777));
    }

    void userIdSaveAndClear() {
        QCoro::waitFor(ConstantUserId::setData(42));
        QCOMPARE(ConstantUserId::currentUserId(), 42);
        QCOMPARE(stored(u"MyUserId"_s), std::optional<QJsonValue>(42));
        // Reopening the database makes sure that the id was written to the file.
        Storage::instance().close();
        QVERIFY(QCoro::waitFor(Storage::instance().init(m_path)));
        QCOMPARE(QCoro::waitFor(ConstantUserId::getData()), std::optional<qint64>(42));
        QCoro::waitFor(ConstantUserId::clearData());
        QCOMPARE(ConstantUserId::currentUserId(), 0);
        QCOMPARE(stored(u"MyUserId"_s), std::nullopt);
        QCOMPARE(QCoro::waitFor(ConstantUserId::getData()), std::optional<qint64>(0));
    }

    void phoneAndCachedProfile() {
        // init() does not clear the phone number, so this holds because no other test here stores
        // one.
        QCOMPARE(QCoro::waitFor(ConstantPhoneService::getData()), std::nullopt);
        QCoro::waitFor(ConstantPhoneService::setData(u"13800138000"_s));
        QCOMPARE(QCoro::waitFor(ConstantPhoneService::getData()), std::optional<QString>(u"13800138000"_s));
        QCOMPARE(stored(u"MyConstantPhone"_s), std::optional<QJsonValue>(u"13800138000"_s));
        // The same digits stored as a number are refused, not converted to text.
        QVERIFY(store(u"MyConstantPhone"_s, 13800138000.0));
        QCOMPARE(QCoro::waitFor(ConstantPhoneService::getData()), std::nullopt);

        QVERIFY(store(u"MyUserInfo"_s, QJsonObject{{u"nickname"_s, u"摄影师"_s}}));
        QCoro::waitFor(ConstantMyUserInfoManager::removeData());
        QCOMPARE(stored(u"MyUserInfo"_s), std::nullopt);
    }
};

TW_TEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
