/*
 * Runs the cloud disk code against a real sandbox process: start-up, uploads in parts, folder
 * repair, downloads with and without a watermark, the local picture cache, pictures for painting
 * delegates, and plain downloads by address. Most tests go through one manager signed in as the
 * demo seller, with a compressor that only copies bytes. Managers with a useless token show where
 * the cache is used instead of the network. Faults planted in the sandbox provoke failures, and
 * its request record shows how often a file was asked for. The disk keeps its contents from test
 * to test, so tests work in folders of their own, while init() resets faults and membership level.
 */
#include "answerCopy.h"
#include "tst_orders_client.h"

#include "globalData.h"
#include "models/hiveAdapter/cachedImage.h"
#include "provider/common/cloudDiskPictures.h"
#include "services/backend/backendClient.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/baiduImageCache.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/baiduDisk/cloudDiskImageSource.h"
#include "services/baiduDisk/initBaiduDisk.h"
#include "services/constantData/constantBaiduDiskAuth.h"
#include "services/download/downloadFiles.h"
#include "services/download/downloadServe.h"
#include "services/download/urlToFileServe.h"
#include "services/storage/hiveServe.h"
#include "testEnvironment.h"
#include "utils/appFolders.h"
#include "utils/console.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 mib = 1024 * 1024;
// Order folders are named by number and buyer. The orders made by the folder tests start with
// "70", which imageListOfMissingFolderIsEmpty() uses to tell them from the seeded ones.
const QString testOrder = u"7001_测试买家"_s;

// Repeatable filler: the same seed gives the same bytes. The seed runs on by unsigned arithmetic,
// which wraps at 32 bits by definition, and the top byte is taken because the low bits of such a
// sequence repeat quickly. Parts cut from it differ from one another, unlike parts of a constant
// filler.
QByteArray patterned(qint64 size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = char(seed >> 24);
    }
    return bytes;
}

// A single-coloured picture. JPEG is lossy, so tests that decode it check colours against
// thresholds, while tests that compare whole files use the encoded bytes.
QByteArray jpeg(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// Runs the event loop until the task is finished, so replies and timers are handled while the test
// waits.
template <typename T> T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(task);
}

QStringList names(const QList<CloudDiskFile> &entries) {
    QStringList out;
    for (const CloudDiskFile &entry : entries)
        out << entry.serverFilename;
    return out;
}

// A missing or unreadable file gives empty bytes. Tests that check for the absence of something
// first make sure the result is not empty.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using Reports = QList<std::pair<double, bool>>;

} // namespace

// The slots run in the order of their declaration against one sandbox disk, so files and folders
// of earlier tests are still there for later ones. The helpers are plain private methods, because
// Qt Test would run them as tests if they were slots.
class TestBaiduDisk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void startUpKeepsAuthorisationAndReadsLevel();
    void startUpFallsBackToStoredRecord();

    void partSizeFollowsLevel_data();
    void partSizeFollowsLevel();
    void twelvePartsGoThroughAWindowOfFive();
    void missingCompressedTreeIsRepaired();
    void createFolderOnExistingFolderFails();
    void imageListOfMissingFolderIsEmpty();
    void uploadOrderImageUsesGivenName();
    void failedUploadIsNeverReported_data();
    void failedUploadIsNeverReported();

    void downloadWithAndWithoutWatermark();
    void serverNamesStayInsideTemporaryFolder_data();
    void serverNamesStayInsideTemporaryFolder();
    void cacheServesWithoutNetwork();
    void cacheKeepsEquallyNamedPicturesApart();
    void cachedPictureIsSavedWithoutNetwork();
    void delegatePicturesDownloadOncePerPicture();
    void delegatePicturesComeFromEitherBox();
    void delegatePictureFailureIsToldToItsRow();

    void plainDownloadWithoutLength();
    void plainDownloadShortBodyFails();
    void urlListLeavesOutFailures();

private:
    // Writes into the run's temporary folder and returns the full path, or an empty string on
    // failure. Subfolders are not created, so a name that contains one needs it to exist.
    QString writeFile(const QString &name, const QByteArray &bytes);
    // Uploads `bytes` to the seller's disk at `remote`, returning the entry.
    CloudDiskFile put(const QString &remote, const QByteArray &bytes);
    // Looks the file up in the listing of its parent folder and compares the full path. An empty
    // listing counts as "not there".
    bool existsRemote(const QString &path);
    // Counts the metadata requests in the sandbox's record. Each download from the disk asks for
    // metadata once, so the difference between two readings tells how many downloads really began.
    int metadataRequests();

    // Members are destroyed in reverse order, so the sandbox outlives the manager and the storage,
    // and the clients outlive the manager built on them.
    std::unique_ptr<SandboxProcess> m_sandbox;
    CloudDiskClients m_clients;
    std::unique_ptr<BaiduDiskManager> m_manager;
    std::unique_ptr<HiveServe> m_hive;
    QString m_token;
    QTemporaryDir m_dir;
};

void TestBaiduDisk::initTestCase() {
    m_sandbox = std::make_unique<SandboxProcess>();
    QVERIFY(OrdersTestClient::connect(*m_sandbox));
    OrdersTestClient::signIn(*m_sandbox, OrdersTestClient::demoSeller);
    m_hive = std::make_unique<HiveServe>(200);
    QVERIFY(wait(m_hive->init()));
    // Sets the seller's disk account to level 0. The answer carries the access token that the
    // manager below, and the tests of the start-up, work with.
    const auto account =
        m_sandbox->call("POST", u"/sandbox/netdisk/account"_s, QByteArray(R"({"userId":10001,"vipType":0})"));
    QCOMPARE(account.status, 200);
    m_token = account.body.value(u"accessToken"_s).toString();
    m_manager = std::make_unique<BaiduDiskManager>(m_clients, m_token);
    // The stand-in compressor: a byte copy under another local name, enough to see both uploads.
    m_manager->setCompressor([this](QString file) -> QCoro::Task<std::optional<QString>> {
        // The copy gets another local name, so a remote file named after the compressor's output
        // would show up in the upload tests.
        const QString copy = m_dir.filePath(u"compressed-"_s + QFileInfo(file).fileName());
        // QFile::copy() does not overwrite, so a copy left by an earlier upload of the same file
        // would make this one fail.
        QFile::remove(copy);
        if (!QFile::copy(file, copy))
            co_return std::nullopt;
        co_return answerCopy(copy);
    });
}

