/*
 * Runs the disk manager against an in-memory disk and checks both the resulting tree and the
 * number of requests it took. init() stacks three objects, the fake disk, the clients that talk to
 * it and the manager on top, and cleanup() takes them down in reverse. Tests put files and folders
 * on the disk, or set a refusal, a dropped connection or a hang for a path, then wait for the
 * manager's coroutine and look at the disk. Folder names are passed relative to the application
 * folder, while the disk and the listings use full paths.
 */
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "utils/taskUtils.h"

#include "fakeCloudDisk.h"
#include "testEnvironment.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Takes the task by value and moves it on, since a task has a single owner. It blocks until the
// task ends, so a hung listing has to be awaited in another way.
template <typename T> T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

const QString order = u"9001_测试订单"_s;
const QString orderPath = u"/apps/Tarnwick/9001_测试订单"_s;

// Despite the name, these are full paths, in the order of the listing, so comparisons check the
// sorting too.
QStringList namesOf(const QList<CloudDiskFile> &entries) {
    QStringList names;
    for (const CloudDiskFile &entry : entries)
        names << entry.path;
    return names;
}

} // namespace

// BaiduDiskManager over an in-memory disk: what it asks the disk, what it makes of the answers.
class TestBaiduDiskManager : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void folderCheckCompletesTheTree_data();
    void folderCheckCompletesTheTree();
    void folderCheckStopsAtTheFirstFailure_data();
    void folderCheckStopsAtTheFirstFailure();

    void listsOneFolderByName();
    void picturesWithAndWithoutSubFolders_data();
    void picturesWithAndWithoutSubFolders();
    void findFileMatchesPathAndId();

    void moveKeepsBothOnAClash();
    void refusedMoveLeavesTheRestMoved();

    void createFolderRefusesAnExistingOne();
    void hungListingAnswersOnceReleased();
    void membershipLevelSetsThePartSize();

private:
    // Shared with the clients, so the tests can change the disk's contents and faults while the
    // manager is using it.
    std::shared_ptr<FakeCloudDisk> m_disk;
    std::unique_ptr<CloudDiskClients> m_clients;
    std::unique_ptr<BaiduDiskManager> m_manager;
};

void TestBaiduDiskManager::init() {
    m_disk = std::make_shared<FakeCloudDisk>();
    netdisk::Endpoints endpoints;
    // Names under .invalid do not resolve, so a request that went past the fake disk could not
    // reach a real host.
    endpoints.apiBaseUrl = QUrl(u"https://disk.invalid/"_s);
    endpoints.uploadBaseUrl = QUrl(u"https://upload.invalid/"_s);
    m_clients = std::make_unique<CloudDiskClients>(endpoints, m_disk);
    m_manager = std::make_unique<BaiduDiskManager>(*m_clients, u"token"_s);
}

void TestBaiduDiskManager::cleanup() {
    // Requests still held are let go before the objects above the disk are destroyed. The manager
    // was built on *m_clients and therefore has to go before it.
    m_disk->release();
    m_manager.reset();
    m_clients.reset();
    m_disk.reset();
}

// ---- the order folder tree -------------------------------------------------------------------

void TestBaiduDiskManager::folderCheckCompletesTheTree_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<int>("created"); // folders the check has to create
    // The sum is app folder, order folder, two variants and five stages for each variant: 14.
    // /apps adds nothing, as creating a folder brings its missing parents along, so the next row
    // has the same sum.
    QTest::newRow("empty disk, no /apps") << QStringList{} << 1 + 1 + 2 + 10;
    QTest::newRow("no app folder") << QStringList{u"/apps"_s} << 1 + 1 + 2 + 10;
    QTest::newRow("app folder only") << QStringList{u"/apps/Tarnwick"_s} << 1 + 2 + 10;
    // Adding the two stages also creates the order folder and the first variant. Left to create
    // are the other variant, three stages of the first and five of the second: 1 + 8.
    QTest::newRow("one variant with two stages")
        << QStringList{orderPath + u"/原图/未处理原图"_s, orderPath + u"/原图/已精修"_s} << 1 + 8;
    QStringList complete;
    for (const QString &variant : {BaiduDiskManager::originalVariant, BaiduDiskManager::compressedVariant})
        for (const QString &stage : BaiduDiskManager::stageFolderNames())
            complete << orderPath + u'/' + variant + u'/' + stage;
    QTest::newRow("complete") << complete << 0;
}

