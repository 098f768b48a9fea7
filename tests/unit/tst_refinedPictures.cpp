/*
 * Tests the handling of retouched pictures in an order: rework, re-upload, history, and what
 * happens when uploads arrive. RefinedPictures gets five services, of which the disk and the host
 * are faked here and the desktop and chat come from shared fakes. A new version is uploaded into
 * two parallel folder trees first, then the previous one is moved to a history folder, and only
 * after that do the list, the chat and the tab follow. The tests read this order from the disk's
 * recorded steps and check that a failure at one stage leaves the later ones undone. Each test
 * starts with new objects from init().
 */
#include "answerCopy.h"
#include "models/order/orderPhaseData.h"
#include "provider/common/appEvents.h"
#include "provider/workspace/refinedPictures.h"

#include "refinedFakes.h"
#include "testEnvironment.h"
#include "workspaceFakes.h"

#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The three paths build on each other and rely on globals in one source file being initialised
// from top to bottom.
const QString order = u"/apps/Tarnwick/9001_林小满"_s;
const QString refined = order + u"/压缩/已精修"_s;
// A picture has the same file name in both trees: compressed under `refined`, full size under this
// folder.
const QString refinedOriginals = order + u"/原图/已精修"_s;

// Serves tasks without a result as well, since a void expression may be returned. The move is
// needed because QCoro tasks cannot be copied.
template <typename T> T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// A disk of paths: uploads land in "已精修" of both trees, moves relocate, each step can fail.
class PathDisk final : public RefinedDisk {
public:
    // Holds files only, as a flat set. A folder exists as long as some path lies below it.
    QSet<QString> paths;
    QList<QList<netdisk::MoveItem>> moveCalls;
    QStringList steps; // "download", "upload <name>", "move"
    bool downloadFails = false;
    bool uploadFails = false;
    bool createFails = false;
    // Each entry built by file() takes a new id, so the same path asked for twice gives different
    // ids. That is why the tests compare paths and not whole pictures.
    qint64 nextFsId = 100;

    QCoro::Task<QList<netdisk::CloudDiskFile>> listFolder(QString path) override {
        QList<netdisk::CloudDiskFile> entries;
        QSet<QString> seen;
        for (const QString &p : std::as_const(paths)) {
            // The slash belongs to the comparison; without it a folder "/x/a" would also list what
            // lies in "/x/ab".
            if (!p.startsWith(path + u'/'))
                continue;
            // Cuts the path down to the direct child: for the folder "/x", both "/x/h/a.jpg" and
            // "/x/h/b.jpg" give "h", which is then listed once.
            const QString child = p.mid(path.size() + 1).section(u'/', 0, 0);
            if (seen.contains(child))
                continue;
            seen.insert(child);
            netdisk::CloudDiskFile entry;
            entry.path = path + u'/' + child;
            // More path behind the child means that the child is a folder.
            entry.isdir = p.mid(path.size() + 1).contains(u'/') ? 1 : 0;
            entries << entry;
        }
        co_return answerCopy(entries);
    }
    // Looks at direct children only, so pictures moved into a history folder below this one do not
    // appear. The second argument is ignored.
    QCoro::Task<QList<netdisk::CloudDiskFile>> listPictures(QString path, int) override {
        QList<netdisk::CloudDiskFile> entries;
        for (const QString &p : std::as_const(paths))
            if (QFileInfo(p).path() == path && p.endsWith(u".jpg"_s))
                entries << file(p);
        co_return answerCopy(entries);
    }
    QCoro::Task<bool> createFolder(QString path) override {
        if (createFails)
            co_return false;
        // A marker file stands in for the empty folder, so listFolder can find it. listPictures
        // passes over it because it is no .jpg.
        paths.insert(path + u"/.folder"_s);
        co_return true;
    }
    QCoro::Task<std::optional<QString>> download(netdisk::CloudDiskFile entry) override {
        // Written down before the outcome is known, so a failed attempt still appears among the
        // steps. Upload and move do the same.
        steps << u"download"_s;
        // A path missing from the disk fails too, so a stale entry cannot be downloaded.
        if (downloadFails || !paths.contains(entry.path))
            co_return std::nullopt;
        co_return u"/tmp/local/"_s + QFileInfo(entry.path).fileName();
    }
    QCoro::Task<std::optional<BaiduImageFile>> uploadRefined(QString, QString, QString fileName) override {
        steps << u"upload "_s + fileName;
        // Leaves before either path is added; a failed upload has no effect on the disk.
        if (uploadFails)
            co_return std::nullopt;
        const BaiduImageFile picture = pictureAt(fileName);
        paths.insert(picture.file.path);
        paths.insert(picture.oriFile->path);
        co_return answerCopy(picture);
    }
    // Works through the moves in order and stops at the first source that is not there. Moves made
    // before that stay made, and the call is recorded in either case.
    QCoro::Task<bool> moveFiles(QList<netdisk::MoveItem> moves) override {
        steps << u"move"_s;
        moveCalls << moves;
        for (const netdisk::MoveItem &move : std::as_const(moves)) {
            if (!paths.remove(move.path))
                co_return false;
            paths.insert(move.dest + u'/' + move.newname);
        }
        co_return true;
    }