void TestBaiduDisk::init() {
    // The sandbox keeps two lists of faults, one for requests in general and one for the disk's
    // own methods. Both are emptied, because a test that ended early can leave a fault that was
    // never used up.
    m_sandbox->clearFaults();
    m_sandbox->call("DELETE", u"/sandbox/netdisk/faults"_s);
    // The level is reset on both sides: the sandbox's account and the client, which derives the
    // size of the parts from it. A test that raised it would otherwise change how the next one
    // uploads.
    m_sandbox->call("POST", u"/sandbox/netdisk/account"_s, QByteArray(R"({"userId":10001,"vipType":0})"));
    m_clients.setVipType(0);
}

QString TestBaiduDisk::writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

CloudDiskFile TestBaiduDisk::put(const QString &remote, const QByteArray &bytes) {
    const QString local = writeFile(u"put-"_s + remote.section(u'/', -1), bytes);
    const auto uploaded = wait(m_manager->uploadFile(local, {}, remote));
    // A failed upload is logged and gives an empty entry with fsId 0. Several callers check for
    // fsId > 0, so a failed preparation is not mistaken for a failure of what they test.
    if (!uploaded) {
        qWarning() << uploaded.failure().toString();
        return {};
    }
    return uploaded.value();
}

// getFileList() takes paths below the app's folder, so the parent's path loses its last part first
// and then the length of the app folder at its front.
bool TestBaiduDisk::existsRemote(const QString &path) {
    const QList<CloudDiskFile> listing =
        wait(m_manager->getFileList(path.section(u'/', 0, -2).mid(BaiduDiskManager::appFolder.size())));
    return std::any_of(listing.cbegin(), listing.cend(),
                       [&](const CloudDiskFile &entry) { return entry.path == path; });
}

int TestBaiduDisk::metadataRequests() {
    return int(m_sandbox->requests(u"/rest/2.0/xpan/multimedia"_s).size());
}

// ---- start-up -----------------------------------------------------------------------------

void TestBaiduDisk::startUpKeepsAuthorisationAndReadsLevel() {
    // The level is raised in the sandbox only, while init() has just set the client to 0. The 2
    // seen below can therefore only have been read by the start-up.
    m_sandbox->call("POST", u"/sandbox/netdisk/account"_s, QByteArray(R"({"userId":10001,"vipType":2})"));
    const std::shared_ptr<BaiduDiskManager> manager =
        wait(InitBaiduDisk::call(BackendClient::shared(), m_clients));
    QVERIFY(manager);
    QCOMPARE(manager->accessToken(), m_token);
    QCOMPARE(GlobalData::instance().baiduDiskAuthData.accessToken, m_token);
    const std::optional<BaiduDiskAuthData> stored = wait(ConstantBaiduDiskAuth::getData());
    QVERIFY(stored);
    QCOMPARE(stored->accessToken, m_token);
    QCOMPARE(stored->expireMsg, u"授权有效"_s);
    // Polled, because the level may arrive after the start-up call has returned. Level 2 then
    // raises the part size to 32 MiB.
    QTRY_COMPARE(m_clients.vipType(), 2);
    QCOMPARE(m_clients.partSize(), 32 * mib);

    // The tokens are credentials: nothing of them reaches the preferences file in clear.
    const QByteArray file =
        readAll(AppFolders::data() + u"/prefs.db"_s) + readAll(AppFolders::data() + u"/prefs.db-wal"_s);
    // Guards the check below: a missing file would read as empty and contain no token either. The
    // "-wal" file is included because recent writes may exist only there.
    QVERIFY(!file.isEmpty());
    QVERIFY(!file.contains(m_token.toUtf8()));
}

void TestBaiduDisk::startUpFallsBackToStoredRecord() {
    BaiduDiskAuthData earlier;
    // The stored record carries the working token, because the start-up still has to read the
    // level with it. The other fields are made up, so finding them again shows where the data came
    // from.
    earlier.accessToken = m_token;
    earlier.refreshToken = u"refresh"_s;
    earlier.expireTime = 42;
    earlier.expireMsg = u"早先的记录"_s;
    QVERIFY(wait(ConstantBaiduDiskAuth::setData(earlier)));
    // One failing answer to the authorisation check forces the fallback to the stored record.
    m_sandbox->setFault(u"/mobileapp/common/baidu_disk/get_check_expire_status"_s,
                        {{u"status"_s, 500}, {u"times"_s, 1}});
    m_sandbox->call("POST", u"/sandbox/netdisk/account"_s, QByteArray(R"({"userId":10001,"vipType":1})"));

    const std::shared_ptr<BaiduDiskManager> manager =
        wait(InitBaiduDisk::call(BackendClient::shared(), m_clients));
    QVERIFY(manager);
    // The fallback takes over the stored record whole, and the next line shows that it was not
    // overwritten.
    QCOMPARE(GlobalData::instance().baiduDiskAuthData, earlier);
    QCOMPARE(*wait(ConstantBaiduDiskAuth::getData()), earlier);
    QTRY_COMPARE(m_clients.vipType(), 1);
}

// ---- uploads and folders --------------------------------------------------------------------

void TestBaiduDisk::partSizeFollowsLevel_data() {
    QTest::addColumn<int>("vipType");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QList<qint64>>("partSizes"); // MiB, sorted
    QTest::newRow("ordinary, 9 MiB: 4/4/1 MiB") << 0 << 9 * mib << QList<qint64>{1, 4, 4};
    QTest::newRow("VIP, 20 MiB: 16/4 MiB") << 1 << 20 * mib << QList<qint64>{4, 16};
}