void TestBaiduDiskManager::folderCheckCompletesTheTree() {
    QFETCH(QStringList, present);
    QFETCH(int, created);
    for (const QString &path : present)
        m_disk->addFolder(path);

    QVERIFY(wait(m_manager->checkOrderFolderIntegrity(order)));
    QStringList expected;
    for (const QString &variant : {BaiduDiskManager::originalVariant, BaiduDiskManager::compressedVariant}) {
        expected << orderPath + u'/' + variant;
        for (const QString &stage : BaiduDiskManager::stageFolderNames())
            expected << orderPath + u'/' + variant + u'/' + stage;
    }
    expected.sort();
    // The stage folders are completed in the background.
    QTRY_COMPARE(m_disk->pathsUnder(orderPath), expected);
    // Counted once the tree is complete. A folder requested again although it existed would raise
    // this number even if the tree looked right.
    QCOMPARE(m_disk->calls(u"create"_s), created);
    // Nothing was made twice under another name.
    QCOMPARE(m_disk->pathsUnder(u"/apps"_s).size(), expected.size() + 2);
}

// The faults lie one step deeper in each row, from the first listing to the creation of a variant,
// so every stage of the check is stopped once.
void TestBaiduDiskManager::folderCheckStopsAtTheFirstFailure_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("drop"); // no answer instead of the disk's refusal
    QTest::newRow("listing /apps refused") << u"/apps"_s << false;
    QTest::newRow("listing the app folder dropped") << u"/apps/Tarnwick"_s << true;
    QTest::newRow("creating the order folder refused") << orderPath << false;
    QTest::newRow("creating a variant dropped") << orderPath + u"/压缩"_s << true;
}

void TestBaiduDiskManager::folderCheckStopsAtTheFirstFailure() {
    QFETCH(QString, failing);
    QFETCH(bool, drop);
    m_disk->addFolder(u"/apps/Tarnwick"_s);
    if (drop)
        m_disk->dropConnection(failing);
    else
        m_disk->refuse(failing, -6);

    QVERIFY(!wait(m_manager->checkOrderFolderIntegrity(order)));
    // No stage folder is started after a failed check.
    QTest::qWait(50);
    // The order folder's path has three slashes, a variant's four and a stage's five. At most four
    // thus allows a variant made before the failure, but no stage folder.
    for (const QString &path : m_disk->pathsUnder(orderPath))
        QVERIFY2(path.count(u'/') <= 4, qPrintable(path));
}

// ---- listings -------------------------------------------------------------------------------

void TestBaiduDiskManager::listsOneFolderByName() {
    m_disk->addFile(orderPath + u"/原图/未处理原图/b.jpg"_s);
    m_disk->addFile(orderPath + u"/原图/未处理原图/a.jpg"_s, 77);
    m_disk->addFolder(orderPath + u"/原图/未处理原图/sub"_s);
    m_disk->addFile(orderPath + u"/原图/未处理原图/sub/deeper.jpg"_s);

    const QList<CloudDiskFile> listing = wait(m_manager->getFileList(order + u"/原图/未处理原图"_s));
    const QString folder = orderPath + u"/原图/未处理原图/"_s;
    // Files and the folder come back sorted by name. deeper.jpg is missing because only the
    // folder's direct entries are listed.
    QCOMPARE(namesOf(listing), (QStringList{folder + u"a.jpg"_s, folder + u"b.jpg"_s, folder + u"sub"_s}));
    QCOMPARE(listing.at(0).size, 77);
    QCOMPARE(listing.at(0).fsId, m_disk->find(folder + u"a.jpg"_s)->fsId);
    QCOMPARE(listing.at(2).isdir, 1);

    // A folder that is not there, and a listing that gets no answer, list nothing.
    QVERIFY(wait(m_manager->getFileList(order + u"/missing"_s)).isEmpty());
    m_disk->dropConnection(orderPath + u"/原图/未处理原图"_s);
    QVERIFY(wait(m_manager->getFileList(order + u"/原图/未处理原图"_s)).isEmpty());
}

