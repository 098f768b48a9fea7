/*
 * Runs the client's cloud disk uploads and downloads against a sandbox process that plays the
 * disk. The upload tests break a transfer with a fault, run it again, and compare the client's
 * result with the requests the sandbox recorded in between. What joins the two attempts is a
 * stored upload session, found by remote path, that knows which parts were acknowledged. The
 * sandbox, the token and the order's folders are made once in initTestCase. Faults and recorded
 * requests are cleared before each test, but remote files stay, so remote names differ from test
 * to test and from row to row.
 */
#include "tst_orders_client.h"

#include "provider/common/appEvents.h"
#include "provider/transfer/appTransferBackend.h"
#include "provider/transfer/transfersProvider.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/constantData/constantTransferList.h"
#include "services/constantData/constantUploadSessions.h"
#include "testEnvironment.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 mib = 1024 * 1024;
const QString testOrder = u"7002_续传买家"_s;
const QString partPath = u"/rest/2.0/pcs/superfile2"_s;

// Blocks the test function while an event loop runs, so network replies and timers are still
// handled during the wait.
template <typename T> T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(task);
}

// Bytes that differ from part to part, written in 1 MiB blocks so a large file costs little memory.
bool writePatterned(const QString &path, qint64 size, quint32 seed) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // May start uninitialised because the loop below fills all of it before anything is written.
    QByteArray block(mib, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += block.size()) {
        // Steps of four bytes fit exactly, since 1 MiB is a multiple of 4; the last memcpy ends at
        // the end of the block.
        for (qsizetype i = 0; i < block.size(); i += 4) {
            // The seed runs on from block to block, so blocks differ, while the same starting seed
            // gives the same file again. Unsigned overflow wraps and is part of the calculation.
            seed = seed * 1664525u + 1013904223u;
            std::memcpy(block.data() + i, &seed, 4);
        }
        // Cuts the last block to what is left. For 12,581,912 bytes, eleven full blocks are
        // followed by one of 1,047,576.
        const qint64 length = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), length) != length)
            return false;
    }
    return true;
}

QByteArray jpeg(QColor color) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

} // namespace

class TestTransfers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void retryCompletesFailedUpload();
    void resumedUploadSendsOnlyMissingParts_data();
    void resumedUploadSendsOnlyMissingParts();
    void interruptedLargeUploadResumesWhereItStopped();
    void downloadIsCheckedAgainstTheDiskDigest();

private:
    // The part numbers the sandbox received since the last clearRequests(), and whether a
    // precreate went out.
    QList<qint64> partsReceived();
    int precreates();
    // Makes the part request after `answered` answered parts fail.
    void dropPartAfter(BaiduDiskManager &manager, int answered);
    bool existsRemote(const QString &path);

    // Members are destroyed in reverse order: the manager goes before the clients it was built
    // with, and the sandbox process goes last.
    std::unique_ptr<SandboxProcess> m_sandbox;
    CloudDiskClients m_clients;
    std::unique_ptr<BaiduDiskManager> m_manager;
    QString m_token;
    QTemporaryDir m_dir;
};