// The sizes of the parts are not read from the sandbox but worked out from the progress reports,
// which also proves that progress moves by each part's share of the bytes.
void TestBaiduDisk::partSizeFollowsLevel() {
    QFETCH(int, vipType);
    QFETCH(qint64, size);
    QFETCH(QList<qint64>, partSizes);
    m_sandbox->call("POST", u"/sandbox/netdisk/account"_s,
                    u"{\"userId\":10001,\"vipType\":%1}"_s.arg(vipType).toUtf8());
    // Account and client are set to the same level by hand here, since this test does not go
    // through the start-up that reads it.
    m_clients.setVipType(vipType);
    const QString local = writeFile(u"level.jpg"_s, patterned(size, 7));
    Reports reports;
    const QString remote = u"/apps/Tarnwick/parts/level-%1.jpg"_s.arg(vipType);
    const auto uploaded = wait(m_manager->uploadFile(
        local,
        [&](double fraction, bool running) {
            reports.append({fraction, running});
        },
        remote));
    QVERIFY2(uploaded, qPrintable(uploaded.failure().toString()));
    QCOMPARE(uploaded.value().size, size);

    // 0.1 after precreate, one step per part by its share of the bytes (in the order the parts
    // are answered), 0.9 before create, 1.0 at the end.
    QCOMPARE(reports.size(), partSizes.size() + 3);
    QCOMPARE(reports.first(), std::make_pair(0.1, true));
    QList<qint64> steps;
    for (qsizetype i = 1; i <= partSizes.size(); ++i) {
        QVERIFY(reports[i].second);
        // The parts share the range from 0.1 to 0.9, so a step divided by 0.8 is the part's share
        // of the file. Of 9 MiB, a part of 4 MiB moves the progress by about 0.356, and 0.356 /
        // 0.8 * 9 gives 4 again. Rounding removes the noise of the floating-point arithmetic.
        steps << qRound64((reports[i].first - reports[i - 1].first) / 0.8 * double(size) / double(mib));
    }
    // Parts are answered in no fixed order, so the sizes are compared sorted, as the rows list
    // them.
    std::sort(steps.begin(), steps.end());
    QCOMPARE(steps, partSizes);
    QCOMPARE(reports[reports.size() - 2], std::make_pair(0.9, true));
    QCOMPARE(reports.last(), std::make_pair(1.0, false));
    m_sandbox->clearRequests();
}

// Five parts in flight at most, and the next one starts as soon as one is answered: a slow part
// holds up no other.
void TestBaiduDisk::twelvePartsGoThroughAWindowOfFive() {
    // At 4 MiB per part, 44 MiB fill eleven parts and the extra byte makes the twelfth.
    const QString local = writeFile(u"twelve.jpg"_s, patterned(44 * mib + 1, 3));
    int inFlight = 0;
    int peak = 0;
    int answers = 0;
    QHash<qint64, int> answersAtStart;
    int mostAnswersDuringOnePart = 0;
    QList<int> startsBetweenAnswers;
    bool lastWasStart = false;
    m_manager->uploadClient().setPartObserver([&](qint64 part, bool started) {
        if (started) {
            ++inFlight;
            answersAtStart.insert(part, answers);
            // Each entry counts the starts that follow one another without an answer in between. A
            // start after an answer opens a new entry, and so does the very first start, because
            // the flag begins as false.
            if (!lastWasStart)
                startsBetweenAnswers.append(0);
            ++startsBetweenAnswers.last();
        } else {
            --inFlight;
            ++answers;
            // The number of other parts answered while this one was under way. The counter already
            // includes this part, hence the minus one: started after 0 answers and finished as the
            // tenth, it saw 10 - 1 - 0 = 9.
            mostAnswersDuringOnePart =
                std::max(mostAnswersDuringOnePart, answers - 1 - answersAtStart.value(part));
        }
        peak = std::max(peak, inFlight);
        lastWasStart = started;
    });
    // The first part to arrive is answered late.
    QVERIFY(m_sandbox->setFault(u"/rest/2.0/pcs/superfile2"_s, {{u"delayMs"_s, 1500}, {u"times"_s, 1}}));
    const auto uploaded = wait(m_manager->uploadFile(local, {}, u"/apps/Tarnwick/parts/twelve.jpg"_s));
    // The observer refers to local variables of this test, so it is taken off as soon as the
    // upload is over and before a failing check can leave the function.
    m_manager->uploadClient().setPartObserver({});
    QVERIFY2(uploaded, qPrintable(uploaded.failure().toString()));
    // The window fills with five parts at once, then each answer lets exactly one more start: 5 +
    // 7 = 12. The last answers find nothing left to start and add no entry.
    QCOMPARE(startsBetweenAnswers, (QList<int>{5, 1, 1, 1, 1, 1, 1, 1}));
    QCOMPARE(peak, 5);
    QCOMPARE(inFlight, 0);
    // In batches of five, at most the four others of its batch would end while one part waits.
    QVERIFY2(mostAnswersDuringOnePart > 4, qPrintable(QString::number(mostAnswersDuringOnePart)));
}

void TestBaiduDisk::missingCompressedTreeIsRepaired() {
    // Only the tree of originals is created here, with one picture in it. The check of the order
    // then has to add the compressed tree and leave the rest alone.
    const QString order = u"/apps/Tarnwick/"_s + testOrder;
    for (const QString &stage : BaiduDiskManager::stageFolderNames())
        QVERIFY(wait(m_manager->createFolder(testOrder + u"/原图/"_s + stage)));
    const CloudDiskFile kept = put(order + u"/原图/未处理原图/IMG_0001.jpg"_s, jpeg(40, 30, Qt::red));
    QVERIFY(kept.fsId > 0);

    QVERIFY(wait(m_manager->checkOrderFolderIntegrity(testOrder)));
    QCOMPARE(names(wait(m_manager->getFileList(testOrder))), (QStringList{u"压缩"_s, u"原图"_s})); // by name
    QStringList sortedStages = BaiduDiskManager::stageFolderNames();
    // The listing comes by name and the stage names in their own order, so both are sorted before
    // they are compared.
    sortedStages.sort();
    // Stage folders are completed in the background.
    QTRY_COMPARE(names(wait(m_manager->getFileList(testOrder + u"/压缩"_s))).size(), 5);
    QStringList compressed = names(wait(m_manager->getFileList(testOrder + u"/压缩"_s)));
    compressed.sort();
    QCOMPARE(compressed, sortedStages);
    // The repair must not touch what was already there: the uploaded picture is still the only
    // entry in its folder.
    QCOMPARE(names(wait(m_manager->getFileList(testOrder + u"/原图/未处理原图"_s))),
             QStringList{u"IMG_0001.jpg"_s});
    QCOMPARE(wait(m_manager->getFileList(testOrder + u"/原图"_s)).size(), 5);

    // A fresh order gets the whole tree.
    QVERIFY(wait(m_manager->checkOrderFolderIntegrity(u"7002_新买家"_s)));
    QTRY_COMPARE(wait(m_manager->getFileList(u"7002_新买家/原图"_s)).size(), 5);
    QTRY_COMPARE(wait(m_manager->getFileList(u"/7002_新买家/压缩"_s)).size(), 5);
}

