/*
 * Runs the transfer queue against a fake backend and a real database, and checks the order of
 * work, the handling of full space, retries, and what is stored when. A case sets up the fake,
 * starts a batch or loads a list, lets the event loop run through the QTRY macros, and then
 * compares the list in memory, the stored list and the toasts. Storage and the logger live as long
 * as the process, while the provider, its events and the fake are made anew for each case. Where
 * time matters, a case installs a ManualClock and moves it by hand. Two cases start this same
 * binary again as a child, which main() recognises by an environment variable, and read the
 * database the child leaves behind.
 */
#include "models/transfer/transfersModel.h"
#include "provider/common/appEvents.h"
#include "provider/transfer/transferBackend.h"
#include "provider/transfer/transferListWriter.h"
#include "provider/transfer/transfersProvider.h"
#include "services/constantData/constantTransferList.h"
#include "services/logger/loggerManager.h"
#include "services/storage/storage.h"
#include "utils/clock.h"
#include "utils/taskUtils.h"

#include "capturedWarnings.h"
#include "fakeTransfers.h"
#include "storageTestSupport.h"
#include "testEnvironment.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

// The id depends on the arguments alone: order 7 and "a.jpg" give "7a.jpgtrue1700000000000000".
// Cases rely on this and call upload(u"a.jpg"_s).id again to address a record they queued earlier.
// A finished record is given 100 of 100 sent, any other status 0 of 100.
TransfersModel upload(const QString &file, int status = TransferStatus::waiting, qint64 orderId = 7) {
    TransfersModel model;
    model.id = QString::number(orderId) + file + u"true1700000000000000"_s;
    model.orderId = orderId;
    model.title = file;
    model.path = file;
    model.savePath = file;
    model.status = status;
    model.imgSize = 100;
    model.imgSent = status == TransferStatus::finished ? 100 : 0;
    model.modifyTime = u"1700000000000000"_s;
    model.isUpload = true;
    model.assetId = file;
    return model;
}

// Keeps the id that upload() made, so a bucket and a cloud-disk record of the same file cannot be
// told apart by id within one list.
TransfersModel cloudUpload(const QString &file, int status = TransferStatus::waiting) {
    TransfersModel model = upload(file, status);
    model.isBaiduDisk = true;
    model.baiduTask = BaiduTransferTask{u"token"_s, u"7_买家"_s, false, std::nullopt};
    return model;
}

// Sizes are left at the model's defaults, since a download learns them from its progress reports.
TransfersModel urlDownload(const QString &url, int status = TransferStatus::waiting) {
    TransfersModel model;
    model.id = u"7-"_s + url + u"-false"_s;
    model.orderId = 7;
    model.title = url;
    model.path = url;
    model.savePath = u"/tmp/x.jpg"_s;
    model.status = status;
    model.isUpload = false;
    return model;
}

// Here the id is built from the file's number, not its path: 4321 gives "7-4321-false", which the
// retry cases write out by hand.
TransfersModel cloudDownload(qint64 fsId, const QString &path, int status = TransferStatus::waiting) {
    TransfersModel model = urlDownload(path, status);
    model.id = u"7-%1-false"_s.arg(fsId);
    model.isBaiduDisk = true;
    model.compressedImgUrl = path;
    model.baiduTask = BaiduTransferTask{u"token"_s, std::nullopt, std::nullopt, std::nullopt};
    return model;
}

// The states in list order, read afresh at each call, so that QTRY_COMPARE can poll it while the
// event loop runs.
QList<int> statuses(const TransfersProvider &provider) {
    QList<int> result;
    for (const TransfersModel &record : provider.transferList())
        result.append(record.status);
    return result;
}

// Reads the database, not the provider's memory; the difference between the two is what the write
// cases look at. A list that was never stored comes back empty, and value(0) on it then yields a
// default record instead of failing.
QList<TransfersModel> storedList() {
    const std::optional<QJsonArray> stored = QCoro::waitFor(ConstantTransferList::getData());
    return stored ? TransfersModel::listFromJson(*stored) : QList<TransfersModel>();
}

CloudSpaceInfoData usageOf(qint64 total) {
    CloudSpaceInfoData usage;
    usage.totalSpaceSize = total;
    return usage;
}

// Files with real sizes, so the batch's size is known before it starts.
QString makeFile(const QTemporaryDir &dir, const QString &name, qint64 size) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // The file is closed when it goes out of scope, so its full size is on disk by the time the
    // caller has the path.
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(size, 'x'));
    return path;
}

using Passes = QList<QList<std::pair<qint64, qint64>>>;

// The value of either variable is the database path the child has to use. An unset or empty
// variable means an ordinary test run.
const char *childEnv = "TW_TRANSFER_QUEUE_CHILD_DB";
const char *quitChildEnv = "TW_TRANSFER_QUEUE_QUIT_CHILD_DB";

// The running index goes into the file name and so into the id, which keeps the records distinct
// for updateData().
QList<TransfersModel> manyUploads(int count) {
    QList<TransfersModel> list;
    for (int index = 0; index < count; ++index)
        list.append(upload(u"IMG_%1.jpg"_s.arg(index)));
    return list;
}

// Runs the child binary (this test in one of its child modes) on `database`.
void startChild(QProcess &child, const char *variable, const QString &database) {
    // Starting from the parent's environment keeps what the child needs to run at all, such as
    // library paths, and adds the one variable that selects its mode.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), database);
    child.setProcessEnvironment(environment);
    // Only the error channel is passed through to the parent's own. Standard output stays
    // readable, because killedProcessLeavesAWholeList waits for a line on it.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
}

} // namespace

class TransfersProviderTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared with the provider, so a case can still change the fake's behaviour and read its
    // counters while transfers run.
    std::shared_ptr<FakeTransfers> m_fake;
    // The provider is built on a reference to this object, so it has to be created before the
    // provider and destroyed after it.
    std::unique_ptr<AppEvents> m_events;
    std::unique_ptr<TransfersProvider> m_provider;
    std::unique_ptr<QSignalSpy> m_toasts;
    std::shared_ptr<CapturedWarnings> m_warnings = std::make_shared<CapturedWarnings>();

    TransfersProvider &provider() { return *m_provider; }
    QString databasePath() const { return m_dir.filePath(u"prefs.sqlite"_s); }

private slots:
    void initTestCase() {
        QVERIFY(QCoro::waitFor(Storage::instance().init(databasePath())));
        LoggerManager::instance().logger().addOutput(m_warnings);
    }
    void cleanupTestCase() { Storage::instance().close(); }

    void init() {
        // The database outlives a case, so the list of the previous one is removed before the new
        // provider exists.
        QVERIFY(QCoro::waitFor(Storage::instance().remove(ConstantTransferList::storageKey)));
        m_fake = std::make_shared<FakeTransfers>();
        m_events = std::make_unique<AppEvents>();
        m_toasts = std::make_unique<QSignalSpy>(m_events.get(), &AppEvents::errorToastRequested);
        m_provider = std::make_unique<TransfersProvider>(*m_events, m_fake);
    }
    void cleanup() {
        // The provider goes first: its destruction still writes a pending list, and it works with
        // the events and the fake that are released after it.
        m_provider.reset();
        m_toasts.reset();
        m_events.reset();
        m_fake.reset();
        Clock::install(nullptr);
    }

    // Last record first, one at a time, the finished middle one left alone, onAllDone once with
    // the first record's order.
    void batchRunsLastFirstAndSkipsFinished_data() {
        QTest::addColumn<bool>("cloudDisk");
        QTest::newRow("bucket") << false;
        QTest::newRow("cloud disk") << true;
    }
    void batchRunsLastFirstAndSkipsFinished() {
        QFETCH(bool, cloudDisk);
        QList<TransfersModel> batch;
        for (const QString &file : {u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s}) {
            const int status = file == u"b.jpg"_s ? TransferStatus::finished : TransferStatus::waiting;
            batch.append(cloudDisk ? cloudUpload(file, status) : upload(file, status));
        }
        // The other records keep order 7, so the value 11 in onAllDone can only come from the
        // first record. Its id was built before and does not change.
        batch[0].orderId = 11;
        QList<qint64> allDone;
        QStringList oneDone;
        QList<bool> cloudResults;
        QList<int> doneStatuses;
        bool finished = false;
        auto run = provider().startUploadTask(
            batch,
            [&](qint64 orderId) -> QCoro::Task<void> {
                allDone.append(orderId);
                co_return;
            },
            [&](qint64, TransfersProvider::UploadResult result, TransfersModel task) -> QCoro::Task<void> {
                // The callback receives a variant; a cloud-disk upload must deliver its
                // BaiduImageFile and a bucket upload the other alternative.
                cloudResults.append(std::holds_alternative<BaiduImageFile>(result));
                // The task handed to the callback already carries the finished status, not the one
                // it was queued with.
                doneStatuses.append(task.status);
                oneDone.append(task.path);
                co_return;
            });
        auto watch = onFinished(std::move(run), this, [&finished] { finished = true; });
        QTRY_VERIFY(finished);
        // The last record comes first, and b.jpg is missing because it was finished before the
        // batch began.
        QCOMPARE(m_fake->started, (QStringList{u"c.jpg"_s, u"a.jpg"_s}));
        QCOMPARE(m_fake->maxRunning, 1);
        QCOMPARE(oneDone, (QStringList{u"c.jpg"_s, u"a.jpg"_s}));
        QCOMPARE(cloudResults, (QList<bool>{cloudDisk, cloudDisk}));
        QCOMPARE(doneStatuses, (QList<int>{3, 3}));
        QCOMPARE(allDone, QList<qint64>{11});
        QCOMPARE(statuses(provider()), (QList<int>{3, 3, 3}));
        // A controller exists for a record that ran in this process; the skipped one never got
        // any.
        QVERIFY(provider().getTaskController(batch[0].id));
        QVERIFY(!provider().getTaskController(batch[1].id));
    }

    void twoBatchesRunSideBySide() {
        m_fake->hanging.insert(u"a.jpg"_s);
        provider().startUploadTask({upload(u"a.jpg"_s)});
        QTRY_COMPARE(m_fake->running, 1);
        provider().startUploadTask({upload(u"b.jpg"_s), upload(u"c.jpg"_s)});
        QTRY_COMPARE(m_fake->started.size(), 3);
        // The hanging a.jpg plus one upload of the second batch: one at a time is a limit within a
        // batch, not across batches. Three would mean that b and c overlapped.
        QCOMPARE(m_fake->maxRunning, 2);
        QCOMPARE(statuses(provider()), (QList<int>{2, 3, 3}));
        m_fake->release(u"a.jpg"_s);
        QTRY_COMPARE(statuses(provider()), (QList<int>{3, 3, 3}));
    }

    // Space runs out while the batch runs: one toast, every upload paused at once, and later
    // bucket uploads of the run pause without asking the backend again.
    void quotaToastThenImmediatePauses() {
        ManualClock clock;
        Clock::install(&clock);
        m_fake->usages = {usageOf(1'000'001)};
        provider().startUploadTask({upload(u"a.jpg"_s), upload(u"b.jpg"_s), cloudUpload(u"c.jpg"_s)});
        QTRY_COMPARE(m_toasts->size(), 1);
        QCOMPARE(m_toasts->first().first().toString(), TransfersProvider::quotaToast);
        QVERIFY(provider().uploadsPausedForQuota());
        // The cloud-disk record ran first (last first) and was finished; pausing marks it too.
        QTRY_COMPARE(statuses(provider()), (QList<int>{4, 4, 4}));
        QCOMPARE(m_fake->started, QStringList{u"c.jpg"_s});
        // Remembered here so that the comparison further down shows that d.jpg caused no further
        // question.
        const int usageCalls = m_fake->usageCalls;

        // An hour is far beyond the one-minute limit on usage checks, so that limit cannot be the
        // reason why the backend is left alone.
        clock.advance(3600'000);
        provider().startUploadTask({upload(u"d.jpg"_s)});
        QTRY_COMPARE(statuses(provider()), (QList<int>{4, 4, 4, 4}));
        QCOMPARE(m_fake->usageCalls, usageCalls);
        QCOMPARE(m_fake->started, QStringList{u"c.jpg"_s});
        QCOMPARE(m_toasts->size(), 1);
    }

    // The usage is asked at most once a minute (by the clock) for uploads one after another.
    void quotaCheckedOncePerMinute() {
        ManualClock clock;
        Clock::install(&clock);
        // Moves the clock when b.jpg starts, after its quota check. With the last record first, c
        // checks at 0 s, b finds that check still fresh, and a comes at 61 s and has to ask again.
        m_fake->onStart = [&](const QString &file) {
            if (file == u"b.jpg"_s)
                clock.advance(61'000);
        };
        provider().startUploadTask({upload(u"a.jpg"_s), upload(u"b.jpg"_s), upload(u"c.jpg"_s)});
        QTRY_COMPARE(statuses(provider()), (QList<int>{3, 3, 3}));
        // c and b share a check; a comes 61 s after it.
        QCOMPARE(m_fake->usageCalls, 2);
        // The provider keeps whole seconds while the clock counts milliseconds. The clock has not
        // moved since a.jpg's check, so the two agree exactly.
        QCOMPARE(provider().lastQuotaCheck(), clock.nowMs() / 1000);
    }

    void overdueAccountPausesUploads() {
        m_fake->overdue = true;
        provider().startUploadTask({upload(u"a.jpg"_s), upload(u"b.jpg"_s)});
        QTRY_COMPARE(statuses(provider()), (QList<int>{4, 4}));
        QVERIFY(m_fake->started.isEmpty());
        // The overdue account is enough to pause the uploads; the usage is not even asked for.
        QCOMPARE(m_fake->usageCalls, 0);
    }

    // A batch that cannot fit is refused before anything is sent, saying how much is missing.
    void batchLargerThanFreeSpaceIsRefusedUpFront() {
        QTemporaryDir files;
        m_fake->quota = 10 * 1024 * 1024;
        // 9 of 10 MiB used leaves 1024 KB. The two bucket files need 2 x 600 = 1200 KB, so 176 KB
        // are missing, the figure the toast has to name.
        m_fake->usages = {usageOf(9 * 1024 * 1024)};
        const QString a = makeFile(files, u"a.jpg"_s, 600 * 1024);
        const QString b = makeFile(files, u"b.jpg"_s, 600 * 1024);
        provider().startUploadTask({upload(a), upload(b), cloudUpload(u"c.jpg"_s)});
        QTRY_COMPARE(m_toasts->size(), 1);
        QCOMPARE(m_toasts->first().first().toString(), u"作品空间不足，还差 176 KB，本次上传未开始"_s);
        // The cloud-disk record does not take that space and runs.
        QTRY_COMPARE(statuses(provider()), (QList<int>{4, 4, 3}));
        QCOMPARE(m_fake->started, QStringList{u"c.jpg"_s});
        // Refusing one batch that is too large does not set the flag that pauses later uploads: a
        // smaller batch may still fit.
        QVERIFY(!provider().uploadsPausedForQuota());
    }

    // A batch that fits is asked about once: its check counts as its first upload's.
    void batchThatFitsAsksForTheUsageOnce() {
        QTemporaryDir files;
        m_fake->quota = 10 * 1024 * 1024;
        // 9 MiB are free for 1200 KB, so the check made up front lets the batch through.
        m_fake->usages = {usageOf(1024 * 1024)};
        const QString a = makeFile(files, u"a.jpg"_s, 600 * 1024);
        const QString b = makeFile(files, u"b.jpg"_s, 600 * 1024);
        provider().startUploadTask({upload(a), upload(b)});
        QTRY_COMPARE(statuses(provider()), (QList<int>{3, 3}));
        QCOMPARE(m_fake->usageCalls, 1);
        QVERIFY(m_toasts->isEmpty());
    }

    void pauseTaskMarksEveryUpload() {
        provider().setFileList({upload(u"a"_s, 1), upload(u"b"_s, 2), upload(u"c"_s, 3), upload(u"d"_s, 5),
                                urlDownload(u"https://x/e.jpg"_s, 3)});
        QSignalSpy changed(&provider(), &TransfersProvider::changed);
        provider().pauseTask();
        // Pausing does not look at the state: the finished and the failed upload turn to 4 like
        // the waiting and the running one. The download is left at 3.
        QCOMPARE(statuses(provider()), (QList<int>{4, 4, 4, 4, 3}));
        // Four records change, but listeners are told once.
        QCOMPARE(changed.size(), 1);
        // Without the flush the list would still be waiting for its delayed write when it is read
        // back.
        provider().flush();
        QCOMPARE(storedList().size(), 5);
        QCOMPARE(storedList().at(2).status, TransferStatus::paused);
    }

    void resumeTaskById_data() {
        QTest::addColumn<bool>("startedInThisRun");
        QTest::newRow("loaded from storage: nothing") << false;
        QTest::newRow("started in this run") << true;
    }
    // Resuming by id only resets a record that has a controller from this run; it does not start
    // the transfer. Starting it again is what retryTask() does.
    void resumeTaskById() {
        QFETCH(bool, startedInThisRun);
        m_fake->failing.insert(u"a.jpg"_s);
        if (startedInThisRun) {
            provider().startUploadTask({upload(u"a.jpg"_s)});
            QTRY_COMPARE(statuses(provider()), QList<int>{5});
            // Set by hand, so that the reset made by resumeTaskById() can be seen.
            provider().getTaskController(upload(u"a.jpg"_s).id)->isPaused = true;
        } else {
            provider().setFileList({upload(u"a.jpg"_s, TransferStatus::failed)});
        }
        // Stores the failed state first, which gives the comparison below a list to read and
        // leaves no earlier change pending.
        provider().flush();
        QSignalSpy changed(&provider(), &TransfersProvider::changed);
        provider().resumeTaskById(upload(u"a.jpg"_s).id);
        QCOMPARE(statuses(provider()), QList<int>{startedInThisRun ? 1 : 5});
        if (startedInThisRun)
            QVERIFY(!provider().getTaskController(upload(u"a.jpg"_s).id)->isPaused);
        else
            QVERIFY(!provider().getTaskController(upload(u"a.jpg"_s).id));
        // Neither announced nor stored, and nothing runs.
        QCOMPARE(changed.size(), 0);
        QCOMPARE(storedList().first().status, TransferStatus::failed);
        // Gives a transfer that was started by mistake the time to reach the fake. In the second
        // row the expected count of 1 is the original, failed run.
        QTest::qWait(20);
        QCOMPARE(m_fake->started.size(), startedInThisRun ? 1 : 0);
    }

    void removedRunningRecordComesBack() {
        m_fake->hanging.insert(u"a.jpg"_s);
        provider().setFileList({upload(u"old.jpg"_s, TransferStatus::finished)});
        provider().startUploadTask({upload(u"a.jpg"_s)});
        QTRY_COMPARE(m_fake->running, 1);
        // Removing takes the record off the list but does not stop its transfer, which is still
        // hanging in the fake.
        provider().removeTask(upload(u"a.jpg"_s).id);
        QCOMPARE(provider().transferList().size(), 1);
        // The list is replaced meanwhile, so the returning record cannot simply fall back into its
        // old place.
        provider().setFileList({provider().transferList().first(), upload(u"new.jpg"_s, 3)});
        m_fake->release(u"a.jpg"_s);
        QTRY_COMPARE(provider().transferList().size(), 3);
        // A report for an id the list does not hold appends the record at the end.
        QCOMPARE(provider().transferList().last().path, u"a.jpg"_s);
        QTRY_COMPARE(provider().transferList().last().status, TransferStatus::finished);
    }

    // A body that ends short of its announced length is fetched again; one without a length
    // ends after one pass and shows as complete; one that never completes is given up.
    void downloadPasses_data() {
        // The outer list holds one entry per pass, the inner one the progress reports of that pass
        // as pairs of bytes received and bytes announced.
        QTest::addColumn<Passes>("passes");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("expectedPasses");
        QTest::addColumn<int>("expectedStatus");
        QTest::newRow("whole body") << Passes{{{50, 100}, {100, 100}}} << true << 1 << 3;
        // The announced size is 1 here, so more has arrived than was announced and the pass counts
        // as complete.
        QTest::newRow("no length announced") << Passes{{{4096, 1}, {9000, 1}}} << true << 1 << 3;
        QTest::newRow("short, then whole") << Passes{{{50, 100}}, {{100, 100}}} << true << 2 << 3;
        // One scripted pass serves for all attempts: 50 of 100 again and again, until the provider
        // reaches its limit and marks the record failed.
        QTest::newRow("always short")
            << Passes{{{50, 100}}} << true << TransfersProvider::downloadPasses << 5;
        // A pass that the backend itself reports as failed is not repeated, unlike one that merely
        // ends short.
        QTest::newRow("failed") << Passes{{{50, 100}}} << false << 1 << 5;
    }
    void downloadPasses() {
        QFETCH(Passes, passes);
        QFETCH(bool, result);
        QFETCH(int, expectedPasses);
        QFETCH(int, expectedStatus);
        m_fake->downloadPasses = passes;
        m_fake->downloadResult = result;
        int oneDone = 0;
        bool allDone = false;
        provider().startDownloadTask(
            {urlDownload(u"https://x/a.jpg"_s)},
            [&]() -> QCoro::Task<void> {
                allDone = true;
                co_return;
            },
            [&](TransfersModel) -> QCoro::Task<void> {
                ++oneDone;
                co_return;
            },
            0);
        QTRY_VERIFY(allDone);
        QCOMPARE(m_fake->started.size(), expectedPasses);
        // The callback runs after each pass the backend calls successful, also after one that
        // ended short, so "short, then whole" counts 2.
        QCOMPARE(oneDone, result ? expectedPasses : 0);
        QCOMPARE(statuses(provider()), QList<int>{expectedStatus});
        if (expectedStatus == TransferStatus::finished) {
            // What the finished view needs to say "已下载".
            const TransfersModel &record = provider().transferList().first();
            // This has to hold without an announced length too, where the last report was 9000 of
            // 1.
            QCOMPARE(record.imgSent, record.imgSize);
        }
    }

    // What a process that ended left waiting or running has failed; the rest keep their state,
    // a damaged record costs only itself, and a second load changes nothing.
    void restartFailsWhatWasLeftRunning() {
        QJsonArray stored =
            TransfersModel::listToJson({upload(u"a"_s, 1), upload(u"b"_s, 2), upload(u"c"_s, 3),
                                        upload(u"d"_s, 4), urlDownload(u"e"_s, 5)});
        QJsonObject damaged = upload(u"f"_s).toJson();
        // A record without its order cannot be read. It is placed among the good ones to show that
        // those behind it still load: six entries are stored and five come back.
        damaged.remove(u"orderId"_s);
        stored.insert(2, damaged);
        QVERIFY(QCoro::waitFor(ConstantTransferList::setData(stored)));

        QSignalSpy changed(&provider(), &TransfersProvider::changed);
        QCoro::waitFor(provider().loadStoredList());
        QCOMPARE(statuses(provider()), (QList<int>{5, 5, 3, 4, 5}));
        // Two records were turned to failed, with a single announcement for the whole load.
        QCOMPARE(changed.size(), 1);
        provider().flush();
        QCOMPARE(storedList().size(), 5);
        QCOMPARE(storedList().first().status, TransferStatus::failed);

        // A transfer started after the first load is alive, so a second load must neither fail it
        // nor drop it from the list.
        m_fake->hanging.insert(u"g"_s);
        provider().startUploadTask({upload(u"g"_s)});
        QTRY_COMPARE(m_fake->running, 1);
        QCoro::waitFor(provider().loadStoredList());
        QCOMPARE(provider().transferList().last().status, TransferStatus::running);
        m_fake->release(u"g"_s);
    }

    // "恢复到队列" runs the record again at once, stores it and shows it; a record still running
    // or unknown is refused.
    void retryRunsAgainAtOnce() {
        provider().setFileList({upload(u"a.jpg"_s, TransferStatus::failed),
                                cloudDownload(4321, u"/apps/Tarnwick/7_买家/压缩/未处理原图/p.jpg"_s, 5),
                                upload(u"done.jpg"_s, TransferStatus::finished)});
        // A cloud-disk record stores only the path and number of its file. The fake returns this
        // entry when the retry looks the file up again.
        CloudDiskFile found;
        found.fsId = 4321;
        found.path = u"/apps/Tarnwick/7_买家/压缩/未处理原图/p.jpg"_s;
        m_fake->foundFile = found;
        QVERIFY(!provider().retryTask(u"nothing"_s));
        QVERIFY(!provider().retryTask(upload(u"done.jpg"_s).id));
        // The call returns true as soon as the retry is accepted; the transfer itself finishes
        // later in the event loop.
        QVERIFY(provider().retryTask(upload(u"a.jpg"_s).id));
        QVERIFY(provider().retryTask(u"7-4321-false"_s));
        QTRY_COMPARE(statuses(provider()), (QList<int>{3, 3, 3}));
        QCOMPARE(m_fake->lookups.size(), 1);
        QCOMPARE(m_fake->lookups.first().first, found.path);
        // The lookup passes on the number along with the path.
        QCOMPARE(m_fake->lookups.first().second, std::optional<qint64>(4321));
        QCOMPARE(m_fake->downloadedItems.first()->fsId, 4321);
        provider().flush();
        QCOMPARE(storedList().first().status, TransferStatus::finished);
        QCOMPARE(storedList().at(1).toJson(), provider().transferList().at(1).toJson());
        // The file entry found for the retry stays out of the stored list, so a later retry has to
        // look it up again.
        QVERIFY(!storedList().at(1).baiduTask->mediaItem);

        m_fake->hanging.insert(u"a.jpg"_s);
        provider().setFileList({upload(u"a.jpg"_s, TransferStatus::failed)});
        QVERIFY(provider().retryTask(upload(u"a.jpg"_s).id));
        QTRY_COMPARE(m_fake->running, 1);
        // The status now says paused while the transfer still hangs in the fake. The refusal below
        // therefore has to come from the running transfer, not from the status.
        provider().pauseTask();
        QVERIFY(!provider().retryTask(upload(u"a.jpg"_s).id));
        m_fake->release(u"a.jpg"_s);
    }

    // The list does not know a sample's seller: a retry asks the order, and without an answer the
    // sample fails instead of being saved without its watermark.
    void retriedSampleKeepsItsSellersWatermark() {
        TransfersModel sample = cloudDownload(4321, u"/apps/Tarnwick/7_买家/压缩/未处理原图/p.jpg"_s, 5);
        sample.needWatermark = true;
        CloudDiskFile found;
        found.fsId = 4321;
        found.path = sample.path;
        m_fake->foundFile = found;
        provider().setFileList({sample});
        QVERIFY(provider().retryTask(sample.id));
        QTRY_COMPARE(statuses(provider()), QList<int>{3});
        // The number comes from the fake's order, since the record itself names no seller.
        QCOMPARE(m_fake->downloadSellers, QList<qint64>{10001});

        // The order no longer answers. The count of sellers must stay at 1, which shows that no
        // download was attempted without the watermark.
        m_fake->orderSellerId = std::nullopt;
        provider().setFileList({sample});
        QVERIFY(provider().retryTask(sample.id));
        QTRY_COMPARE(statuses(provider()), QList<int>{5});
        QCOMPARE(m_fake->downloadSellers.size(), 1);
    }

    void retryOfVanishedCloudFileFails() {
        // foundFile is left unset, so the lookup ends without a result and the accepted retry
        // turns into a failure.
        provider().setFileList({cloudDownload(99, u"/apps/Tarnwick/gone.jpg"_s, 5)});
        QVERIFY(provider().retryTask(u"7-99-false"_s));
        QTRY_COMPARE(m_fake->lookups.size(), 1);
        QTRY_COMPARE(statuses(provider()), QList<int>{5});
    }

    void storedFormRoundTrips() {
        TransfersModel record = cloudUpload(u"a.jpg"_s);
        record.imgWidth = 4000;
        const QJsonObject json = record.toJson();
        QCOMPARE(json.keys().size(), 17);
        // Absent parts of the task are left out of its object, whereas an absent compressedImgUrl
        // at the top level is written as null. Both forms have to survive the way back.
        QCOMPARE(json.value(u"baiduTask"_s).toObject().keys(),
                 (QStringList{u"accessToken"_s, u"isRefinedPic"_s, u"orderDirName"_s}));
        QCOMPARE(json.value(u"compressedImgUrl"_s), QJsonValue(QJsonValue::Null));
        const std::optional<TransfersModel> back = TransfersModel::fromJson(json);
        QVERIFY(back);
        QCOMPARE(back->toJson(), json);

        QJsonObject badStatus = json;
        // 9 lies outside the states 1 to 5. Reading refuses the record, and the error names the
        // field at fault.
        badStatus.insert(u"status"_s, 9);
        QString error;
        QVERIFY(!TransfersModel::fromJson(badStatus, &error));
        QVERIFY(error.contains(u"status"_s));
    }

    // Every entry equal to the path goes from the list the type names; other lists and an absent
    // list stay as they are.
    void deleteDownloadingList_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        // The key is the prefix given by the caller plus a suffix chosen by the type: "@MLRD#7"
        // with type 1 leads to this list.
        QTest::newRow("originals") << 1 << u"@MLRD#7_original_downloads"_s;
        QTest::newRow("refined") << 2 << u"@MLRD#7_refined_downloads"_s;
        // A type other than 1 and 2 yields the empty key, prefix included, and the entry is
        // removed from whatever is stored there.
        QTest::newRow("other type: the empty key") << 3 << u""_s;
    }
    void deleteDownloadingList() {
        QFETCH(int, type);
        QFETCH(QString, key);
        const QString other = type == 1 ? u"@MLRD#7_refined_downloads"_s : u"@MLRD#7_original_downloads"_s;
        // The path occurs twice and both must go. The number 5 is no path at all and has to stay.
        const QJsonArray entries{u"/a.jpg"_s, u"/b.jpg"_s, u"/a.jpg"_s, 5};
        QVERIFY(QCoro::waitFor(Storage::instance().setData(key, entries)));
        QVERIFY(QCoro::waitFor(Storage::instance().setData(other, entries)));
        QVERIFY(QCoro::waitFor(Storage::instance().remove(u"@MLRD#8_original_downloads"_s)));

        QCoro::waitFor(ConstantDownloadingList::deleteDownloadingList(u"@MLRD#7"_s, type, u"/a.jpg"_s));
        QCOMPARE(Storage::instance().getData(key), std::optional<QJsonValue>(QJsonArray{u"/b.jpg"_s, 5}));
        QCOMPARE(Storage::instance().getData(other), std::optional<QJsonValue>(entries));
        // Removing from a list that does not exist must not create an empty one.
        QCoro::waitFor(ConstantDownloadingList::deleteDownloadingList(u"@MLRD#8"_s, 1, u"/a.jpg"_s));
        QVERIFY(!Storage::instance().getData(u"@MLRD#8_original_downloads"_s));
    }

    // Ten thousand reports make a handful of writes; the stored list catches up within the delay
    // and is complete at quit and when the queue goes.
    void writesAreCoalesced() {
        ManualClock clock;
        Clock::install(&clock);
        TransfersModel record = upload(u"a.jpg"_s);
        provider().setFileList({record});
        // The clock stands still during the loop, so the ten thousand reports fall into a single
        // delay.
        for (int sent = 1; sent <= 10'000; ++sent) {
            record.imgSent = sent;
            record.imgSize = 10'000;
            record.status = TransferStatus::running;
            provider().updateData(record);
        }
        clock.advance(TransfersProvider::writeDelayMs - 1);
        // One millisecond before the delay ends nothing may have been stored, not even the list
        // set at the start.
        QCOMPARE(storedList().size(), 0);
        clock.advance(1);
        QCOMPARE(storedList().value(0).imgSent, 10'000);

        record.imgSent = 3;
        provider().updateData(record);
        // aboutToQuit cannot be emitted from outside the application object, so it is invoked by
        // name. The clock is not advanced: the write has to be done when the call returns.
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
        QCOMPARE(storedList().value(0).imgSent, 3);

        record.imgSent = 4;
        provider().updateData(record);
        // Destroying the provider stores the pending change in the same way.
        m_provider.reset();
        QCOMPARE(storedList().value(0).imgSent, 4);
    }

    void writerWaitsAtMostItsDelay() {
        ManualClock clock;
        Clock::install(&clock);
        // Locals are destroyed in reverse order, so the writer goes first, then the clock is
        // uninstalled, then the clock itself goes.
        const auto uninstall = qScopeGuard([] { Clock::install(nullptr); });
        int writes = 0;
        TransferListWriter writer(
            [&] {
                ++writes;
                // A future that is already finished, so a write is over at once and the delay
                // alone decides when the next may come.
                return QtFuture::makeReadyFuture(Storage::WriteOutcome{true, {}});
            },
            50);
        // A steady stream of changes must not postpone the write.
        for (int step = 0; step < 9; ++step) {
            writer.markChanged();
            clock.advance(5);
        }
        // The delay runs from the first change at 0 ms. Nine steps of 5 ms make 45, and 4 more
        // make 49, one short of the 50. If later changes restarted it, the write would not come at
        // 50.
        clock.advance(4);
        QCOMPARE(writes, 0);
        writer.markChanged();
        clock.advance(1);
        QCOMPARE(writes, 1);
        // The first flush writes the pending change without waiting; the second finds nothing new
        // and must not write.
        writer.markChanged();
        writer.flush();
        QCOMPARE(writes, 2);
        writer.flush();
        QCOMPARE(writes, 2);
    }

    // A burst of changes while slow writes run: one write in flight at a time, each holding a
    // later state than the one before, flush() waits for the last, and the stored list is the
    // latest.
    void writesKeepTheirOrderOneAtATime() {
        // Every future returned to the writer is kept, so that a new write can be checked against
        // the ones before it.
        QList<QFuture<Storage::WriteOutcome>> handedOver;
        QList<qint64> written;
        std::atomic<bool> overlapped = false;
        std::atomic<int> running = 0;
        qint64 state = 0;
        TransferListWriter writer(
            [&] {
                // When the writer asks for a new write, the earlier ones must be finished. The
                // counter in the job below checks the same from inside the write.
                for (const QFuture<Storage::WriteOutcome> &earlier : std::as_const(handedOver))
                    overlapped = overlapped || !earlier.isFinished();
                QFuture<Storage::WriteOutcome> write =
                    ConstantTransferList::setDataInBackground([&, snapshot = state] {
                        overlapped = overlapped || ++running > 1;
                        // Slower than the delay, so that changes pile up behind each write.
                        QThread::msleep(40);
                        written.append(snapshot);
                        --running;
                        TransfersModel record = upload(u"a.jpg"_s);
                        record.imgSent = snapshot;
                        return TransfersModel::listToJson({record});
                    });
                handedOver.append(write);
                return write;
            },
            10);
        QElapsedTimer burst;
        burst.start();
        // A write takes about 40 ms after a delay of 10, so roughly eight fit into 400 ms. The
        // check for at least 4 leaves room for a slow machine.
        while (burst.elapsed() < 400) {
            ++state;
            writer.markChanged();
            // Lets the event loop run, without which the writer could not act on its timer during
            // the burst.
            QTest::qWait(1);
        }
        // A last change while a write is probably still running: flush() has to wait for that
        // write and then store this state as well.
        ++state;
        writer.markChanged();
        writer.flush();

        QVERIFY(!overlapped);
        QVERIFY2(handedOver.size() >= 4, qPrintable(QString::number(handedOver.size())));
        for (const QFuture<Storage::WriteOutcome> &write : std::as_const(handedOver))
            QVERIFY(write.isFinished() && write.result().stored);
        QCOMPARE(written.size(), handedOver.size());
        // Looks for a neighbouring pair in which the earlier value is not smaller. Finding none
        // means strictly rising: 3, 9, 12 passes, while 3, 9, 9 would stop at the repeated 9.
        QVERIFY(std::adjacent_find(written.cbegin(), written.cend(), std::greater_equal<qint64>()) ==
                written.cend());
        QCOMPARE(written.last(), state);
        QCOMPARE(storedList().value(0).imgSent, state);
    }

    // A write the database refuses is logged, and the next change stores the whole list.
    void refusedWriteIsLoggedAndTheNextChangeIsStored() {
        ManualClock clock;
        Clock::install(&clock);
        TransfersModel record = upload(u"a.jpg"_s);
        provider().setFileList({record});
        // Stores the list with 0 sent before writes are refused, so that the old state is there to
        // be found afterwards.
        provider().flush();
        // The trigger makes SQLite abort an insert of this one key, with a message that can be
        // recognised in the log.
        QVERIFY(StorageTestSupport::execute(
            databasePath(),
            u"CREATE TRIGGER refuse_list BEFORE INSERT ON secret_kv "
            u"WHEN NEW.key = 'TransferList' BEGIN SELECT RAISE(ABORT, 'refused-3f1e'); END"_s));
        m_warnings->messages.clear();
        record.imgSent = 5;
        provider().updateData(record);
        provider().flush();
        QCOMPARE(m_warnings->messages.size(), 1);
        QVERIFY2(m_warnings->messages.first().contains(u"refused-3f1e"_s),
                 qPrintable(m_warnings->messages.first()));
        // The refused write leaves the previously stored list untouched.
        QCOMPARE(storedList().value(0).imgSent, 0);

        QVERIFY(StorageTestSupport::execute(databasePath(), u"DROP TRIGGER refuse_list"_s));
        // The store accepts writes again, and this change brings the whole list up to date, with
        // no further warning.
        record.imgSent = 6;
        provider().updateData(record);
        clock.advance(TransfersProvider::writeDelayMs);
        QCOMPARE(storedList().value(0).imgSent, 6);
        QCOMPARE(m_warnings->messages.size(), 1);
    }

    // The list stored at quit is complete before the process ends, even when the process ends
    // straight after the quit signal and the write takes a while.
    void quitStoresTheLastListBeforeTheProcessEnds() {
        const QString database = m_dir.filePath(u"quit.sqlite"_s);
        QProcess child;
        startChild(child, quitChildEnv, database);
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(20'000));
        // Tells a child that reached its own exit from one that crashed; the code 2 would mean
        // that it could not open its database.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        // A process has one open store, so the test's own database is closed to read the child's
        // and opened again afterwards for the cases that follow.
        Storage::instance().close();
        QVERIFY(QCoro::waitFor(Storage::instance().init(database)));
        // The list is read into a local and checked only after the switch back, so a failed
        // comparison does not leave the wrong database open.
        const QList<TransfersModel> list = storedList();
        Storage::instance().close();
        QVERIFY(QCoro::waitFor(Storage::instance().init(databasePath())));
        QCOMPARE(list.size(), 5000);
        QCOMPARE(list.last().imgSent, 42);
    }

    // A process killed in the middle of a busy batch leaves a list that opens whole.
    void killedProcessLeavesAWholeList() {
        const QString database = m_dir.filePath(u"killed.sqlite"_s);
        QProcess child;
        startChild(child, childEnv, database);
        QVERIFY(child.waitForStarted());
        // The store logs on stdout too: wait for the child's own line.
        QByteArray output;
        // The loop also ends when nothing arrives for 20 seconds or the child is gone; the check
        // after it then prints what was received.
        while (!output.contains("writing\n") && child.waitForReadyRead(20'000))
            output += child.readAll();
        QVERIFY2(output.contains("writing\n"), output.constData());
        // Leaves the child time for several delayed writes, so that the kill falls into ongoing
        // work.
        QTest::qWait(700);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        // Qt reports a process ended by a signal as a crash; a normal exit would mean that the
        // child stopped by itself before the kill.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        Storage::instance().close();
        QVERIFY(QCoro::waitFor(Storage::instance().init(database)));
        const std::optional<QJsonArray> stored = QCoro::waitFor(ConstantTransferList::getData());
        QVERIFY(stored);
        QStringList errors;
        // Damaged records are skipped when the list is read, so the errors are collected to make
        // sure that none was.
        const QList<TransfersModel> list = TransfersModel::listFromJson(*stored, &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(list.size(), 1000);
        // Progress went on in the child: what was stored is a late state, not the first one.
        QVERIFY(
            std::any_of(list.cbegin(), list.cend(), [](const TransfersModel &r) { return r.imgSent > 0; }));
        Storage::instance().close();
        QVERIFY(QCoro::waitFor(Storage::instance().init(databasePath())));
    }
};

// The child of killedProcessLeavesAWholeList: a thousand records whose progress never stops,
// until the parent kills the process.
static int runKilledChild(const QString &database) {
    if (!QCoro::waitFor(Storage::instance().init(database)))
        return 2;
    AppEvents events;
    TransfersProvider provider(events, std::make_shared<FakeTransfers>());
    QList<TransfersModel> list = manyUploads(1000);
    provider.setFileList(list);
    // Stores the full list before the line below tells the parent to go on, so there are a
    // thousand records to find however early the kill comes.
    provider.flush();
    // Qt::endl also flushes; a line left in the buffer would keep the parent waiting.
    QTextStream(stdout) << "writing" << Qt::endl;
    for (qint64 step = 0;; ++step) {
        // Goes round the list: step 1001 updates record 1 with 1001 of 1002. The size stays one
        // ahead of what was sent, so no record ever looks complete.
        TransfersModel &record = list[step % list.size()];
        record.imgSent = step;
        record.imgSize = step + 1;
        record.status = TransferStatus::running;
        provider.updateData(record);
        // The delayed write needs the event loop. Without these calls the endless loop would
        // change the list in memory and never store it.
        if (step % 50 == 0)
            QCoreApplication::processEvents();
    }
}

// The child of quitStoresTheLastListBeforeTheProcessEnds: a long list changes, the application
// announces its quit, and the process ends at once, without unwinding anything.
static int runQuitChild(const QString &database) {
    if (!QCoro::waitFor(Storage::instance().init(database)))
        return 2;
    AppEvents events;
    // Deliberately never deleted: the destructor would store the list too, and the parent could
    // not tell whether the quit signal had done it.
    auto *provider = new TransfersProvider(events, std::make_shared<FakeTransfers>());
    QList<TransfersModel> list = manyUploads(5000);
    provider->setFileList(list);
    // The 42 in the last record is what the parent looks for; it proves that the state after the
    // first setFileList() was stored.
    list.last().imgSent = 42;
    provider->updateData(list.last());
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
    // Ends the process without running destructors or exit handlers, so a write still under way in
    // the background would be lost.
    std::_Exit(0);
}

// Written out instead of using the macro of the other tests, because the same binary also has to
// serve as the child.
int main(int argc, char **argv) {
    const QString childDatabase = qEnvironmentVariable(childEnv);
    const QString quitChildDatabase = qEnvironmentVariable(quitChildEnv);
    TestEnvironment environment;
    // The children need the application object as well: one processes events through it, the other
    // invokes its quit signal.
    QCoreApplication app(argc, argv);
    // A child returns before the test object is built, so it runs no cases and cannot start
    // children of its own.
    if (!childDatabase.isEmpty())
        return runKilledChild(childDatabase);
    if (!quitChildDatabase.isEmpty())
        return runQuitChild(quitChildDatabase);
    TransfersProviderTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transfersProvider.moc"