void TestBaiduDiskManager::picturesWithAndWithoutSubFolders_data() {
    QTest::addColumn<bool>("recursion");
    QTest::addColumn<int>("num");
    QTest::addColumn<QStringList>("expected"); // names under the order folder
    QTest::newRow("own pictures") << false << 100 << QStringList{u"a.jpg"_s, u"c.png"_s};
    QTest::newRow("with sub-folders") << true << 100 << QStringList{u"a.jpg"_s, u"c.png"_s, u"原图/d.jpg"_s};
    // Three pictures match with sub-folders included, so a limit of 2 cuts off the last one.
    QTest::newRow("at most num") << true << 2 << QStringList{u"a.jpg"_s, u"c.png"_s};
}

// Includes a text file and a folder whose name merely begins with the order's name; neither may
// contribute to the result.
void TestBaiduDiskManager::picturesWithAndWithoutSubFolders() {
    QFETCH(bool, recursion);
    QFETCH(int, num);
    QFETCH(QStringList, expected);
    m_disk->addFile(orderPath + u"/a.jpg"_s);
    m_disk->addFile(orderPath + u"/b.txt"_s);
    m_disk->addFile(orderPath + u"/c.png"_s);
    m_disk->addFile(orderPath + u"/原图/d.jpg"_s);
    m_disk->addFile(u"/apps/Tarnwick/9001_测试订单其他/e.jpg"_s); // a name sharing the prefix

    QStringList names;
    for (const QString &path : namesOf(wait(m_manager->getImgList(num, order, recursion))))
        names << path.mid(orderPath.size() + 1);
    QCOMPARE(names, expected);
    // One request serves the whole query, with or without sub-folders; the manager does not ask
    // folder by folder.
    QCOMPARE(m_disk->calls(u"imagelist"_s, orderPath), 1);
}

void TestBaiduDiskManager::findFileMatchesPathAndId() {
    const FakeCloudDisk::Entry file = m_disk->addFile(orderPath + u"/a.jpg"_s);
    const std::optional<CloudDiskFile> found = wait(m_manager->findFile(file.path));
    QVERIFY(found);
    QCOMPARE(found->fsId, file.fsId);
    QVERIFY(wait(m_manager->findFile(file.path, file.fsId)));
    // Another file now under the same name is not the one asked for.
    QVERIFY(!wait(m_manager->findFile(file.path, file.fsId + 1000)));
    QVERIFY(!wait(m_manager->findFile(orderPath + u"/gone.jpg"_s)));
    // The refusal is set on the folder and not on the file, so this shows that the lookup goes
    // through the folder's listing and finds nothing when that fails.
    m_disk->refuse(orderPath, -6);
    QVERIFY(!wait(m_manager->findFile(file.path)));
}

// ---- moves and folders ----------------------------------------------------------------------

void TestBaiduDiskManager::moveKeepsBothOnAClash() {
    const QString from = orderPath + u"/原图/未处理原图/a.jpg"_s;
    const QString refined = orderPath + u"/原图/已精修"_s;
    const FakeCloudDisk::Entry moving = m_disk->addFile(from);
    const FakeCloudDisk::Entry already = m_disk->addFile(refined + u"/a.jpg"_s);

    // Each entry names the source path, the destination folder and the name to use there.
    wait(m_manager->moveFile({{from, refined, u"a.jpg"_s}}));
    QVERIFY(!m_disk->find(from));
    QCOMPARE(m_disk->find(refined + u"/a.jpg"_s)->fsId, already.fsId);
    const std::optional<FakeCloudDisk::Entry> copy = m_disk->find(refined + u"/a(1).jpg"_s);
    QVERIFY(copy);
    // The same id under the new name proves that the file itself was moved, while the one already
    // there kept its name and id.
    QCOMPARE(copy->fsId, moving.fsId);
    QCOMPARE(m_disk->calls(u"filemanager"_s), 1);
}