void TestBaiduDisk::createFolderOnExistingFolderFails() {
    QVERIFY(wait(m_manager->createFolder(u"/folders/新建"_s)));
    QVERIFY(!wait(m_manager->createFolder(u"/folders/新建"_s)));
    // With or without a leading slash the path means the same folder, so this attempt fails as
    // well.
    QVERIFY(!wait(m_manager->createFolder(u"folders/新建"_s)));
    // A single entry shows that the refused attempts did not leave a second folder under a changed
    // name.
    QCOMPARE(names(wait(m_manager->getFileList(u"folders"_s))), QStringList{u"新建"_s});
}

void TestBaiduDisk::imageListOfMissingFolderIsEmpty() {
    QVERIFY(wait(m_manager->getImgList(100, u"/none/历史修改"_s, true)).isEmpty());
    const QList<CloudDiskFile> orders = wait(m_manager->getFileList(QString()));
    // Picks an order that the sandbox seeded itself: its name has an underscore but does not start
    // with "70" like the orders made by the tests above.
    const auto seeded = std::find_if(orders.cbegin(), orders.cend(), [](const CloudDiskFile &entry) {
        return entry.serverFilename.contains(u'_') && !entry.serverFilename.startsWith(u"70"_s);
    });
    QVERIFY(seeded != orders.cend());
    // With the last argument true, pictures in the folders below are found as well. Without it the
    // result is empty, because an order's pictures lie in its stage folders and not directly
    // beneath it.
    QCOMPARE(wait(m_manager->getImgList(2000, seeded->serverFilename, true)).size(), 6);
    QCOMPARE(wait(m_manager->getImgList(2000, seeded->serverFilename, false)).size(), 0);
}

void TestBaiduDisk::uploadOrderImageUsesGivenName() {
    // The local name differs from the name given to the upload, so the checks below can tell which
    // of the two was used.
    const QString local = writeFile(u"DSC_local.jpg"_s, jpeg(64, 48, Qt::blue));
    Reports reports;
    const std::optional<BaiduImageFile> uploaded = wait(m_manager->uploadOrderImage(
        BaiduImageDirType::refined, local, testOrder, u"IMG_9.jpg"_s, [&](double fraction, bool running) {
            reports.append({fraction, running});
        }));
    QVERIFY(uploaded);
    const QString stage = u"/apps/Tarnwick/"_s + testOrder + u"/%1/已精修/IMG_9.jpg"_s;
    // One picture gives two remote files: "oriFile" is the untouched original, "file" the
    // compressed copy. They share the stage and the name and differ only in the tree.
    QCOMPARE(uploaded->oriFile->path, stage.arg(u"原图"_s));
    QCOMPARE(uploaded->file.path, stage.arg(u"压缩"_s));
    QVERIFY(existsRemote(stage.arg(u"原图"_s)));
    QVERIFY(existsRemote(stage.arg(u"压缩"_s)));
    QVERIFY(!existsRemote(u"/apps/Tarnwick/"_s + testOrder + u"/原图/已精修/DSC_local.jpg"_s));
    // The mean of both uploads: it ends at (1, done), and never claims the end before.
    QCOMPARE(reports.last(), std::make_pair(1.0, false));
    for (qsizetype i = 0; i + 1 < reports.size(); ++i)
        QVERIFY(reports[i].first < 1.0 || reports[i].second);

    // Without a given name the local name is used.
    const std::optional<BaiduImageFile> plain =
        wait(m_manager->uploadOrderImage(BaiduImageDirType::original, local, testOrder));
    QVERIFY(plain);
    QCOMPARE(plain->oriFile->path, u"/apps/Tarnwick/"_s + testOrder + u"/原图/未处理原图/DSC_local.jpg"_s);
}

void TestBaiduDisk::failedUploadIsNeverReported_data() {
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<QByteArray>("fault");
    QTest::newRow("part connection drops")
        << u"/sandbox/faults"_s
        << QByteArray(R"({"path":"/rest/2.0/pcs/superfile2","drop":true,"times":-1})");
    // The one-time faults strike one of the two uploads and let the other succeed, which is the
    // case where a half-finished picture could be taken for a complete one.
    QTest::newRow("part corrupted") << u"/sandbox/netdisk/faults"_s
                                    << QByteArray(R"({"method":"upload","corrupt":true,"times":1})");
    QTest::newRow("create answered 500")
        << u"/sandbox/netdisk/faults"_s << QByteArray(R"({"method":"create","status":500,"times":1})");
    // An empty path means that no fault is planted. The test then leaves the manager without a
    // compressor, so the compressed copy cannot be made.
    QTest::newRow("no compressed copy") << QString() << QByteArray();
}

