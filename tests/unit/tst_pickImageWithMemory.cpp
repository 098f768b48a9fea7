/*
 * Exercises the way picked image files become upload records: names and sizes are checked, each
 * file is counted, taken ones are added to a preview list and turned into records, and a cancel or
 * failure discards the batch. Half of the tests drive PickedImagesProcessing directly through
 * run() and cancel(); the later ones go through ImageUploader::pickImageWithMemory, which asks the
 * fake picker for files and hands the processing to a dialog coroutine. The fake picker, the
 * manual clock and the temporary folder are shared by the whole run, so tests that use the picker
 * set its answer themselves. QCoro::waitFor spins the event loop until a task ends.
 */
#include "services/logger/loggerManager.h"
#include "services/upload/imageUploader.h"
#include "services/upload/pickedImagesProcessing.h"
#include "utils/clock.h"
#include "utils/hostHandles.h"

#include "hostapi/pluginRegistry.h"

#include "fakeFilePicker.h"
#include "testEnvironment.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Shows up again as the start of the record id and of the order folder's name, "4711_小林".
constexpr qint64 orderId = 4711;
// The shift is done in 64 bits, so 2 * gib below gives 2147483648, one more than a 32-bit int can
// hold.
constexpr qint64 gib = qint64(1) << 30;

// The last field comes back as isRefinedPic in the disk task of a record.
PickedImagesProcessing::Order order() {
    return {orderId, u"disk-token"_s, u"小林"_s, true};
}

// Waits for the processing to reach `phase` (or fail), as a user watches the dialog before
// choosing. Polls rather than waits on the signal: the answer must come from the event loop, the
// way a click does, never from inside the processing's own step.
QCoro::Task<void> untilPhase(PickedImagesProcessing &processing, PickedImagesProcessing::Phase phase) {
    // Failed also ends the loop, so a batch that breaks shows up as a failed check and not as a
    // test that hangs. Passing over the wanted phase between two looks does not end it.
    while (processing.phase() != phase && processing.phase() != PickedImagesProcessing::Phase::Failed) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await pause;
    }
}

// The errors written to the log.
class CapturedErrors final : public LogOutput {
public:
    // Lower levels are dropped, so a test can search messages without meeting ordinary log lines.
    void write(const LogEvent &event, const QStringList &) override {
        if (event.level == LogLevel::Error)
            messages << event.message;
    }
    QStringList messages;
};

} // namespace

class PickImageWithMemoryTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A fixed start time lets the record test work out the expected id and modification time from
    // the same clock after the run. That needs the time to stand still in between.
    ManualClock m_clock{QDateTime(QDate(2025, 3, 5), QTime(10, 0)).toMSecsSinceEpoch()};
    hostapi::PluginRegistry m_plugins;
    // Not owned: the object belongs to m_plugins once it is registered, and the tests use this
    // pointer to set what the next pick returns.
    FakeFilePicker *m_picker = nullptr;

    // A file of `size` bytes; large ones are sparse, so they cost no disk space.
    QString file(const QString &name, qint64 size = 2'000'000) {
        // WriteOnly truncates, so several tests can ask for the same name and get the size they
        // want. A failure ends the process through qFatal, because QVERIFY returns without a value
        // and cannot be used in a method that returns a string.
        const QString path = m_dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !out.resize(size))
            qFatal("cannot create %s", qPrintable(path));
        return path;
    }