void TestBaiduDiskManager::refusedMoveLeavesTheRestMoved() {
    const QString folder = orderPath + u"/原图/未处理原图/"_s;
    const QString dest = orderPath + u"/原图/顾客初选"_s;
    m_disk->addFolder(dest);
    m_disk->addFile(folder + u"a.jpg"_s);
    m_disk->addFile(folder + u"b.jpg"_s);
    m_disk->refuse(folder + u"a.jpg"_s, -7);

    // The refused and the missing file come before b.jpg, so a manager that stopped at the first
    // problem would leave b.jpg behind.
    wait(m_manager->moveFile({{folder + u"a.jpg"_s, dest, u"a.jpg"_s},
                              {folder + u"missing.jpg"_s, dest, u"missing.jpg"_s},
                              {folder + u"b.jpg"_s, dest, u"b.jpg"_s}}));
    QVERIFY(m_disk->find(folder + u"a.jpg"_s));
    QVERIFY(m_disk->find(dest + u"/b.jpg"_s));
    QVERIFY(!m_disk->find(dest + u"/missing.jpg"_s));
    // The three moves travel in one request, and the disk decides on each entry separately.
    QCOMPARE(m_disk->calls(u"filemanager"_s), 1);
}

void TestBaiduDiskManager::createFolderRefusesAnExistingOne() {
    QVERIFY(wait(m_manager->createFolder(order + u"/new"_s)));
    QVERIFY(m_disk->find(orderPath + u"/new"_s)->isDir);
    // The disk is asked not to rename: an existing folder is a failure, not a second folder.
    QVERIFY(!wait(m_manager->createFolder(u"/"_s + order + u"/new"_s)));
    QCOMPARE(m_disk->pathsUnder(orderPath), QStringList{orderPath + u"/new"_s});
    // Both attempts reached the disk under the same path, so a leading slash in the argument makes
    // no difference.
    QCOMPARE(m_disk->calls(u"create"_s, orderPath + u"/new"_s), 2);
}

// ---- waiting and the membership level --------------------------------------------------------

void TestBaiduDiskManager::hungListingAnswersOnceReleased() {
    m_disk->addFile(orderPath + u"/a.jpg"_s);
    m_disk->hang(orderPath);
    // An optional tells "not answered yet" from "answered with an empty list", which a plain list
    // could not.
    std::optional<QList<CloudDiskFile>> listing;
    QObject context;
    onFinished(m_manager->getFileList(order), &context,
               [&listing](QList<CloudDiskFile> entries) { listing = std::move(entries); });
    QTRY_COMPARE(m_disk->waiting(), 1);
    // Gives a premature answer time to arrive before the next check.
    QTest::qWait(20);
    QVERIFY(!listing);
    // The fault is lifted before the release, so a further request for this folder would not be
    // held again.
    m_disk->clearFault(orderPath);
    m_disk->release();
    QTRY_VERIFY(listing);
    QCOMPARE(namesOf(*listing), QStringList{orderPath + u"/a.jpg"_s});
}

void TestBaiduDiskManager::membershipLevelSetsThePartSize() {
    constexpr qint64 mib = 1024 * 1024;
    // Until a level has been read, the smallest part size applies; level 2 raises it from 4 MiB to
    // 32 MiB below.
    QCOMPARE(m_clients->partSize(), 4 * mib);
    m_disk->setVipType(2);
    wait(m_manager->getVipInfo());
    QCOMPARE(m_clients->vipType(), 2);
    QCOMPARE(m_clients->partSize(), 32 * mib);
    // A failed read keeps the level known so far.
    m_disk->setVipType(1);
    m_disk->dropConnection(QString());
    wait(m_manager->getVipInfo());
    // The disk now reports level 1, so a read that got through would show here as 1. The level
    // stays at 2 because the call had no answer.
    QCOMPARE(m_clients->vipType(), 2);
}

TW_TEST_GUILESS_MAIN(TestBaiduDiskManager)
#include "tst_baiduDiskManager.moc"