void TestBaiduDisk::failedUploadIsNeverReported() {
    QFETCH(QString, faultPath);
    QFETCH(QByteArray, fault);
    // Each row gets a remote name made from its label, for example "part corrupted" becomes
    // part-corrupted.jpg. What one row managed to upload therefore cannot affect the existence
    // checks of another.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u".jpg"_s;
    // Over 4 MiB, so at level 0 the file goes up in two parts.
    const QString local = writeFile(name, patterned(5 * mib, 13));
    // A manager of its own, because the shared one already has a compressor and the last row needs
    // one without.
    BaiduDiskManager manager(m_clients, m_token);
    if (!faultPath.isEmpty()) {
        manager.setCompressor(
            [](QString file) -> QCoro::Task<std::optional<QString>> { co_return answerCopy(file); });
        QCOMPARE(m_sandbox->call("POST", faultPath, fault).status, 200);
    }
    Reports reports;
    const std::optional<BaiduImageFile> uploaded = wait(manager.uploadOrderImage(
        BaiduImageDirType::original, local, testOrder, std::nullopt, [&](double fraction, bool running) {
            reports.append({fraction, running});
        }));
    QVERIFY(!uploaded);
    // The faults go before the checks, since looking up the remote files sends requests to the
    // same disk.
    m_sandbox->clearFaults();
    m_sandbox->call("DELETE", u"/sandbox/netdisk/faults"_s);
    if (!faultPath.isEmpty()) {
        // Even a failed upload has to finish its progress, or a display fed by it would go on
        // showing the upload as running.
        QCOMPARE(reports.last().second, false);
        const QString original = u"/apps/Tarnwick/"_s + testOrder + u"/原图/未处理原图/"_s + name;
        const QString compressed = u"/apps/Tarnwick/"_s + testOrder + u"/压缩/未处理原图/"_s + name;
        // Only one of the two was hit by a one-time fault; the picture as a whole still failed.
        QVERIFY(!existsRemote(original) || !existsRemote(compressed));
    } else {
        // Without a compressed copy the upload ends before it has reported any progress.
        QVERIFY(reports.isEmpty());
    }
}

// ---- downloads ------------------------------------------------------------------------------

void TestBaiduDisk::downloadWithAndWithoutWatermark() {
    const QByteArray original = jpeg(600, 400, QColor(30, 90, 160));
    const CloudDiskFile entry = put(u"/apps/Tarnwick/downloads/IMG_2000.jpg"_s, original);
    QVERIFY(entry.fsId > 0);

    Reports reports;
    // The folder "saved" does not exist yet, so the download has to create it.
    const QString plain = m_dir.filePath(u"saved/plain.jpg"_s);
    QVERIFY(wait(m_manager->downloadBaiduDiskFileToLocal(
        entry, false,
        [&](double fraction, bool running) {
            reports.append({fraction, running});
        },
        plain, 0)));
    QCOMPARE(readAll(plain), original);
    QCOMPARE(reports.first(), std::make_pair(0.1, true));
    QCOMPARE(reports.last(), std::make_pair(1.0, false));
    // A fraction of 1.0 alone does not mean the end: it is also reported while the download is
    // still running. Only the second value tells that the file is in place.
    QVERIFY(std::any_of(reports.cbegin(), reports.cend(),
                        [](const auto &r) { return r.first == 1.0 && r.second; }));
    // The temporary copy is gone.
    QVERIFY(QDir(AppFolders::temporary()).entryList(QDir::Files).isEmpty());

    const QString marked = m_dir.filePath(u"saved/marked.jpg"_s);
    QVERIFY(
        wait(m_manager->downloadBaiduDiskFileToLocal(entry, true, {}, marked, OrdersTestClient::demoSeller)));
    const QByteArray markedBytes = readAll(marked);
    // The marked picture is written as PNG, even though the chosen path ends in .jpg.
    QVERIFY(markedBytes.startsWith("\x89PNG"));
    QImage picture;
    QVERIFY(picture.loadFromData(markedBytes));
    QCOMPARE(picture.size(), QSize(600, 400));
    QImage source;
    QVERIFY(source.loadFromData(original));
    // The mark sits at the bottom centre; the top-left corner is untouched.
    QCOMPARE(picture.pixelColor(5, 5).rgb() & 0xF0F0F0, source.pixelColor(5, 5).rgb() & 0xF0F0F0);
    int changed = 0;
    // Takes 20 samples along a line near the lower edge, from x = 250 to 345. One clear change in
    // blue is enough, because the mark has gaps and partly transparent spots.
    for (int x = 250; x < 350; x += 5)
        changed += qAbs(picture.pixelColor(x, 350).blue() - source.pixelColor(x, 350).blue()) > 12 ? 1 : 0;
    QVERIFY2(changed > 0, "no watermark drawn at the bottom centre");

    // A buyer has no watermark: the copy carries none, not the seller's mark held from above.
    const QString unmarked = m_dir.filePath(u"saved/unmarked.jpg"_s);
    QVERIFY(wait(
        m_manager->downloadBaiduDiskFileToLocal(entry, true, {}, unmarked, OrdersTestClient::demoBuyer)));
    // Without a mark the file is saved byte for byte and not encoded again.
    QCOMPARE(readAll(unmarked), original);

    // A mark that cannot be fetched fails the download instead of saving an unmarked copy.
    m_sandbox->setFault(u"/sandbox-media/account/watermark-seller.png"_s,
                        {{u"status"_s, 500}, {u"times"_s, 1}});
    const QString failed = m_dir.filePath(u"saved/unfetched-mark.jpg"_s);
    // The mark was fetched successfully further up, yet the download must fail now: a mark still
    // held in memory does not replace one that cannot be fetched.
    QVERIFY(!wait(
        m_manager->downloadBaiduDiskFileToLocal(entry, true, {}, failed, OrdersTestClient::demoSeller)));
    QVERIFY(!QFile::exists(failed));

    // A file that has gone from the disk fails, and `savePath` stays as it was.
    CloudDiskFile gone = entry;
    // Only the id is changed and the path still names an existing file, so the failure shows that
    // the download goes by the id.
    gone.fsId = 987654321;
    reports.clear();
    QVERIFY(!wait(m_manager->downloadBaiduDiskFileToLocal(
        gone, false,
        [&](double fraction, bool running) {
            reports.append({fraction, running});
        },
        plain, 0)));
    // The earlier file at the same path survives, so a failed download does not leave a gap or
    // half a file there.
    QCOMPARE(readAll(plain), original);
    QCOMPARE(reports.last(), std::make_pair(1.0, false));
}

void TestBaiduDisk::serverNamesStayInsideTemporaryFolder_data() {
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("endsWith");
    // Only the last part of a path may remain, joined by a hyphen to whatever makes the local name
    // unique.
    QTest::newRow("parent steps") << u"../../x.jpg"_s << u"-x.jpg"_s;
    QTest::newRow("absolute") << u"/etc/passwd"_s << u"-passwd"_s;
    // The one row whose expected ending has no hyphen in front: it leaves open what stands before
    // y.png, since a backslash separates folders on some systems and is an ordinary character on
    // others.
    QTest::newRow("windows steps") << u"..\\..\\y.png"_s << u"y.png"_s;
    // Nothing usable is left of "..", so the name falls back to "download".
    QTest::newRow("nothing usable") << u".."_s << u"-download"_s;
}