private slots:
    // The buyer's name goes into the order folder's name: whatever it holds, the folder stays one
    // element below the app folder; plain names are kept as they are.
    void buyerNameStaysInsideTheOrderFolder_data() {
        QTest::addColumn<QString>("buyerName");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << u"陈小雨"_s << u"12_陈小雨"_s;
        QTest::newRow("plain with dots and blanks") << u"A. Lin 2.0"_s << u"12_A. Lin 2.0"_s;
        QTest::newRow("slash") << u"a/b"_s << u"12_a_b"_s;
        QTest::newRow("backslash") << u"a\\b"_s << u"12_a_b"_s;
        // Only the slashes are replaced. The dots may stay because ".._.._x" is no longer made of
        // separate ".." elements.
        QTest::newRow("dot segments") << u"../../x"_s << u"12_.._.._x"_s;
        // Here the dots do have to go: ".." turns into "__", which after "12_" gives three
        // underscores in a row.
        QTest::newRow("only dots") << u".."_s << u"12___"_s;
        QTest::newRow("characters the disk refuses") << u"a:b*?"_s << u"12_a_b__"_s;
    }
    void buyerNameStaysInsideTheOrderFolder() {
        QFETCH(QString, buyerName);
        QFETCH(QString, folder);
        const PickedImagesProcessing::Order order{12, u"token"_s, buyerName, false};
        const TransfersModel record =
            PickedImagesProcessing::uploadRecord(u"/p/a.jpg"_s, u"a.jpg"_s, 10, order, 1);
        QVERIFY(record.baiduTask);
        QCOMPARE(record.baiduTask->orderDirName.value_or(QString()), folder);
        // cleanPath resolves ".." elements, and both checks below are needed. An unchanged "a/b"
        // would give seven elements and fail the count. An unchanged "../../x" would cancel
        // "12_.." and leave "/apps/Tarnwick/x/...", still six elements, which only the prefix
        // check notices.
        const QString stagePath =
            QDir::cleanPath(u"/apps/Tarnwick/"_s + folder + u"/原图/未处理原图/a.jpg"_s);
        QCOMPARE(stagePath.split(u'/', Qt::SkipEmptyParts).size(), 6);
        QVERIFY(stagePath.startsWith(u"/apps/Tarnwick/12_"_s));
    }

    // Qt Test finds this method by its name and runs it before the first test, wherever it is
    // declared.
    void initTestCase() {
        Clock::install(&m_clock);
        auto picker = std::make_unique<FakeFilePicker>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        m_picker = picker.get();
        m_plugins.registerPlugin(std::move(picker));
        HostHandles handles;
        handles.plugins = &m_plugins;
        HostHandles::setCurrent(handles);
    }
    // Takes back both installed pointers while the clock and the registry still exist, since they
    // are members and die with the test object.
    void cleanupTestCase() {
        HostHandles::setCurrent({});
        Clock::install(nullptr);
    }

    // The last suffix decides and its case does not matter, so "e.jpg.txt" and a bare "jpg" are
    // refused. The sizes are plain numbers here; no file is created.
    void takenFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("taken");
        QTest::newRow("jpg") << u"a.jpg"_s << qint64(10) << true;
        QTest::newRow("upper-case JPEG") << u"b.JPEG"_s << qint64(10) << true;
        QTest::newRow("png, webp, heic") << u"c.Heic"_s << qint64(10) << true;
        QTest::newRow("bmp") << u"d.bmp"_s << qint64(10) << false;
        QTest::newRow("picture name inside") << u"e.jpg.txt"_s << qint64(10) << false;
        QTest::newRow("no extension at all") << u"jpg"_s << qint64(10) << false;
        // The limit works in whole KiB: 1 GiB + 1023 bytes still rounds down to 1048576 KiB and is
        // taken, while one byte more makes 1048577 KiB and is refused.
        QTest::newRow("exactly the limit") << u"f.png"_s << gib + 1023 << true;
        QTest::newRow("one KiB above the limit") << u"g.png"_s << gib + 1024 << false;
        QTest::newRow("2 GiB") << u"h.webp"_s << 2 * gib << false;
    }
    void takenFiles() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, taken);
        QCOMPARE(!PickedImagesProcessing::isTooLarge(size) &&
                     PickedImagesProcessing::hasPictureExtension(name),
                 taken);
    }

    void skippedFilesAreCountedAndTakenOnesBecomeRecords() {
        // Two files are skipped for different reasons, one for its size and one for its extension.
        // They stand between the taken ones, so the results must close the gap and not keep the
        // file's index.
        const QStringList files{file(u"one.jpg"_s, 2'000'000), file(u"huge.jpg"_s, 2 * gib),
                                file(u"scan.bmp"_s, 300), file(u"two.PNG"_s, 1234)};
        // The entry from an earlier pick has to survive: new pictures are appended after it, which
        // is why the checks below start at index 1.
        ObservableList<BGUploadDataModel> preview({{u"older"_s, u"older"_s, 1, u"older.jpg"_s}});
        PickedImagesProcessing processing(files, order(), preview);
        QList<int> counts;
        connect(&processing, &PickedImagesProcessing::changed, this, [&] {
            // The signal also covers other phases; without this test the list could hold counts
            // from outside the counting.
            if (processing.phase() == PickedImagesProcessing::Phase::Counting)
                counts << processing.count();
        });
        QCOMPARE(processing.message(), u"上传任务处理中，请稍候..."_s);

        QCoro::waitFor(processing.run());

        // Skipped files advance the count like taken ones, so a user sees progress for each file
        // picked.
        QCOMPARE(counts, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(processing.phase(), PickedImagesProcessing::Phase::Done);
        // The closing message gives the 4 files gone through, not the 2 that became records.
        QCOMPARE(processing.message(), u"处理完成，共 4 个文件，已准备好上传！"_s);
        QCOMPARE(preview.value().size(), 3);
        QCOMPARE(preview.value().at(1), (BGUploadDataModel{files[0], files[0], orderId, u"one.jpg"_s}));
        QCOMPARE(preview.value().at(2).name, u"two.PNG"_s);

        const QList<TransfersModel> &records = processing.results();
        QCOMPARE(records.size(), 2);
        const TransfersModel &first = records[0];
        // The clock gives milliseconds and the record holds microseconds as text, hence the factor
        // of 1000. The same digits end the id, so the order, the path and the time together tell
        // records apart.
        const QString micros = QString::number(m_clock.nowMs() * 1000);
        QCOMPARE(first.id, u"4711"_s + files[0] + u"true"_s + micros);
        QCOMPARE(first.modifyTime, micros);
        QVERIFY(first.isBaiduDisk);
        QVERIFY(first.isUpload);
        QCOMPARE(first.orderId, orderId);
        QCOMPARE(first.title, u"one.jpg"_s);
        QCOMPARE(first.path, files[0]);
        QCOMPARE(first.savePath, files[0]);
        QCOMPARE(first.assetId, files[0]);
        QCOMPARE(first.status, 1);
        QCOMPARE(first.imgSize, 2'000'000);
        QCOMPARE(first.imgSent, 0);
        QCOMPARE(first.compressedImgUrl, std::nullopt);
        QVERIFY(!first.needWatermark);
        QVERIFY(first.baiduTask.has_value());
        QCOMPARE(first.baiduTask->accessToken, u"disk-token"_s);
        QCOMPARE(first.baiduTask->orderDirName, u"4711_小林"_s);
        QCOMPARE(first.baiduTask->isRefinedPic, true);
        // The second record comes from the fourth file, and its size of 1234 is the size read from
        // the disk.
        QCOMPARE(records[1].path, files[3]);
        QCOMPARE(records[1].imgSize, 1234);
    }

    void countingMessage() {
        ObservableList<BGUploadDataModel> preview;
        PickedImagesProcessing processing({file(u"a.jpg"_s), file(u"b.jpg"_s), file(u"c.jpg"_s)}, order(),
                                          preview);
        QString seen;
        connect(&processing, &PickedImagesProcessing::changed, this, [&] {
            // Keeps the first message seen at a count of 2, since the signal may be emitted again
            // before the count moves on.
            if (processing.count() == 2 && seen.isEmpty())
                seen = processing.message();
        });
        QCoro::waitFor(processing.run());
        QCOMPARE(seen, u"已处理 2 / 3 个文件"_s);
    }

    void cancelStopsAndClearsEverything() {
        ObservableList<BGUploadDataModel> preview({{u"older"_s, u"older"_s, 1, u"older.jpg"_s}});
        PickedImagesProcessing processing({file(u"a.jpg"_s), file(u"b.jpg"_s), file(u"c.jpg"_s)}, order(),
                                          preview);
        // A QCoro task starts running when it is called and returns here at its first suspension,
        // so the preview already holds the older entry and a.jpg. The task is kept so that its end
        // can be awaited after the cancel.
        auto running = processing.run();
        // The first picture is taken and the processing waits before the next one.
        QCOMPARE(preview.value().size(), 2);
        // Cancelling empties the whole preview, the older entry included, and sets the total to 0.
        // The run must still finish by itself, or the waitFor below would not return.
        processing.cancel();
        QCoro::waitFor(running);
        QVERIFY(preview.value().isEmpty());
        QVERIFY(processing.results().isEmpty());
        QCOMPARE(processing.total(), 0);
        // Nothing came back after the cancel.
        QTest::qWait(250);
        QVERIFY(preview.value().isEmpty());
        QVERIFY(processing.phase() != PickedImagesProcessing::Phase::Done);
    }

    void unreadableFileFailsTheBatch() {
        ObservableList<BGUploadDataModel> preview;
        // The second path is never created. The first file is good and comes first, so the test
        // also shows that work already done is not handed out.
        PickedImagesProcessing processing({file(u"a.jpg"_s), m_dir.filePath(u"gone.jpg"_s)}, order(),
                                          preview);
        QCoro::waitFor(processing.run());
        QCOMPARE(processing.phase(), PickedImagesProcessing::Phase::Failed);
        QCOMPARE(processing.message(), u"处理失败，请重试！"_s);
        // A batch is all or nothing: the record of a.jpg is not returned either.
        QVERIFY(processing.results().isEmpty());
    }

    void pickingReturnsTheRecordsOnceStarted() {
        // The text file is picked but not taken, so three paths lead to two records and two
        // preview entries.
        m_picker->picked = {file(u"p1.jpg"_s), file(u"notes.txt"_s), file(u"p2.webp"_s)};
        ObservableList<BGUploadDataModel> preview;
        int dialogs = 0;
        auto dialog = [&](PickedImagesProcessing &processing) -> QCoro::Task<void> {
            ++dialogs;
            // Returning from the dialog is what ends the pick. This one waits for Done first, as a
            // user would before pressing start, and so gets the records.
            auto done = untilPhase(processing, PickedImagesProcessing::Phase::Done);
            co_await done;
        };
        const QList<TransfersModel> records = QCoro::waitFor(
            ImageUploader::pickImageWithMemory(preview, u"disk-token"_s, u"小林"_s, dialog, orderId, false));
        QCOMPARE(dialogs, 1);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[0].title, u"p1.jpg"_s);
        QCOMPARE(records[1].title, u"p2.webp"_s);
        // Follows the last argument of the call above, which is false.
        QCOMPARE(records[1].baiduTask->isRefinedPic, false);
        QCOMPARE(preview.value().size(), 2);
    }

    // Both rows end the dialog before the processing is done, once with an explicit cancel and
    // once by simply returning. The outcome must be the same: no records and an empty preview.
    void cancelledOrClosedDialogReturnsNothing_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("取消 while counting") << true;
        QTest::newRow("dialog gone without an answer") << false;
    }
    void cancelledOrClosedDialogReturnsNothing() {
        QFETCH(bool, cancelled);
        m_picker->picked = {file(u"q1.jpg"_s), file(u"q2.jpg"_s), file(u"q3.jpg"_s)};
        ObservableList<BGUploadDataModel> preview;
        // The captures are references and `cancelled` is read after a suspension, so the locals
        // must live until waitFor has returned.
        auto dialog = [&](PickedImagesProcessing &processing) -> QCoro::Task<void> {
            // The batch has to stay in the counting phase long enough for one of the 5 ms polls to
            // see it; three pictures give it that time.
            auto counting = untilPhase(processing, PickedImagesProcessing::Phase::Counting);
            co_await counting;
            if (cancelled)
                processing.cancel();
        };
        const QList<TransfersModel> records = QCoro::waitFor(
            ImageUploader::pickImageWithMemory(preview, u"disk-token"_s, u"小林"_s, dialog, orderId));
        QVERIFY(records.isEmpty());
        QVERIFY(preview.value().isEmpty());
    }

    void cancelledPickerShowsNoDialog() {
        // An empty list stands for a picker closed without a choice. It must be cleared here
        // because the list of the previous test is still in place.
        m_picker->picked.clear();
        ObservableList<BGUploadDataModel> preview;
        int dialogs = 0;
        // The co_return makes this lambda a coroutine, which its return type needs even when
        // nothing is awaited.
        auto dialog = [&](PickedImagesProcessing &) -> QCoro::Task<void> {
            ++dialogs;
            co_return;
        };
        const QList<TransfersModel> records = QCoro::waitFor(
            ImageUploader::pickImageWithMemory(preview, u"disk-token"_s, u"小林"_s, dialog, orderId));
        QVERIFY(records.isEmpty());
        QCOMPARE(dialogs, 0);
    }

    // A picker that fails is no cancellation: the failure is logged.
    void failedPickerIsLogged() {
        // A path is set along with the failure, so if the failure were ignored the dialog would
        // open and its counter would show it.
        m_picker->picked = {u"/p/p1.jpg"_s};
        m_picker->failure = u"对话框无法打开"_s;
        const auto errors = std::make_shared<CapturedErrors>(); // the logger keeps it for the run
        LoggerManager::instance().logger().addOutput(errors);
        ObservableList<BGUploadDataModel> preview;
        int dialogs = 0;
        auto dialog = [&](PickedImagesProcessing &) -> QCoro::Task<void> {
            ++dialogs;
            co_return;
        };
        const QList<TransfersModel> records = QCoro::waitFor(
            ImageUploader::pickImageWithMemory(preview, u"disk-token"_s, u"小林"_s, dialog, orderId));
        // Reset before the checks, because a failing QVERIFY leaves the method at once and the
        // picker would go on failing for any later test.
        m_picker->failure.clear();
        QVERIFY(records.isEmpty());
        QCOMPARE(dialogs, 0);
        // Looks for one message among all errors, as others may be logged too. The picker's own
        // text must follow the prefix; on failure the captured list is printed.
        QVERIFY2(errors->messages.contains(u"选择图片失败: 对话框无法打开"_s),
                 qPrintable(errors->messages.join(u'|')));
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a source
// file and not in a header.
TW_TEST_GUILESS_MAIN(PickImageWithMemoryTest)
#include "tst_pickImageWithMemory.moc"