    netdisk::CloudDiskFile file(const QString &path) {
        netdisk::CloudDiskFile entry;
        entry.fsId = nextFsId++;
        entry.path = path;
        entry.serverFilename = QFileInfo(path).fileName();
        return entry;
    }
    // Only describes a picture and stores nothing; addPicture() is the one that puts both files on
    // the disk.
    BaiduImageFile pictureAt(const QString &name) {
        return {file(refined + u'/' + name), file(refinedOriginals + u'/' + name)};
    }
    BaiduImageFile addPicture(const QString &name) {
        const BaiduImageFile picture = pictureAt(name);
        paths.insert(picture.file.path);
        paths.insert(picture.oriFile->path);
        return picture;
    }
};

class FakeHost final : public RefinedPicturesHost {
public:
    // With a limit of 3, a picture without any "_edit" in its name has two reworks left.
    int limit = 3;
    int phase = OrderPhase::awaitingRetouching;
    QList<int> phaseUpdates;
    QList<BaiduImageFile> refinedList;
    int refreshes = 0;
    int phaseChecks = 0;

    qint64 orderId() const override { return 9001; }
    QString orderDirName() const override { return u"9001_林小满"_s; }
    int reworkLimit() const override { return limit; }
    int sellerPhase() const override { return phase; }
    QCoro::Task<void> updatePhases(int next) override {
        phaseUpdates << next;
        co_return; // the backend's answer comes later: the local phase stays until then
    }
    // Newest first: a picture uploaded later stands before the earlier ones.
    void addRefined(const BaiduImageFile &picture) override { refinedList.prepend(picture); }
    // Replaces in place, so a reworked picture keeps its position in the list. An unknown path
    // changes nothing.
    void replaceRefined(const QString &oldPath, const BaiduImageFile &picture) override {
        for (BaiduImageFile &entry : refinedList)
            if (entry.file.path == oldPath)
                entry = picture;
    }
    QCoro::Task<void> refreshRefinedTab() override {
        ++refreshes;
        co_return;
    }
    QCoro::Task<void> checkOrderPhase() override {
        ++phaseChecks;
        co_return;
    }
};

QStringList pathsOf(const QList<BaiduImageFile> &pictures) {
    QStringList paths;
    for (const BaiduImageFile &picture : pictures)
        paths << picture.file.path;
    return paths;
}

} // namespace

class RefinedPicturesTest : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the spies and m_pictures go before the services
    // they use.
    std::unique_ptr<PathDisk> m_disk;
    std::unique_ptr<FakeRefinedDesktop> m_desktop;
    std::unique_ptr<FakeHost> m_host;
    std::unique_ptr<FakeWorkspaceChat> m_chat;
    std::unique_ptr<AppEvents> m_events;
    std::unique_ptr<RefinedPictures> m_pictures;
    std::unique_ptr<QSignalSpy> m_errors;
    std::unique_ptr<QSignalSpy> m_successes;

    QStringList errorTexts() const {
        QStringList texts;
        // The text of a toast is the first argument of its signal.
        for (const QList<QVariant> &call : std::as_const(*m_errors))
            texts << call.first().toString();
        return texts;
    }
    QStringList successTexts() const {
        QStringList texts;
        for (const QList<QVariant> &call : std::as_const(*m_successes))
            texts << call.first().toString();
        return texts;
    }