void TestBaiduDisk::serverNamesStayInsideTemporaryFolder() {
    QFETCH(QString, serverName);
    QFETCH(QString, endsWith);
    QString error;
    const QString first = DownloadFiles::reserveTemporary(serverName, &error);
    const QString second = DownloadFiles::reserveTemporary(serverName, &error);
    QVERIFY2(!first.isEmpty(), qPrintable(error));
    // The decisive check: whatever the server sent, the file lies directly in the temporary folder
    // and not in a folder above or below it.
    QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(AppFolders::temporary()).absoluteFilePath());
    QVERIFY2(first.endsWith(endsWith), qPrintable(first));
    QVERIFY(first != second); // two downloads at once never share a file
    QFile::remove(first);
    QFile::remove(second);
}

void TestBaiduDisk::cacheServesWithoutNetwork() {
    const QByteArray bytes = jpeg(80, 60, Qt::green);
    const CloudDiskFile entry = put(u"/apps/Tarnwick/cache/IMG_3000.jpg"_s, bytes);
    const QString key = BaiduImageCache::cacheKey(entry.path);
    // The key is a fixed prefix followed by the remote path. Records are found under it again in
    // later runs, so changing its form would orphan everything already cached.
    QCOMPARE(key, u"quorvbaidupan/apps/Tarnwick/cache/IMG_3000.jpg"_s);

    m_sandbox->clearRequests();
    const int before = metadataRequests();
    const BaiduImageCache::Fetched first = wait(BaiduImageCache::fetch(*m_manager, entry));
    QVERIFY2(!first.localPath.isEmpty(), qPrintable(first.error));
    QCOMPARE(readAll(first.localPath), bytes);
    QCOMPARE(first.localPath, BaiduImageCache::localFileFor(entry.path));
    // The record keeps the digest next to the local path. A later lookup compares it with the
    // entry's digest to notice that the remote file has changed.
    QCOMPARE(GlobalData::instance().everlastingimageBox->get(key),
             (CachedImage{key, first.localPath, entry.md5}));
    QCOMPARE(metadataRequests(), before + 1);

    // Shown again: the local file, no request.
    QCOMPARE(wait(BaiduImageCache::fetch(*m_manager, entry)).localPath, first.localPath);
    QCOMPARE(metadataRequests(), before + 1);

    // The local file deleted: downloaded again.
    QVERIFY(QFile::remove(first.localPath));
    // The record is still there, but without its file the lookup has to report a miss, or a dead
    // path would be handed out.
    QVERIFY(!BaiduImageCache::lookup(entry));
    QCOMPARE(wait(BaiduImageCache::fetch(*m_manager, entry)).localPath, first.localPath);
    QCOMPARE(metadataRequests(), before + 2);

    // A different file that later takes the same path has another digest: the old copy is neither
    // shown nor saved for it.
    const CloudDiskFile successor = put(u"/apps/Tarnwick/cache/IMG_3000-next.jpg"_s, jpeg(80, 60, Qt::red));
    // Takes the id and digest of the new file and the path of the old one, which gives the same
    // key with different content.
    CloudDiskFile samePathOtherFile = successor;
    samePathOtherFile.path = entry.path;
    QVERIFY(!BaiduImageCache::lookup(samePathOtherFile));

    // A record only in the ordinary box serves, with a token that could not download anything.
    const QString other = m_dir.filePath(u"ordinary.jpg"_s);
    QVERIFY(QFile::copy(first.localPath, other));
    // Keeps the digest of the first picture, so the record written below matches as soon as it
    // carries that digest.
    CloudDiskFile onlyOrdinary = entry;
    onlyOrdinary.path = u"/apps/Tarnwick/cache/ordinary-only.jpg"_s;
    const QString ordinaryKey = BaiduImageCache::cacheKey(onlyOrdinary.path);
    QVERIFY(GlobalData::instance().ordinaryimageBox->put(ordinaryKey, CachedImage{ordinaryKey, other}));
    QVERIFY(!BaiduImageCache::lookup(onlyOrdinary)); // a record without a digest is not trusted
    QVERIFY(GlobalData::instance().ordinaryimageBox->put(ordinaryKey,
                                                         CachedImage{ordinaryKey, other, entry.md5}));
    BaiduDiskManager stranger(m_clients, u"not-a-token"_s);
    QCOMPARE(wait(BaiduImageCache::fetch(stranger, onlyOrdinary)).localPath, other);
    QCOMPARE(metadataRequests(), before + 2);
    // Serving a picture from the ordinary box does not copy its record to the permanent one.
    QVERIFY(!GlobalData::instance().everlastingimageBox->contains(ordinaryKey));

    // The permanent box wins over the ordinary one.
    QVERIFY(GlobalData::instance().ordinaryimageBox->put(key, CachedImage{key, other, entry.md5}));
    QCOMPARE(*BaiduImageCache::lookup(entry), first.localPath);

    // Failure: no record, the error names the cause.
    CloudDiskFile missing = entry;
    missing.path = u"/apps/Tarnwick/cache/missing.jpg"_s;
    missing.fsId = 123456789;
    const BaiduImageCache::Fetched failed = wait(BaiduImageCache::fetch(*m_manager, missing));
    QVERIFY(failed.localPath.isEmpty());
    QVERIFY(failed.error.startsWith(u"Failed to download image: "_s));
    QVERIFY(!GlobalData::instance().everlastingimageBox->contains(BaiduImageCache::cacheKey(missing.path)));
}