void TestTransfers::initTestCase() {
    m_sandbox = std::make_unique<SandboxProcess>();
    QVERIFY(OrdersTestClient::connect(*m_sandbox));
    OrdersTestClient::signIn(*m_sandbox, OrdersTestClient::demoSeller);
    // The sandbox creates the disk account and answers with its access token, which the managers
    // in these tests use. The vipType of 0 matches the value init() sets on the clients.
    const auto account =
        m_sandbox->call("POST", u"/sandbox/netdisk/account"_s, QByteArray(R"({"userId":10001,"vipType":0})"));
    QCOMPARE(account.status, 200);
    m_token = account.body.value(u"accessToken"_s).toString();
    m_manager = std::make_unique<BaiduDiskManager>(m_clients, m_token);
    QVERIFY(wait(m_manager->checkOrderFolderIntegrity(testOrder)));
    // The stage folders are completed in the background; a fault set later must not meet them.
    for (const QString &variant : {BaiduDiskManager::originalVariant, BaiduDiskManager::compressedVariant})
        QTRY_VERIFY_WITH_TIMEOUT(
            existsRemote(BaiduDiskManager::appFolder + u"/"_s + testOrder + u"/"_s + variant + u"/已精修"_s),
            20'000);
}

// Faults set by path and faults of the disk are held apart in the sandbox, so both are cleared
// here. A one-time fault that a failed test never used up would otherwise hit the next one.
void TestTransfers::init() {
    m_sandbox->clearFaults();
    m_sandbox->call("DELETE", u"/sandbox/netdisk/faults"_s);
    m_sandbox->clearRequests();
    m_clients.setVipType(0);
}

// Sorted because parts travel in parallel and can arrive in a different order on each run. Repeats
// are kept, so a part sent twice makes the comparison fail.
QList<qint64> TestTransfers::partsReceived() {
    QList<qint64> parts;
    const QJsonArray requests = m_sandbox->requests(partPath);
    for (const QJsonValue &request : requests)
        parts.append(QUrlQuery(request[u"query"_s].toString()).queryItemValue(u"partseq"_s).toLongLong());
    std::sort(parts.begin(), parts.end());
    return parts;
}

// The path alone does not identify a precreate, so the method in the query decides what is
// counted.
int TestTransfers::precreates() {
    const QJsonArray requests = m_sandbox->requests(u"/rest/2.0/xpan/file"_s);
    return int(std::count_if(requests.begin(), requests.end(), [](const QJsonValue &request) {
        return request[u"query"_s].toString().contains(u"method=precreate"_s);
    }));
}

// The observer hears of each part when it starts and when it is answered, and counts the answers.
// With `answered` at 25, the 25th answer sets a fault that turns the next part request into a 500,
// once. Parts already under way can still succeed, so the number acknowledged may end above 25. A
// value of 0 would never match, as the count is already 1 at the first comparison.
void TestTransfers::dropPartAfter(BaiduDiskManager &manager, int answered) {
    // Held by a shared pointer because the observer goes on counting after this function has
    // returned.
    auto count = std::make_shared<int>(0);
    manager.uploadClient().setPartObserver([this, count, answered](qint64, bool started) {
        if (!started && ++*count == answered)
            m_sandbox->setFault(partPath, QJsonObject{{u"status"_s, 500}, {u"times"_s, 1}});
    });
}

bool TestTransfers::existsRemote(const QString &path) {
    // getFileList takes a folder relative to the app folder. The file name is cut off first, then
    // the app folder's prefix by its length, so `path` must begin with appFolder. For retry.jpg
    // this leaves "/7002_续传买家/原图/未处理原图".
    const QList<CloudDiskFile> listing =
        wait(m_manager->getFileList(path.section(u'/', 0, -2).mid(BaiduDiskManager::appFolder.size())));
    return std::any_of(listing.cbegin(), listing.cend(),
                       [&](const CloudDiskFile &entry) { return entry.path == path; });
}

// "恢复到队列" on an upload that failed transfers it again at once, and the list shows and
// stores it finished.
void TestTransfers::retryCompletesFailedUpload() {
    const QString local = m_dir.filePath(u"retry.jpg"_s);
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(jpeg(Qt::darkCyan));
    // Closed before its size is read into the record below, so that buffered bytes are on disk and
    // counted.
    file.close();

    AppEvents events;
    TransfersProvider provider(events, std::make_shared<AppTransferBackend>(m_clients));
    TransfersModel record;
    // The id joins order id, local path, upload flag and modify time. These are the same values
    // the fields below receive, and they have to be changed together.
    record.id = u"7002"_s + local + u"true1700000000000000"_s;
    record.isBaiduDisk = true;
    record.orderId = 7002;
    record.title = u"retry.jpg"_s;
    record.path = local;
    record.savePath = local;
    record.imgSize = QFileInfo(local).size();
    record.modifyTime = u"1700000000000000"_s;
    record.isUpload = true;
    record.assetId = local;
    record.baiduTask = BaiduTransferTask{m_token, testOrder, false, std::nullopt};

    // The disk refuses to put the picture and its copy together: the upload fails.
    m_sandbox->call("POST", u"/sandbox/netdisk/faults"_s,
                    QByteArray(R"({"method":"create","status":500,"times":2})"));
    // The fault is good for two requests, one for the picture and one for its copy, so it is used
    // up here and the retry meets a working disk.
    wait(provider.startUploadTask({record}));
    QCOMPARE(provider.transferList().size(), 1);
    QCOMPARE(provider.transferList().first().status, TransferStatus::failed);
    const QString remote = BaiduDiskManager::appFolder + u"/"_s + testOrder + u"/原图/未处理原图/retry.jpg"_s;
    QVERIFY(!existsRemote(remote));

    // From here on the record holds the retry's requests alone, which the two counts further down
    // rely on.
    m_sandbox->clearRequests();
    QSignalSpy changed(&provider, &TransfersProvider::changed);
    QVERIFY(provider.retryTask(record.id));
    // Shown at once as back in progress.
    QVERIFY(changed.size() > 0);
    // Compares by the order of the enum: running and whatever stands before it are accepted, as
    // the retry may or may not have begun its transfer.
    QVERIFY(provider.transferList().first().status <= TransferStatus::running);
    // retryTask returns before the transfer is over, so the status is polled while the event loop
    // carries the upload on.
    QTRY_COMPARE_WITH_TIMEOUT(provider.transferList().first().status, TransferStatus::finished, 30'000);
    QCOMPARE(provider.transferList().size(), 1);
    QVERIFY(existsRemote(remote));
    // The queue's uploads keep their sessions: the disk had every part of both files, so the
    // retry only asks it to put them together.
    QCOMPARE(partsReceived(), QList<qint64>{});
    QCOMPARE(precreates(), 0);
    // Flushed first, so that the stored list read next holds the final status.
    provider.flush();
    const std::optional<QJsonArray> stored = wait(ConstantTransferList::getData());
    QVERIFY(stored);
    QCOMPARE(TransfersModel::listFromJson(*stored).first().status, TransferStatus::finished);
}

// A part refused half-way: the next upload of the same bytes sends only what the disk did not
// acknowledge; a file changed since starts over.
void TestTransfers::resumedUploadSendsOnlyMissingParts_data() {
    QTest::addColumn<bool>("changedSince");
    QTest::newRow("same file") << false;
    QTest::newRow("file changed since") << true;
}

void TestTransfers::resumedUploadSendsOnlyMissingParts() {
    QFETCH(bool, changedSince);
    const QString local = m_dir.filePath(u"three-parts.bin"_s);
    // 12,581,912 bytes make three parts of 4 MiB, the last one 1000 bytes short, so a part that is
    // not full is covered too.
    QVERIFY(writePatterned(local, 3 * 4 * mib - 1000, 11));
    // A name for each row, because sessions are looked up by remote path and one row must not pick
    // up the session of the other.
    const QString remote =
        u"/apps/Tarnwick/"_s + testOrder + (changedSince ? u"/changed.bin"_s : u"/same.bin"_s);
    BaiduDiskManager manager(m_clients, m_token);
    manager.setUploadSessions(&ConstantUploadSessions::instance());

    // All three parts go out together; whichever reaches the disk first is refused.
    m_sandbox->setFault(partPath, QJsonObject{{u"status"_s, 500}, {u"times"_s, 1}});
    const auto interrupted = wait(manager.uploadFile(local, {}, remote));
    QVERIFY(!interrupted);
    const std::optional<netdisk::UploadSession> session = ConstantUploadSessions::instance().find(remote);
    QVERIFY(session);
    QCOMPARE(session->acknowledged.keys().size(), 2);
    // Which part was refused varies from run to run, so the missing one is worked out from the
    // session: with 0 and 2 acknowledged, [1] remains.
    QList<qint64> missing{0, 1, 2};
    for (const qint64 part : session->acknowledged.keys())
        missing.removeOne(part);

    // Same length, different seed: the size cannot give the change away.
    if (changedSince)
        QVERIFY(writePatterned(local, 3 * 4 * mib - 1000, 12));
    m_sandbox->clearRequests();
    const auto resumed = wait(manager.uploadFile(local, {}, remote));
    QVERIFY2(resumed, qPrintable(resumed.failure().toString()));
    // An unchanged file sends its one missing part and reuses the session without a precreate. A
    // changed file sends 0, 1 and 2 after a new precreate.
    QCOMPARE(partsReceived(), changedSince ? (QList<qint64>{0, 1, 2}) : missing);
    QCOMPARE(precreates(), changedSince ? 1 : 0);
    QFile file(local);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The digest of the whole local file shows that parts from two separate attempts were put
    // together into the right bytes.
    QCOMPARE(resumed.value().md5,
             QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()));
    // A finished upload must drop its session, or the next upload to this path would find parts of
    // a file already completed.
    QVERIFY(!ConstantUploadSessions::instance().find(remote));
}

// 200 MiB interrupted at about half continues with the missing parts only.
void TestTransfers::interruptedLargeUploadResumesWhereItStopped() {
    const QString local = m_dir.filePath(u"large.bin"_s);
    // 200 MiB in parts of 4 MiB gives the 50 parts that the bounds and the loop below count with.
    const qint64 size = 200 * mib;
    QVERIFY(writePatterned(local, size, 42));
    const QString remote = u"/apps/Tarnwick/"_s + testOrder + u"/large.bin"_s;
    BaiduDiskManager manager(m_clients, m_token);
    manager.setUploadSessions(&ConstantUploadSessions::instance());

    dropPartAfter(manager, 25);
    const auto interrupted = wait(manager.uploadFile(local, {}, remote));
    QVERIFY(!interrupted);
    const std::optional<netdisk::UploadSession> session = ConstantUploadSessions::instance().find(remote);
    QVERIFY(session);
    const QList<qint64> acknowledged = session->acknowledged.keys();
    // At least 25, because the fault is set at the 25th answer, and fewer than 50, because one
    // request was refused.
    QVERIFY2(acknowledged.size() >= 25 && acknowledged.size() < 50,
             qPrintable(QString::number(acknowledged.size())));

    manager.uploadClient().setPartObserver({});
    m_sandbox->clearRequests();
    // Sending the parts takes progress from 0.1 to 0.9. With at least 25 of 50 parts acknowledged,
    // the first value must be 0.1 + 0.8 * 0.5 = 0.5 or more; the 1e-9 allows for rounding.
    QList<double> fractions;
    const auto resumed = wait(manager.uploadFile(
        local, [&](double fraction, bool) { fractions.append(fraction); }, remote));
    QVERIFY2(resumed, qPrintable(resumed.failure().toString()));
    QList<qint64> missing;
    for (qint64 part = 0; part < 50; ++part) {
        if (!acknowledged.contains(part))
            missing.append(part);
    }
    QCOMPARE(partsReceived(), missing);
    QCOMPARE(precreates(), 0);
    QCOMPARE(resumed.value().size, size);
    // Progress starts where the acknowledged parts leave it, not at the beginning.
    QVERIFY(fractions.first() >= 0.1 + 0.8 * 25.0 / 50.0 - 1e-9);
    QVERIFY(existsRemote(remote));
}

// Bytes other than the disk's (by its MD5) are never a finished download: the target keeps what
// it had.
void TestTransfers::downloadIsCheckedAgainstTheDiskDigest() {
    const QString local = m_dir.filePath(u"digest.bin"_s);
    QVERIFY(writePatterned(local, 300 * 1024, 5));
    // The client below the manager is used directly, because its download takes the expected
    // digest as an argument and the test can pass a wrong one.
    netdisk::Client &client = m_manager->uploadClient();
    const auto uploaded =
        wait(client.uploadFile(local, u"/apps/Tarnwick/"_s + testOrder + u"/digest.bin"_s, 4 * mib));
    QVERIFY(uploaded);
    const auto meta = wait(client.fileMeta(uploaded.value().fsId));
    QVERIFY(meta);
    QVERIFY(!meta.value().md5.isEmpty());
    const QString target = m_dir.filePath(u"digest-target.bin"_s);
    QFile earlier(target);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier content");
    earlier.close();

    // Changes the first digit alone, so the digest keeps its form but is sure to differ: "3f…"
    // becomes "0f…" and "0a…" becomes "1a…". It works on a copy, since replace() alters the string
    // in place.
    const QString otherMd5 =
        QString(meta.value().md5).replace(0, 1, meta.value().md5.startsWith(u'0') ? u"1"_s : u"0"_s);
    const auto mismatched =
        wait(client.download(meta.value().dlink, target, meta.value().size, {}, otherMd5));
    QVERIFY(!mismatched);
    // The kind is checked so that a download failing for some other reason, such as a lost
    // connection, does not pass as a digest check.
    QCOMPARE(mismatched.failure().kind, netdisk::FailureKind::DigestMismatch);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("earlier content"));
    // Closed before the next download replaces the same path, which an open handle can prevent on
    // Windows.
    kept.close();

    // The same call with the right digest goes through, so the refusal above came from the digest
    // and not from the link or the size.
    const auto matched =
        wait(client.download(meta.value().dlink, target, meta.value().size, {}, meta.value().md5));
    QVERIFY2(matched, qPrintable(matched.failure().toString()));
    QCOMPARE(QFileInfo(target).size(), 300 * 1024);
}

TW_TEST_GUILESS_MAIN(TestTransfers)
#include "tst_transfers.moc"
