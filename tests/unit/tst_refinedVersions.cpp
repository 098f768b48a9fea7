/*
 * Checks how reworked and re-uploaded pictures are named and how a picture's earlier versions are
 * read from its history folder. The naming tests call RefinedVersions directly on plain strings.
 * The reading tests fill a FakeCloudDisk and let a RefinedHistoryState read through
 * ManagerRefinedHistoryDisk, which sits on the manager, the clients and that disk. init() builds
 * this chain from the disk upwards for each test and cleanup() takes it down from the top, so no
 * test sees another's files.
 */
#include "provider/workspace/refinedHistory.h"
#include "provider/workspace/refinedVersions.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/cloudDiskClients.h"

#include "fakeCloudDisk.h"
#include "testEnvironment.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString refined = u"/apps/Tarnwick/9001_测试订单/压缩/已精修"_s;

// Sorted, so that a comparison does not depend on the order in which the disk lists its files.
QStringList pathsOf(const QList<netdisk::CloudDiskFile> &entries) {
    QStringList paths;
    for (const netdisk::CloudDiskFile &entry : entries)
        paths << entry.path;
    paths.sort();
    return paths;
}

// Fills just the id, the path and the name; other fields keep their defaults. The name is the part
// after the last slash, so ".../已精修/a.jpg" gives "a.jpg".
netdisk::CloudDiskFile fileAt(const FakeCloudDisk::Entry &entry) {
    netdisk::CloudDiskFile file;
    file.fsId = entry.fsId;
    file.path = entry.path;
    file.serverFilename = entry.path.section(u'/', -1);
    return file;
}

} // namespace

class RefinedVersionsTest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<FakeCloudDisk> m_disk;
    std::unique_ptr<CloudDiskClients> m_clients;
    std::shared_ptr<BaiduDiskManager> m_manager;
    std::unique_ptr<ManagerRefinedHistoryDisk> m_history;

    // Blocks until the reading is done and passes on its result, so the tests can check the state
    // on the next line. It needs the m_history that init() made.
    bool readHistory(RefinedHistoryState &state, const netdisk::CloudDiskFile &current) {
        return QCoro::waitFor(state.getRefinedHistory(*m_history, current));
    }

