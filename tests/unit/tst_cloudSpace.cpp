/*
 * Checks that the user's cloud usage is fetched, decoded and kept, and that a failure yields no
 * value. Storage and the signed-in user are set up once for the class, while each test gets a new
 * fake backend on which it scripts replies before calling the service. The lower call fetches and
 * decodes; the manager's call also keeps its latest result, which the failure test uses to see
 * that an older value does not survive.
 */
#include "models/cloudSpace/cloudSpaceInfoModel.h"
#include "services/backend/backendClient.h"
#include "services/cloudSpace/creditManager.h"
#include "services/cloudSpace/getMyCloudUsage.h"
#include "services/constantData/constantUserId.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/storage.h"

#include "fakeBackendTransport.h"
#include "testEnvironment.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

const QString usagePath = u"/mobileapp/user/cloud_space/get_space_detail"_s;

// A complete reply that the tests alter one member at a time. It must hold exactly the keys the
// record writes, since it is also compared with the record's own JSON.
QJsonObject usage() {
    return {{u"contentFileSize"_s, 10},
            {u"orderFileSize"_s, 20},
            {u"spaceDetail"_s, QJsonArray{QJsonObject{{u"total_size"_s, 20},
                                                      {u"target_type"_s, 1},
                                                      {u"target_id"_s, 7},
                                                      {u"title"_s, u"IMG_0001.jpg"_s},
                                                      {u"updatetime"_s, 1'700'000'000}}}},
            {u"totalSpaceSize"_s, 30},
            {u"monthCloudExpense"_s, 1.25}};
}

} // namespace

class CloudSpaceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    // Points into the transport owned by m_backend, so it is valid from init until cleanup and
    // must be fetched again for each test.
    FakeBackendTransport *m_fake = nullptr;

private slots:
    void initTestCase() {
        QVERIFY(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))));
        ConstantUserId::setCurrentUserId(42);
    }

    void init() {
        DeploymentSettings::reset();
        m_backend = std::make_unique<FakeBackend>();
        m_fake = &m_backend->transport();
    }

    void cleanup() { m_backend.reset(); }

    void cleanupTestCase() { Storage::instance().close(); }

    void decodesUsageAndAsksForTheSignedInUser() {
        m_fake->replyEnvelope(usagePath, 0, usage(), u"成功"_s);
        const std::optional<CloudSpaceInfoData> info = QCoro::waitFor(CreditManager::getUserCloudSpace());
        QVERIFY(info);
        QCOMPARE(info->totalSpaceSize, 30);
        QCOMPARE(info->monthCloudExpense, 1.25);
        QCOMPARE(info->spaceDetail.size(), 1);
        QCOMPARE(info->spaceDetail.first().title, u"IMG_0001.jpg"_s);
        // Writing the record back has to give the same object, which shows that no key was lost or
        // renamed on the way, nested rows included.
        QCOMPARE(info->toJson(), usage());
        QVERIFY(CreditManager::lastCloudSpace());
        QCOMPARE(QUrlQuery(m_fake->requests().last().url).queryItemValue(u"user_id"_s), u"42"_s);
    }

    // Any failure gives null, also for the kept value of the frame.
    void failuresGiveNull_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QJsonValue>("wrongValue");
        // A null in the last column means that the named member is removed; any other value
        // replaces it. "refused" leaves the data whole and changes only the code, so the code
        // alone has to cause the failure.
        QTest::newRow("no monthCloudExpense") << 0 << u"monthCloudExpense"_s << QJsonValue();
        QTest::newRow("no spaceDetail") << 0 << u"spaceDetail"_s << QJsonValue();
        QTest::newRow("totalSpaceSize as text") << 0 << u"totalSpaceSize"_s << QJsonValue(u"30"_s);
        QTest::newRow("refused") << 1 << QString() << QJsonValue();
    }
    void failuresGiveNull() {
        QFETCH(int, code);
        QFETCH(QString, missing);
        QFETCH(QJsonValue, wrongValue);
        QJsonObject data = usage();
        if (!missing.isEmpty()) {
            if (wrongValue.isUndefined() || wrongValue.isNull())
                data.remove(missing);
            else
                data.insert(missing, wrongValue);
        }
        // Scripted replies are served in order.
        m_fake->replyEnvelope(usagePath, 0, usage());
        m_fake->replyEnvelope(usagePath, code, data, u"失败"_s);
        // The first reply is good and fills the kept value; without that, the last check would
        // pass on a value that had never been set. The two later calls both get the bad reply, as
        // the last scripted one repeats.
        QVERIFY(QCoro::waitFor(CreditManager::getUserCloudSpace()));
        QVERIFY(!QCoro::waitFor(GetMyCloudUsage::call()));
        QVERIFY(!QCoro::waitFor(CreditManager::getUserCloudSpace()));
        QVERIFY(!CreditManager::lastCloudSpace());
    }

    void transportFailureGivesNull() {
        m_fake->fail(usagePath, TransportFailure::Refused);
        QVERIFY(!QCoro::waitFor(GetMyCloudUsage::call()));
    }
};

TW_TEST_GUILESS_MAIN(CloudSpaceTest)
#include "tst_cloudSpace.moc"