// Two orders hold a picture of the same name. The local file must depend on the whole remote path,
// or the second download would replace the first and one order would show the other's picture.
void TestBaiduDisk::cacheKeepsEquallyNamedPicturesApart() {
    const QByteArray red = jpeg(30, 30, Qt::red);
    const QByteArray blue = jpeg(30, 30, Qt::blue);
    const CloudDiskFile first = put(u"/apps/Tarnwick/8001_甲/压缩/未处理原图/IMG_0001.jpg"_s, red);
    const CloudDiskFile second = put(u"/apps/Tarnwick/8002_乙/压缩/未处理原图/IMG_0001.jpg"_s, blue);
    const QString firstLocal = wait(BaiduImageCache::fetch(*m_manager, first)).localPath;
    const QString secondLocal = wait(BaiduImageCache::fetch(*m_manager, second)).localPath;
    QVERIFY(!firstLocal.isEmpty() && !secondLocal.isEmpty());
    QVERIFY(firstLocal != secondLocal);
    QVERIFY(firstLocal.endsWith(u".jpg"_s));
    QCOMPARE(readAll(firstLocal), red);
    QCOMPARE(readAll(secondLocal), blue);
    QCOMPARE(QFileInfo(firstLocal).absolutePath(), QFileInfo(AppFolders::documents()).absoluteFilePath());
}

void TestBaiduDisk::cachedPictureIsSavedWithoutNetwork() {
    const QByteArray bytes = jpeg(50, 50, Qt::yellow);
    const CloudDiskFile entry = put(u"/apps/Tarnwick/cache/IMG_4000.jpg"_s, bytes);
    const QString local = wait(BaiduImageCache::fetch(*m_manager, entry)).localPath;
    QVERIFY(!local.isEmpty());
    // This manager's token cannot download, so a successful save can only come from the cache.
    BaiduDiskManager stranger(m_clients, u"not-a-token"_s);
    const QString savePath = m_dir.filePath(u"saved/from-cache.jpg"_s);
    QVERIFY(wait(stranger.downloadBaiduDiskFileToLocal(entry, false, {}, savePath, 0)));
    QCOMPARE(readAll(savePath), bytes);
    QVERIFY(QFile::exists(local)); // the cache keeps its file
    // Asked for the file itself, the manager hands out the cached path and makes no further copy.
    QCOMPARE(*wait(stranger.getBaiduDiskFile(entry)), local);
}

// ---- pictures for painting delegates ---------------------------------------------------------

void TestBaiduDisk::delegatePicturesDownloadOncePerPicture() {
    const CloudDiskFile entry =
        put(u"/apps/Tarnwick/9001_丙/压缩/未处理原图/IMG_5000.jpg"_s, jpeg(400, 300, Qt::red));
    const QString key = BaiduImageCache::cacheKey(entry.path);
    QStringListModel rows({u"a"_s, u"b"_s, u"c"_s});
    CloudDiskPictures pictures(std::make_shared<BaiduDiskManager>(m_clients, m_token));
    QSignalSpy changed(&pictures, &CloudDiskPictures::rowChanged);
    const int before = metadataRequests();

    // Two cells of the same picture and a preview of it, before anything is there.
    const QSize cell(100, 75);
    // The first request for a picture returns no image and starts loading it. Later requests for
    // the same picture join that load, and each row is noted once, however often it is painted in
    // the meantime.
    QVERIFY(pictures.picture(rows.index(0), entry, cell, 2.0).image.isNull());
    QVERIFY(pictures.picture(rows.index(2), entry, cell, 2.0).image.isNull());
    QVERIFY(pictures.picture(rows.index(2), entry, cell, 2.0).image.isNull()); // painted again
    auto preview =
        pictures.cache().load({CloudDiskImageSource::urlFor(entry), QSize(40, 40), ImageFit::Contain});
    // The picture measures 400 x 300. Fitted whole into 40 x 40 it is scaled to a tenth, which
    // gives 40 x 30.
    QCOMPARE(QCoro::waitFor(preview).size(), QSize(40, 30));
    // Two signals for three requests: row 2 was painted twice but is told only once, and the
    // preview belongs to no row.
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 0);
    QCOMPARE(changed.at(1).at(0).value<QModelIndex>().row(), 2);
    QCOMPARE(metadataRequests(), before + 1);
    QCOMPARE(pictures.cache().downloadsStarted(), 1);

    // Decoded at the cell's pixel size; the download is recorded for every later use.
    const CloudDiskPictures::Picture shown = pictures.picture(rows.index(0), entry, cell, 2.0);
    QVERIFY(!shown.failed);
    // A cell of 100 x 75 at a pixel ratio of 2.0 needs 200 x 150 real pixels. The ratio is stored
    // in the image, so it is still drawn at the size of the cell.
    QCOMPARE(shown.image.size(), QSize(200, 150));
    QCOMPARE(shown.image.devicePixelRatio(), 2.0);
    const QColor middle = shown.image.pixelColor(100, 75);
    QVERIFY2(middle.red() > 200 && middle.green() < 60, qPrintable(middle.name()));
    const std::optional<CachedImage> record =
        GlobalData::instance().everlastingimageBox->get<CachedImage>(key);
    QVERIFY(record);
    QCOMPARE(record->localPath, BaiduImageCache::localFileFor(entry.path));
    // Gives a surplus signal time to arrive before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(changed.count(), 2);
}

void TestBaiduDisk::delegatePicturesComeFromEitherBox() {
    // Pictures the boxes hold show with a token that could not download anything.
    QStringListModel rows({u"a"_s, u"b"_s});
    CloudDiskPictures pictures(std::make_shared<BaiduDiskManager>(m_clients, u"not-a-token"_s));
    QSignalSpy changed(&pictures, &CloudDiskPictures::rowChanged);
    QList<CloudDiskFile> entries;
    for (const auto &[name, box] :
         {std::pair{u"ordinary"_s, GlobalData::instance().ordinaryimageBox},
          std::pair{u"everlasting"_s, GlobalData::instance().everlastingimageBox}}) {
        const QString local = writeFile(name + u"-box.jpg"_s, jpeg(64, 64, Qt::blue));
        CloudDiskFile entry;
        // Id and digest are made up and no such file exists on the disk. Only the records in the
        // boxes can supply these pictures, and they do so because their digest matches the
        // entry's.
        entry.fsId = 4242;
        entry.path = u"/apps/Tarnwick/cache/only-"_s + name + u".jpg"_s;
        entry.md5 = u"0123456789abcdef0123456789abcdef"_s;
        const QString key = BaiduImageCache::cacheKey(entry.path);
        QVERIFY(box->put(key, CachedImage{key, local, entry.md5}));
        entries << entry;
    }
    m_sandbox->clearRequests();
    for (int row = 0; row < entries.size(); ++row)
        QVERIFY(pictures.picture(rows.index(row), entries.at(row), QSize(32, 32), 1.0).image.isNull());
    QTRY_COMPARE(changed.count(), 2);
    for (int row = 0; row < entries.size(); ++row) {
        const QImage image = pictures.picture(rows.index(row), entries.at(row), QSize(32, 32), 1.0).image;
        QCOMPARE(image.size(), QSize(32, 32));
        QVERIFY(image.pixelColor(16, 16).blue() > 200);
    }
    // Both pictures were shown without a single metadata request.
    QCOMPARE(metadataRequests(), 0);
}