private slots:
    void init() {
        m_disk = std::make_shared<FakeCloudDisk>();
        netdisk::Endpoints endpoints;
        // Names under .invalid never resolve, so a request that went past the fake disk would fail
        // instead of reaching a real server.
        endpoints.apiBaseUrl = QUrl(u"https://disk.invalid/"_s);
        endpoints.uploadBaseUrl = QUrl(u"https://upload.invalid/"_s);
        m_clients = std::make_unique<CloudDiskClients>(endpoints, m_disk);
        m_manager = std::make_shared<BaiduDiskManager>(*m_clients, u"token"_s);
        m_history = std::make_unique<ManagerRefinedHistoryDisk>(m_manager);
        m_disk->addFolder(refined);
    }
    void cleanup() {
        // Released while the manager and the clients still exist; after that each object goes
        // before the one it was built on.
        m_disk->release();
        m_history.reset();
        m_manager.reset();
        m_clients.reset();
        m_disk.reset();
    }

    // Every version of a picture shares the folder of its first name.
    void historyFolderName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("never reworked") << refined + u"/a.jpg"_s << u"a历史修改"_s;
        QTest::newRow("reworked") << refined + u"/a_edit.jpg"_s << u"a历史修改"_s;
        QTest::newRow("reworked, re-uploaded") << refined + u"/a_edit_reload.jpg"_s << u"a历史修改"_s;
        QTest::newRow("re-uploaded, reworked") << refined + u"/a_reload_edit.png"_s << u"a历史修改"_s;
        QTest::newRow("twice reworked") << u"a_edit_edit.jpg"_s << u"a历史修改"_s;
        // Only the last dot starts the extension: "IMG.2024.01_edit.jpeg" loses ".jpeg", then
        // "_edit", and the other dots stay.
        QTest::newRow("dots in the stem")
            << refined + u"/IMG.2024.01_edit.jpeg"_s << u"IMG.2024.01历史修改"_s;
        QTest::newRow("no extension") << refined + u"/b_reload"_s << u"b历史修改"_s;
    }
    void historyFolderName() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(RefinedVersions::processHistoryFolderName(path), folder);
    }

    // The rows follow limit - 1 - number of "_edit" marks, never below 0, since the first version
    // already takes one of the limit. With limit 3, "a_edit.jpg" leaves 3 - 1 - 1 = 1; with limit
    // 2, three marks would give -2 and count as 0. A rework is allowed only while something
    // remains.
    void remainingReworks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("a") << u"a.jpg"_s << 3 << 2 << true;
        QTest::newRow("a_edit") << u"a_edit.jpg"_s << 3 << 1 << true;
        QTest::newRow("a_edit_edit: limit reached") << u"a_edit_edit.jpg"_s << 3 << 0 << false;
        QTest::newRow("a re-upload counts nothing") << u"a_edit_reload.jpg"_s << 3 << 1 << true;
        QTest::newRow("a_edit_reload_edit") << u"a_edit_reload_edit.jpg"_s << 3 << 0 << false;
        QTest::newRow("past the limit stays 0") << u"a_edit_edit_edit.jpg"_s << 2 << 0 << false;
        QTest::newRow("no rework at all") << u"a.jpg"_s << 0 << 0 << false;
    }
    void remainingReworks() {
        QFETCH(QString, name);
        QFETCH(int, limit);
        QFETCH(int, remaining);
        QFETCH(bool, allowed);
        QCOMPARE(RefinedVersions::remainingReworks(name, limit), remaining);
        QCOMPARE(RefinedVersions::canRequestRework(name, limit), allowed);
    }

    // A new mark goes behind the existing ones and before the extension, whose letter case is
    // kept.
    void nextVersionNames() {
        QCOMPARE(RefinedVersions::editedName(u"a.jpg"_s), u"a_edit.jpg"_s);
        QCOMPARE(RefinedVersions::reloadedName(u"a_edit.jpg"_s), u"a_edit_reload.jpg"_s);
        QCOMPARE(RefinedVersions::editedName(u"IMG.01.PNG"_s), u"IMG.01_edit.PNG"_s);
        // A re-upload keeps the rework count.
        QCOMPARE(RefinedVersions::reworkCount(RefinedVersions::reloadedName(u"a_edit.jpg"_s)),
                 RefinedVersions::reworkCount(u"a_edit.jpg"_s));
        // The history folder lies beside the picture, inside the same parent folder.
        QCOMPARE(RefinedVersions::historyFolderPath(refined + u"/a_edit_reload.jpg"_s),
                 refined + u"/a历史修改"_s);
    }

    // The history of a_edit_reload.jpg is read from "a历史修改", pictures only, not below it.
    void historyIsReadFromTheSharedFolder() {
        const auto current = m_disk->addFile(refined + u"/a_edit_reload.jpg"_s);
        m_disk->addFile(refined + u"/a历史修改/a.jpg"_s);
        m_disk->addFile(refined + u"/a历史修改/a_edit.jpg"_s);
        // This file and the next are decoys: one lies a level too deep, the other belongs to
        // picture b. Neither may show up in the history of a.
        m_disk->addFile(refined + u"/a历史修改/deeper/x.jpg"_s);
        m_disk->addFile(refined + u"/b历史修改/b.jpg"_s);
        RefinedHistoryState state;
        // A choice made before the reading must not outlast it; the index is expected to be 0
        // afterwards.
        state.chooseComparison(0);
        QVERIFY(readHistory(state, fileAt(current)));
        QCOMPARE(pathsOf(state.history().value()),
                 QStringList({refined + u"/a历史修改/a.jpg"_s, refined + u"/a历史修改/a_edit.jpg"_s}));
        QCOMPARE(state.current().path, current.path);
        // The folder was already there, so reading must not try to create it.
        QCOMPARE(m_disk->calls(u"create"_s), 0);
        QCOMPARE(state.compareIndex().value(), 0); // each opening compares with the newest earlier version
    }

    void missingFolderIsCreated() {
        const auto current = m_disk->addFile(refined + u"/c.jpg"_s);
        m_disk->addFile(refined + u"/c历史修改.jpg"_s); // a file of that name is no history folder
        RefinedHistoryState state;
        QVERIFY(readHistory(state, fileAt(current)));
        QVERIFY(state.history().value().isEmpty());
        // QVERIFY leaves the test on failure, so the next line never dereferences an empty
        // optional.
        QVERIFY(m_disk->find(refined + u"/c历史修改"_s).has_value());
        QVERIFY(m_disk->find(refined + u"/c历史修改"_s)->isDir);
        // Without earlier versions the count is 0, not 1: the current version is an entry only
        // beside others. The comparison then falls back to the current picture.
        QCOMPARE(state.entryCount(), 0);
        QCOMPARE(state.comparison().path, current.path);
    }

    // The earlier listing stays when the folder cannot be made, but never another picture's.
    void folderThatCannotBeMadeKeepsOnlyThisPicturesListing() {
        const auto a = m_disk->addFile(refined + u"/a_edit.jpg"_s);
        const auto b = m_disk->addFile(refined + u"/b.jpg"_s);
        m_disk->addFile(refined + u"/a历史修改/a.jpg"_s);
        RefinedHistoryState state;
        QVERIFY(readHistory(state, fileAt(a)));
        QCOMPARE(state.history().value().size(), 1);

        m_disk->refuse(refined + u"/a历史修改"_s, 31061);
        m_disk->refuse(refined + u"/b历史修改"_s, 31061);
        // The failed reading of b returns false, yet the state has already moved on to b. The one
        // entry listed for a must be gone, or it would pass for a version of b.
        QVERIFY(!readHistory(state, fileAt(b)));
        QVERIFY(state.history().value().isEmpty());
        QCOMPARE(state.current().path, b.path);
    }

    // Entry 0 is the current version; compareIndex -1 chooses it, i the earlier version i.
    void comparisonFollowsTheChosenEntry() {
        RefinedHistoryState state;
        netdisk::CloudDiskFile current, first, second;
        current.path = refined + u"/a_edit_edit.jpg"_s;
        first.path = refined + u"/a历史修改/a_edit.jpg"_s;
        second.path = refined + u"/a历史修改/a.jpg"_s;
        // Setting the versions selects index 0, the first earlier version, which is entry 1. An
        // entry number is thus the index plus 1.
        state.setVersions(current, {first, second});
        QCOMPARE(state.entryCount(), 3);
        QCOMPARE(state.entry(0).path, current.path);
        QCOMPARE(state.entry(2).path, second.path);
        QCOMPARE(state.comparison().path, first.path);
        QVERIFY(state.isComparison(1));
        QVERIFY(!state.isComparison(0));

        // Counts real changes only: 0 to -1 and -1 to 1 make two, while the refused entry 3 adds
        // none.
        QSignalSpy changed(&state.compareIndex(), &ObservableBase::changed);
        state.chooseComparison(0);
        QCOMPARE(state.compareIndex().value(), -1);
        QCOMPARE(state.comparison().path, current.path);
        QVERIFY(state.isComparison(0));
        state.chooseComparison(2);
        QCOMPARE(state.compareIndex().value(), 1);
        QCOMPARE(state.comparison().path, second.path);
        QVERIFY(state.isComparison(2) && !state.isComparison(1));
        state.chooseComparison(3); // no such entry
        QCOMPARE(state.compareIndex().value(), 1);
        QCOMPARE(changed.count(), 2);

        // With no earlier version the current one is compared with itself.
        state.setVersions(current, {});
        // The index was 1 before the list became empty, so this also shows that an old choice does
        // not point past the end.
        QCOMPARE(state.comparison().path, current.path);
        QVERIFY(state.isComparison(0));
    }

    void titleNamesTheLimit() { QCOMPARE(RefinedHistoryState::title(3), u"单图重修次数不超过3次"_s); }
};

TW_TEST_GUILESS_MAIN(RefinedVersionsTest)
#include "tst_refinedVersions.moc"
