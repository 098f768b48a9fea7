/*
 * Checks how a cloud disk authorisation status fetched from the backend reaches its two copies,
 * one in GlobalData and one in storage. init() puts the same old record into both and starts a
 * fresh fake backend; a test then scripts a reply and runs checkExpireStatus(). A reply that
 * decodes replaces both copies, even if it says that the authorisation has expired, while a bad or
 * refused one leaves both as they were. Storage is opened once and shared, so the tests rely on
 * init() to restore the record.
 */
#include "fakeBackendTransport.h"
#include "testEnvironment.h"

#include "globalData.h"
#include "models/baiduDisk/checkBaiduDiskExpireStatus.h"
#include "services/backend/backendClient.h"
#include "services/baiduDisk/baiduDiskAuthService.h"
#include "services/constantData/constantBaiduDiskAuth.h"
#include "services/constantData/tokenService.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/storage.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString statusPath = u"/mobileapp/common/baidu_disk/get_check_expire_status"_s;

// Differs from earlier() in every field, so a partial update of either copy fails the comparison
// with the whole record.
QJsonObject status() {
    return {{u"expire_status"_s, true},
            {u"expire_time"_s, 1'900'000'000},
            {u"expire_msg"_s, u"授权已过期"_s},
            {u"access_token"_s, u"fresh-access"_s},
            {u"refresh_token"_s, u"fresh-refresh"_s}};
}
} // namespace

class TestBaiduDiskAuth : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void successIsKeptEvenWhenExpired();
    void failuresChangeNothing_data();
    void failuresChangeNothing();
    void storedRecordMustBeAnObject();

private:
    BaiduDiskAuthData earlier() const;

    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    FakeBackendTransport *m_fake = nullptr;
};

// The record both copies hold before each test, built anew on each call so that no test can alter
// it for the next.
BaiduDiskAuthData TestBaiduDiskAuth::earlier() const {
    return BaiduDiskAuthData{u"old-access"_s, u"old-refresh"_s, 7, false, u"授权有效"_s};
}

void TestBaiduDiskAuth::initTestCase() {
    QVERIFY2(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))),
             qPrintable(Storage::instance().errorString()));
}

void TestBaiduDiskAuth::init() {
    DeploymentSettings::reset();
    m_backend = std::make_unique<FakeBackend>();
    m_fake = &m_backend->transport();
    QCoro::waitFor(TokenService::setData(u"session"_s));
    // The stored copy is written again each time because storedRecordMustBeAnObject overwrites and
    // removes it.
    QVERIFY(QCoro::waitFor(ConstantBaiduDiskAuth::setData(earlier())));
    GlobalData::instance().baiduDiskAuthData = earlier();
}

void TestBaiduDiskAuth::cleanup() {
    m_backend.reset();
}

void TestBaiduDiskAuth::successIsKeptEvenWhenExpired() {
    m_fake->replyEnvelope(statusPath, 0, status(), u"ok"_s, u"renewed-session"_s);
    BaiduDiskAuthService service(m_backend->client());
    const std::optional<CheckBaiduDiskExpireStatus> checked = QCoro::waitFor(service.checkExpireStatus());
    QVERIFY(checked);
    QCOMPARE(checked->accessToken, u"fresh-access"_s);
    // expire_status true is a valid answer about an expired authorisation, not a failed check, so
    // the record is still returned and kept.
    QVERIFY(checked->expireStatus);
    QCOMPARE(GlobalData::instance().baiduDiskAuthData, *checked);
    QCOMPARE(*QCoro::waitFor(ConstantBaiduDiskAuth::getData()), *checked);
    QCOMPARE(QCoro::waitFor(TokenService::getData()), u"renewed-session"_s);
    QVERIFY(m_fake->requests().last().url.query().contains(u"user_id="_s));
}

// Each body breaks one thing in an otherwise good reply: a missing field, a wrong type, a refusal,
// or an envelope whose "exdata" is not null.
void TestBaiduDiskAuth::failuresChangeNothing_data() {
    QTest::addColumn<QByteArray>("body");
    QJsonObject missing = status();
    missing.remove(u"expire_status"_s);
    QJsonObject mistyped = status();
    mistyped.insert(u"expire_time"_s, u"soon"_s);
    QTest::newRow("expire_status missing") << FakeBackendTransport::envelope(0, missing);
    QTest::newRow("expire_time mistyped") << FakeBackendTransport::envelope(0, mistyped);
    QTest::newRow("refused") << FakeBackendTransport::envelope(40300, status(), u"无权"_s);
    QJsonObject withExdata = QJsonDocument::fromJson(FakeBackendTransport::envelope(0, status())).object();
    withExdata.insert(u"exdata"_s, 1);
    QTest::newRow("exdata not null") << QJsonDocument(withExdata).toJson();
}

// The replies have HTTP status 200, so the rejection has to come from reading the body.
void TestBaiduDiskAuth::failuresChangeNothing() {
    QFETCH(QByteArray, body);
    m_fake->reply(statusPath, 200, body);
    BaiduDiskAuthService service(m_backend->client());
    QVERIFY(!QCoro::waitFor(service.checkExpireStatus()));
    QCOMPARE(GlobalData::instance().baiduDiskAuthData, earlier());
    QCOMPARE(*QCoro::waitFor(ConstantBaiduDiskAuth::getData()), earlier());
}

// A stored value of another type reads as no record, just like an absent one, so callers have a
// single empty case to handle.
void TestBaiduDiskAuth::storedRecordMustBeAnObject() {
    QVERIFY(QCoro::waitFor(
        Storage::instance().setData(ConstantBaiduDiskAuth::storageKey, QJsonValue(u"text"_s))));
    QVERIFY(!QCoro::waitFor(ConstantBaiduDiskAuth::getData()));
    QVERIFY(QCoro::waitFor(Storage::instance().remove(ConstantBaiduDiskAuth::storageKey)));
    QVERIFY(!QCoro::waitFor(ConstantBaiduDiskAuth::getData()));
}

TW_TEST_GUILESS_MAIN(TestBaiduDiskAuth)
#include "tst_baiduDiskAuth.moc"