private slots:
    void init() {
        m_disk = std::make_unique<PathDisk>();
        m_desktop = std::make_unique<FakeRefinedDesktop>();
        m_host = std::make_unique<FakeHost>();
        m_chat = std::make_unique<FakeWorkspaceChat>();
        m_events = std::make_unique<AppEvents>();
        // The spies are attached before the tested object exists, so toasts from its construction
        // on are recorded.
        m_errors = std::make_unique<QSignalSpy>(m_events.get(), &AppEvents::errorToastRequested);
        m_successes = std::make_unique<QSignalSpy>(m_events.get(), &AppEvents::successToastRequested);
        m_pictures = std::make_unique<RefinedPictures>(
            RefinedPictures::Services{*m_host, *m_disk, *m_desktop, *m_chat, *m_events});
    }
    // Has to run before the next init(), which replaces the services one by one. By then neither
    // m_pictures nor the spies may still refer to the old ones.
    void cleanup() {
        m_pictures.reset();
        m_errors.reset();
        m_successes.reset();
    }

    // The number left is the limit minus one minus the count of "_edit" in the name: 3 - 1 - 0 = 2
    // for a, then 1, then 0. At 0 the rework is refused.
    void reworkIsOfferedUpToTheLimit_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a") << u"a.jpg"_s << u"申请重修（剩余2次）"_s << false;
        QTest::newRow("a_edit") << u"a_edit.jpg"_s << u"申请重修（剩余1次）"_s << false;
        QTest::newRow("a_edit_edit") << u"a_edit_edit.jpg"_s << u"申请重修（剩余0次）"_s << true;
    }
    void reworkIsOfferedUpToTheLimit() {
        QFETCH(QString, name);
        QFETCH(QString, entry);
        QFETCH(bool, refused);
        const BaiduImageFile picture = m_disk->addPicture(name);
        QCOMPARE(RefinedPictures::reworkEntryText(picture, m_host->limit), entry);
        m_desktop->editorSaves.reset(); // the editor closes without saving
        wait(m_pictures->editAndUpdateRefinedImg(picture));
        QCOMPARE(errorTexts(), refused ? QStringList{u"该图片已达重修上限"_s} : QStringList());
        // A refusal comes before the disk is touched. An allowed rework has to download first, and
        // as nothing was saved in the editor, no upload follows.
        QCOMPARE(m_disk->steps, refused ? QStringList() : QStringList{u"download"_s});
    }

    void reworkStopsEarly_data() {
        QTest::addColumn<bool>("withOriginal");
        QTest::addColumn<bool>("downloadFails");
        QTest::addColumn<QString>("error");
        QTest::newRow("no original") << false << false << u"原图缺失，请重试"_s;
        QTest::newRow("download failed") << true << true << u"图片获取失败，请重试"_s;
    }
    void reworkStopsEarly() {
        QFETCH(bool, withOriginal);
        QFETCH(bool, downloadFails);
        QFETCH(QString, error);
        BaiduImageFile picture = m_disk->addPicture(u"a.jpg"_s);
        // The record loses its original while the file stays on the disk, so it is the missing
        // field that stops the rework.
        if (!withOriginal)
            picture.oriFile.reset();
        m_disk->downloadFails = downloadFails;
        wait(m_pictures->editAndUpdateRefinedImg(picture));
        QCOMPARE(errorTexts(), QStringList{error});
        // In both cases the editor is not reached, so nothing can be marked up on a picture that
        // could not be replaced later.
        QVERIFY(m_desktop->savePaths.isEmpty());
        QVERIFY(m_disk->moveCalls.isEmpty());
    }

    // The marked-up version goes up as "_edit", then the previous one moves into the history
    // folders of both trees in one call; the list, the group and the tab follow.
    void reworkReplacesTheVersion() {
        const BaiduImageFile picture = m_disk->addPicture(u"a.jpg"_s);
        // The other picture comes first in the list, so the check below can tell a replacement in
        // place from one that moves to the front.
        m_host->refinedList = {m_disk->addPicture(u"b.jpg"_s), picture};
        wait(m_pictures->editAndUpdateRefinedImg(picture));
        QCOMPARE(m_desktop->savePaths, QStringList{u"/tmp/tw/a_edit.jpg"_s});
        // The upload must come before the move. If it fails, the old version is still where it was
        // and the order is not left without the picture.
        QCOMPARE(m_disk->steps, QStringList({u"download"_s, u"upload a_edit.jpg"_s, u"move"_s}));
        QCOMPARE(m_disk->moveCalls.size(), 1);
        QVERIFY(m_disk->paths.contains(refined + u"/a历史修改/a.jpg"_s));
        QVERIFY(m_disk->paths.contains(refinedOriginals + u"/a历史修改/a.jpg"_s));
        QVERIFY(!m_disk->paths.contains(refined + u"/a.jpg"_s));
        QVERIFY(m_disk->paths.contains(refined + u"/a_edit.jpg"_s));
        QCOMPARE(pathsOf(m_host->refinedList),
                 QStringList({refined + u"/b.jpg"_s, refined + u"/a_edit.jpg"_s}));
        // The message names the picture by its plain base name, without suffix or extension.
        QCOMPARE(m_chat->sent, (QList<std::pair<QString, QString>>{
                                   {u"@MLRD#9001"_s, u"我想要重修这张图：a，要求已上传请及时查看。"_s}}));
        QCOMPARE(m_host->refreshes, 1);
        QCOMPARE(m_desktop->events, QStringList({u"progress 图片同步中..."_s, u"closed"_s}));
        QVERIFY(errorTexts().isEmpty());
        // One rework fewer is left.
        QCOMPARE(RefinedPictures::reworkEntryText(m_host->refinedList.last(), 3), u"申请重修（剩余1次）"_s);
    }

    void failedReworkUploadChangesNothing() {
        const BaiduImageFile picture = m_disk->addPicture(u"a.jpg"_s);
        m_host->refinedList = {picture};
        // A cheap snapshot: Qt containers share their data until one of them is changed.
        const QSet<QString> before = m_disk->paths;
        m_disk->uploadFails = true;
        wait(m_pictures->editAndUpdateRefinedImg(picture));
        QCOMPARE(m_desktop->alerts, QStringList{u"同步失败|请检查网络连接|确定"_s});
        // The progress display is closed on failure as well, or it would stay in front of the
        // user.
        QVERIFY(!m_desktop->progressOpen);
        QCOMPARE(m_disk->paths, before);
        QCOMPARE(pathsOf(m_host->refinedList), QStringList{picture.file.path});
        // The group must not hear of a version that did not arrive.
        QVERIFY(m_chat->sent.isEmpty());
    }

    // a_edit re-uploaded is stored as a_edit_reload; a_edit moves into "a历史修改" afterwards.
    void reuploadAddsReloadVersion() {
        const BaiduImageFile picture = m_disk->addPicture(u"a_edit.jpg"_s);
        m_host->refinedList = {picture};
        QVERIFY(wait(m_pictures->reloadRefinedImg(picture)));
        // There is no download here, unlike in a rework, because the new picture comes from the
        // user's own disk.
        QCOMPARE(m_disk->steps, QStringList({u"upload a_edit_reload.jpg"_s, u"move"_s}));
        QVERIFY(m_disk->paths.contains(refined + u"/a历史修改/a_edit.jpg"_s));
        QVERIFY(m_disk->paths.contains(refinedOriginals + u"/a历史修改/a_edit.jpg"_s));
        QCOMPARE(pathsOf(m_host->refinedList), QStringList{refined + u"/a_edit_reload.jpg"_s});
        // "_reload" does not count as a rework: a_edit_reload has one left, just as a_edit had.
        QCOMPARE(RefinedPictures::reworkEntryText(m_host->refinedList.first(), 3),
                 RefinedPictures::reworkEntryText(picture, 3));
        QCOMPARE(successTexts(), QStringList{u"重新上传成功"_s});
        QCOMPARE(m_chat->sent.size(), 1);
        QCOMPARE(m_chat->sent.first().second, u"我更新了1张精修图"_s);
        QCOMPARE(m_host->refreshes, 1);
        QVERIFY(m_desktop->events.contains(u"upload toast"_s));
    }

    void failedReuploadLeavesTheDiskAsItWas() {
        const BaiduImageFile picture = m_disk->addPicture(u"a_edit.jpg"_s);
        m_host->refinedList = {picture};
        const QSet<QString> before = m_disk->paths;
        m_disk->uploadFails = true;
        // The result tells the caller that nothing was replaced; the user is told through the
        // alert checked below.
        QVERIFY(!wait(m_pictures->reloadRefinedImg(picture)));
        QCOMPARE(m_disk->paths, before);
        QVERIFY(m_disk->moveCalls.isEmpty());
        QCOMPARE(m_desktop->alerts, QStringList{u"上传失败，请检查网络连接"_s});
        QCOMPARE(pathsOf(m_host->refinedList), QStringList{picture.file.path});
        QVERIFY(successTexts().isEmpty());
        QVERIFY(m_chat->sent.isEmpty());
    }

    void reuploadWithoutPickOrOriginalDoesNothing() {
        BaiduImageFile picture = m_disk->addPicture(u"a.jpg"_s);
        // The two missing conditions are tried one at a time: first no file is picked though the
        // original is there, then a file is picked but the original is gone. Both end silently
        // with false.
        m_desktop->picked.clear();
        QVERIFY(!wait(m_pictures->reloadRefinedImg(picture)));
        m_desktop->picked = {u"/home/me/new.jpg"_s};
        picture.oriFile.reset();
        QVERIFY(!wait(m_pictures->reloadRefinedImg(picture)));
        QVERIFY(m_disk->steps.isEmpty());
        QVERIFY(m_desktop->alerts.isEmpty());
    }

    // Phase 7 becomes 8 with the first retouched upload, once, though the backend answers later.
    void uploadsRaiseThePhaseOnce() {
        BGUploadDataModel pending;
        pending.filePath = u"/home/me/r1.jpg"_s;
        // Only r1 is waiting in the list. It must be taken out by its local path once its upload
        // is reported.
        m_pictures->pendingRefinedUploads().set({pending});
        m_pictures->onSingleRefineImgUploaded(9001, u"/home/me/r1.jpg"_s, m_disk->pictureAt(u"r1.jpg"_s));
        // The host still gives the old phase at this point, so the raised phase has to be
        // remembered by the tested object, or a second update would be sent.
        m_pictures->onSingleRefineImgUploaded(9001, u"/home/me/r2.jpg"_s, m_disk->pictureAt(u"r2.jpg"_s));
        // Belongs to another order and must leave the list, the phase and the waiting uploads
        // alone.
        m_pictures->onSingleRefineImgUploaded(7777, u"/home/me/x.jpg"_s, m_disk->pictureAt(u"x.jpg"_s));
        QCOMPARE(m_host->phaseUpdates, QList<int>{OrderPhase::retouchedDelivered});
        QCOMPARE(pathsOf(m_host->refinedList), QStringList({refined + u"/r2.jpg"_s, refined + u"/r1.jpg"_s}));
        QVERIFY(m_pictures->pendingRefinedUploads().value().isEmpty());

        // The same holds for a finished batch of another order: no toast and no refresh.
        wait(m_pictures->onRefinedBatchDone(7777, 1));
        QVERIFY(successTexts().isEmpty());
        QCOMPARE(m_host->refreshes, 0);
        wait(m_pictures->onRefinedBatchDone(9001, 2));
        QCOMPARE(successTexts(), QStringList{u"图片已全部上传"_s});
        // The tab lists what the batch delivered.
        QCOMPARE(m_host->refreshes, 1);
        // The group hears of the batch from the transfer recorder, not a second time from here.
        QVERIFY(m_chat->sent.isEmpty());
        // One check for one batch of this order; the foreign batch adds none.
        QCOMPARE(m_host->phaseChecks, 1);
    }

    // A batch whose uploads all failed reports no success.
    void emptyBatchSaysNothing() {
        wait(m_pictures->onRefinedBatchDone(9001, 0));
        QVERIFY(successTexts().isEmpty());
        QCOMPARE(m_host->refreshes, 0);
        QVERIFY(m_chat->sent.isEmpty());
    }

    void uploadAtAnotherPhaseLeavesIt() {
        // The order has already reached the phase that an upload would set, so there is nothing to
        // raise.
        m_host->phase = OrderPhase::retouchedDelivered;
        m_pictures->onSingleRefineImgUploaded(9001, u"/home/me/r1.jpg"_s, m_disk->pictureAt(u"r1.jpg"_s));
        QVERIFY(m_host->phaseUpdates.isEmpty());
    }

    void historyOpensEvenWhenItsFolderCannotBeMade() {
        // The history folder is found by the base name "a", with both "_edit" and "_reload" taken
        // off.
        const BaiduImageFile picture = m_disk->addPicture(u"a_edit_reload.jpg"_s);
        m_disk->paths.insert(refined + u"/a历史修改/a.jpg"_s);
        m_disk->paths.insert(refined + u"/a历史修改/a_edit.jpg"_s);
        wait(m_pictures->showRefinedPicHistory(picture));
        // The two older versions placed above give the 2; the 3 equals the host's limit.
        QCOMPARE(m_desktop->events, QStringList{u"history 2 3"_s});

        const BaiduImageFile other = m_disk->addPicture(u"c.jpg"_s);
        // c.jpg has no history folder yet and creating one fails. The user gets an error, yet the
        // history still opens, with 0 entries.
        m_disk->createFails = true;
        wait(m_pictures->showRefinedPicHistory(other));
        QCOMPARE(errorTexts(), QStringList{u"创建历史修改文件夹失败"_s});
        QCOMPARE(m_desktop->events.last(), u"history 0 3"_s);
    }

    // What counts is the question, shown exactly once and with this wording, and the true that
    // comes back. The call itself takes no picture.
    void lifePhotoAsksFirst() {
        QVERIFY(wait(m_pictures->setLifePhoto()));
        QCOMPARE(m_desktop->alerts, QStringList{u"一次拍摄只能选定一张人生照片，确定选中该张照片吗？"_s});
    }
};

TW_TEST_GUILESS_MAIN(RefinedPicturesTest)
#include "tst_refinedPictures.moc"