void TestBaiduDisk::delegatePictureFailureIsToldToItsRow() {
    CloudDiskFile missing;
    missing.fsId = 987654321;
    missing.path = u"/apps/Tarnwick/cache/never-uploaded.jpg"_s;
    QStringListModel rows({u"a"_s, u"b"_s});
    CloudDiskPictures pictures(std::make_shared<BaiduDiskManager>(m_clients, m_token));
    QSignalSpy changed(&pictures, &CloudDiskPictures::rowChanged);
    // No image and no failure together mean "still loading". A delegate can tell that from the
    // state after the signal, where "failed" is set and the image is still empty.
    const CloudDiskPictures::Picture loading = pictures.picture(rows.index(1), missing, QSize(50, 50), 1.0);
    QVERIFY(loading.image.isNull());
    QVERIFY(!loading.failed);
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 20000);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    const CloudDiskPictures::Picture failed = pictures.picture(rows.index(1), missing, QSize(50, 50), 1.0);
    QVERIFY(failed.failed);
    QVERIFY(failed.image.isNull());
    QVERIFY(!GlobalData::instance().everlastingimageBox->contains(BaiduImageCache::cacheKey(missing.path)));
    // Not asked again while the failure is fresh.
    const int requests = metadataRequests();
    QVERIFY(pictures.picture(rows.index(1), missing, QSize(50, 50), 1.0).failed);
    QTest::qWait(50);
    QCOMPARE(metadataRequests(), requests);
}

// ---- plain downloads ------------------------------------------------------------------------

void TestBaiduDisk::plainDownloadWithoutLength() {
    const QString url = m_sandbox->baseUrl() + u"sandbox-media/account/watermark-seller.png"_s;
    // For one request the sandbox leaves out the length of the body, so the total cannot be known
    // in advance.
    m_sandbox->setFault(u"/sandbox-media/account/watermark-seller.png"_s,
                        {{u"unannounced"_s, true}, {u"times"_s, 1}});
    QList<std::pair<qint64, qint64>> reports;
    const QString savePath = m_dir.filePath(u"plain/mark.png"_s);
    QVERIFY(wait(DownloadServe::saveFileToLocal(QUrl(url), savePath, [&](qint64 received, qint64 total) {
        reports.append({received, total});
    })));
    const QByteArray saved = readAll(savePath);
    QVERIFY(saved.startsWith("\x89PNG"));
    QVERIFY(!reports.isEmpty());
    // Without an announced length the total is reported as 1 throughout, so users of these reports
    // must expect a received count above the total.
    for (const auto &[received, total] : reports)
        QCOMPARE(total, 1);
    QCOMPARE(reports.last().first, saved.size());

    // With a length announced, the total is that length.
    reports.clear();
    // The fault was good for one request only, so this download of the same file gets its length.
    // It also writes over the file saved before.
    QVERIFY(wait(DownloadServe::saveFileToLocal(QUrl(url), savePath, [&](qint64 received, qint64 total) {
        reports.append({received, total});
    })));
    QCOMPARE(reports.last(), std::make_pair(qint64(saved.size()), qint64(saved.size())));
}

void TestBaiduDisk::plainDownloadShortBodyFails() {
    const QString url = m_sandbox->baseUrl() + u"sandbox-media/account/watermark-seller.png"_s;
    const QString savePath = m_dir.filePath(u"plain/short.png"_s);
    // writeFile() does not create folders, and this test must also work when the one before it has
    // not run.
    QDir().mkpath(m_dir.filePath(u"plain"_s));
    QVERIFY(!writeFile(u"plain/short.png"_s, "earlier").isEmpty());
    m_sandbox->setFault(u"/sandbox-media/account/watermark-seller.png"_s,
                        {{u"truncate"_s, true}, {u"times"_s, 1}});
    // The body ends before the announced length is reached. That counts as a failure, and the file
    // already at the path keeps its contents.
    QVERIFY(!wait(DownloadServe::saveFileToLocal(QUrl(url), savePath)));
    QCOMPARE(readAll(savePath), QByteArray("earlier"));
}

void TestBaiduDisk::urlListLeavesOutFailures() {
    QStringList lines;
    // The sink refers to a local list, so it is removed right after the call and before the
    // checks, any of which may leave the function.
    Console::setSink([&](const QString &line) { lines << line; });
    const QString good = m_sandbox->baseUrl() + u"sandbox-media/account/watermark-seller.png"_s;
    const QString bad = m_sandbox->baseUrl() + u"sandbox-media/account/none.png?sign=secret"_s;
    // A failing address stands between two good ones, so the download must go on after the
    // failure. The result is shorter than the input, which means positions do not match: files[1]
    // belongs to the third address.
    const QList<UrlFilePatch> files = wait(UrlToFileServe::call({good, bad, good}));
    Console::setSink(nullptr);
    QCOMPARE(files.size(), 2);
    QCOMPARE(files[0].url, good);
    // The same address twice gives two separate files, so a caller may delete or change one
    // without losing the other.
    QVERIFY(files[0].file != files[1].file);
    QVERIFY(files[0].file.endsWith(u"-watermark-seller.png"_s));
    QCOMPARE(QFileInfo(files[0].file).absolutePath(), QFileInfo(AppFolders::temporary()).absoluteFilePath());
    QVERIFY(readAll(files[1].file).startsWith("\x89PNG"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(u"Error downloading file from "_s), qPrintable(lines[0]));
    // The address is logged without its query, which can carry a signature.
    QVERIFY(!lines[0].contains(u"secret"_s));
}

TW_TEST_GUILESS_MAIN(TestBaiduDisk)
#include "tst_baiduDisk.moc"
