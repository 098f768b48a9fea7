/*
 * Drives the transfer list page as a user would, over a real TransfersProvider whose backend
 * answers without doing any transfer. A test puts records into the provider, opens a page for a
 * set of status numbers, then reads the page's model, the painted pixels or the result of a
 * simulated click. Clicks and pixel checks take their positions from TransferRowDelegate, so they
 * follow its layout. The provider and backend are rebuilt for every test run, while the storage
 * file in the temporary folder and the AppEvents object are shared by the whole class.
 */
#include "controls/theme.h"
#include "pages/transferList/transferListPage.h"
#include "pages/transferList/transferRowDelegate.h"
#include "provider/common/appEvents.h"
#include "provider/transfer/transferBackend.h"
#include "provider/transfer/transferListModel.h"
#include "provider/transfer/transfersProvider.h"
#include "services/constantData/constantTransferList.h"
#include "services/storage/storage.h"

#include "testEnvironment.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Transfers that never reach anything: the page only reads and changes the list.
class IdleBackend : public TransferBackend {
public:
    // Files passed to uploadToCloudDisk, in call order. This is how a test sees that a record
    // really went back to the backend, since the upload itself yields nothing.
    QStringList cloudDiskUploads;

    // None of the coroutines below awaits anything, so a transfer that does get started has its
    // empty or false answer without touching a network or a disk.
    bool isOverdue() const override { return false; }
    std::optional<qint64> cloudSpaceQuota() const override { return std::nullopt; }
    QCoro::Task<std::optional<CloudSpaceInfoData>> cloudUsage() override { co_return std::nullopt; }
    QCoro::Task<std::optional<UploadUrlsModel>> uploadToBucket(QString, ByteProgress) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BaiduImageFile>> uploadToCloudDisk(BaiduTransferTask, QString file,
                                                                 FractionProgress) override {
        cloudDiskUploads << file;
        co_return std::nullopt;
    }
    QCoro::Task<bool> downloadUrl(QUrl, QString, bool, qint64, ByteProgress) override { co_return false; }
    QCoro::Task<bool> downloadFromCloudDisk(BaiduTransferTask, bool, QString, qint64,
                                            FractionProgress) override {
        co_return false;
    }
    QCoro::Task<std::optional<qint64>> orderSeller(qint64) override { co_return std::nullopt; }
    QCoro::Task<std::optional<CloudDiskFile>> findCloudDiskFile(QString, QString,
                                                                std::optional<qint64>) override {
        co_return std::nullopt;
    }
};

// Minutes after a fixed start, in microseconds, as the records store their creation time.
QString minute(int minutes) {
    // The sum is in milliseconds and the last factor turns it into microseconds: minute(1) gives
    // "1741000060000000". The qint64 casts keep the arithmetic out of int.
    return QString::number((qint64(1'741'000'000'000) + qint64(minutes) * 60'000) * 1000);
}

// Builds a cloud disk record whose paths derive from its id. The tests use status 1 for waiting, 2
// for running, 3 for finished, 4 for paused and 5 for failed. path and savePath start out equal,
// so a test that must tell them apart overwrites them.
TransfersModel record(const QString &id, int status, qint64 sent, qint64 size, bool isUpload = true,
                      int createdMinute = 0) {
    TransfersModel r;
    r.id = id;
    r.isBaiduDisk = true;
    r.orderId = 7;
    r.title = u"orders/7/"_s + id + u".jpg"_s;
    r.path = u"/tmp/"_s + id + u".jpg"_s;
    r.savePath = r.path;
    r.status = status;
    r.imgSent = sent;
    r.imgSize = size;
    r.isUpload = isUpload;
    // The views sort by this time, so createdMinute decides the row: the higher the minute, the
    // nearer to the top.
    r.modifyTime = minute(createdMinute);
    r.baiduTask = BaiduTransferTask{u"token"_s, u"7_buyer"_s, false, std::nullopt};
    return r;
}

// Receives the folders "查看" hands to the desktop.
class FolderCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot of a Q_OBJECT class, because QDesktopServices::setUrlHandler finds it by
    // its name "open" through the meta object.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// The members are declared in order of dependence: the page is built on the provider, and the
// provider on the events and the backend. Destruction runs the other way, so the page goes first.
class TransferListPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    AppEvents m_events;
    std::shared_ptr<IdleBackend> m_backend;
    std::unique_ptr<TransfersProvider> m_provider;
    std::unique_ptr<TransferListPage> m_page;

    // Shows a page limited to the given statuses and waits until it is on screen, because row
    // rectangles and clicks need a laid out table. A failure ends in qFatal, since QVERIFY's plain
    // return does not compile in a function that returns a reference. Records are set before this
    // call in the tests, so the page starts with them.
    TransferListPage &open(const QList<int> &status) {
        m_page = std::make_unique<TransferListPage>(status, *m_provider, m_events);
        m_page->resize(1000, 600);
        m_page->show();
        if (!QTest::qWaitForWindowExposed(m_page.get()))
            qFatal("the page did not show");
        return *m_page;
    }
    // Ids in model order from the top row down, which makes both the filter and the sorting of a
    // view comparable in one list.
    QStringList rowIds() const {
        QStringList ids;
        const TransferListModel &model = m_page->model();
        for (int row = 0; row < model.rowCount(); ++row)
            ids << model.record(row).id;
        return ids;
    }
    QString cell(int row, int column) const { return m_page->model().index(row, column).data().toString(); }
    // Button texts of a row, taken from the same status-to-actions table that the tests index by
    // position: the number given to clickButton is the index in this list.
    QStringList buttons(int row) const {
        QStringList texts;
        const int status = m_page->model().index(row, 0).data(TransferListModel::StatusRole).toInt();
        for (const TransferRows::RowAction &action : TransferRows::actionsFor(status))
            texts << action.text;
        return texts;
    }
    // Clicks the button `number` of `row` where the page paints it.
    void clickButton(int row, int number) {
        // The button has no widget of its own, so its place is computed by the delegate from the
        // cell rectangle, the cell font and the status. All three must match what the table paints
        // with, or the click lands beside the button. The rectangles are in viewport coordinates,
        // hence the click goes to the viewport and not to the table.
        QTableView *table = m_page->table();
        const QModelIndex index = m_page->model().index(row, TransferListModel::ActionColumn);
        const int status = index.data(TransferListModel::StatusRole).toInt();
        const QList<QRect> rects = TransferRowDelegate::buttonRects(
            table->visualRect(index), TransferRowDelegate::cellFont(table->font()), status);
        QVERIFY(number < rects.size());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rects[number].center());
    }
    // Paints the viewport into an image of the same size, so a rectangle from visualRect can be
    // used on the image unchanged. The fill comes first because a new QImage holds undefined
    // pixels.
    QImage renderTable() const {
        QImage image(m_page->table()->viewport()->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        m_page->table()->viewport()->render(&image);
        return image;
    }
    // Counts exact matches only; blended edge pixels are left out. QRect's bottom and right are
    // inclusive, hence the <= in both loops, and an empty rectangle gives 0. The area has to lie
    // inside the image.
    static int accentPixels(const QImage &image, const QRect &area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixelColor(x, y) == QColor::fromRgba(Theme::accent);
        return count;
    }

private slots:
    void initTestCase() {
        // The theme is applied before any page exists, so fonts and colours are settled when the
        // first one is laid out. Storage is opened on a file in the temporary folder, and waitFor
        // blocks until that has finished, as later tests read from it.
        Theme::apply(*qApp);
        QVERIFY(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))));
    }
    void init() {
        // A new backend and provider for each data row keep records and noted uploads from leaking
        // into the next one. m_backend stays at hand so that tests can read what the provider
        // asked of it.
        m_backend = std::make_shared<IdleBackend>();
        m_provider = std::make_unique<TransfersProvider>(m_events, m_backend);
    }
    void cleanup() {
        // The page was built on *m_provider, so it has to go before the provider does.
        m_page.reset();
        m_provider.reset();
    }

    void viewsShowTheirStatesNewestFirst_data() {
        QTest::addColumn<QList<int>>("status");
        QTest::addColumn<QStringList>("ids");
        // The expected order follows the minutes set in the test below: running has 5 and waiting
        // 2, so running comes first.
        QTest::newRow("in progress") << QList<int>{1, 2} << QStringList{u"running"_s, u"waiting"_s};
        QTest::newRow("finished") << QList<int>{3} << QStringList{u"doneNew"_s, u"doneOld"_s};
        QTest::newRow("paused or failed") << QList<int>{4, 5} << QStringList{u"failed"_s, u"paused"_s};
    }
    void viewsShowTheirStatesNewestFirst() {
        QFETCH(QList<int>, status);
        QFETCH(QStringList, ids);
        // The records are listed out of order and with mixed statuses, so the right answer needs
        // both filtering and sorting. "failed" is a download among uploads, which shows that
        // direction plays no part in the filter.
        m_provider->setFileList(
            {record(u"doneOld"_s, 3, 5, 5, true, 1), record(u"waiting"_s, 1, 0, 9, true, 2),
             record(u"paused"_s, 4, 1, 9, true, 3), record(u"doneNew"_s, 3, 5, 5, true, 9),
             record(u"running"_s, 2, 3, 9, true, 5), record(u"failed"_s, 5, 1, 9, false, 6)});
        open(status);
        QCOMPARE(rowIds(), ids);
    }

    void rowsShowTheRecord() {
        TransfersModel download = record(u"half"_s, 5, 50, 100, false, 0);
        // Only the last part of the path is expected in the file column, so this becomes
        // "half.jpg".
        download.savePath = u"/home/me/Pictures/half.jpg"_s;
        m_provider->setFileList({download});
        open({4, 5});
        // Back from microseconds to milliseconds. The expected text is formatted from a local
        // QDateTime, so the check holds in whatever time zone the test runs.
        const QDateTime created = QDateTime::fromMSecsSinceEpoch(minute(0).toLongLong() / 1000);
        QCOMPARE(cell(0, TransferListModel::FileColumn), u"half.jpg"_s);
        QCOMPARE(cell(0, TransferListModel::TypeColumn), u"下载"_s);
        QCOMPARE(cell(0, TransferListModel::TimeColumn), created.toString(u"yyyy-MM-dd HH:mm"_s));
        QCOMPARE(cell(0, TransferListModel::StatusColumn), u"50 % "_s);
        QCOMPARE(buttons(0), (QStringList{u"恢复到队列"_s, u"移除任务"_s}));
        QCOMPARE(m_page->table()->rowHeight(0), 52);
    }

    // The status cell: text, and the bar painted to the fraction (none once finished).
    void statusCell_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("isUpload");
        QTest::addColumn<QList<int>>("view");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("filledPercent"); // -1: no bar
        // Each row's view has to contain its status, or the table would be empty and there would
        // be no cell to look at. The failed download expects 50 * 100 / 100 = 50 percent, in the
        // text and in the bar.
        QTest::newRow("waiting 2 MB upload")
            << 1 << qint64(0) << qint64(2'000'000) << true << QList<int>{1} << u"0 % "_s << 0;
        QTest::newRow("failed download at half")
            << 5 << qint64(50) << qint64(100) << false << QList<int>{4, 5} << u"50 % "_s << 50;
        QTest::newRow("finished upload")
            << 3 << qint64(2'000'000) << qint64(2'000'000) << true << QList<int>{3} << u"已上传"_s << -1;
        QTest::newRow("finished download")
            << 3 << qint64(100) << qint64(100) << false << QList<int>{3} << u"已下载"_s << -1;
    }
    void statusCell() {
        QFETCH(int, status);
        QFETCH(qint64, sent);
        QFETCH(qint64, size);
        QFETCH(bool, isUpload);
        QFETCH(QList<int>, view);
        QFETCH(QString, text);
        QFETCH(int, filledPercent);
        m_provider->setFileList({record(u"r"_s, status, sent, size, isUpload)});
        open(view);
        QCOMPARE(cell(0, TransferListModel::StatusColumn), text);

        const QRect statusCell =
            m_page->table()->visualRect(m_page->model().index(0, TransferListModel::StatusColumn));
        const QRect bar = TransferRowDelegate::barRect(statusCell);
        // With a bar 100 pixels wide, one percent is one pixel, which the split below relies on
        // for easy numbers.
        QCOMPARE(bar.width(), 100);
        const QImage image = renderTable();
        if (filledPercent < 0) {
            // A finished row must have no accent pixel in the whole cell, not just where the bar
            // would be.
            QCOMPARE(accentPixels(image, statusCell), 0);
            return;
        }
        // Two pixels on each side of the split are left out, as the edge may be blended. At 50
        // percent the filled part covers offsets 2 to 47 from the bar's left and the empty part 52
        // to 98. At 0 percent the filled width would be -4, so qMax holds it at 0 and that part is
        // not checked.
        const int splitX = bar.left() + bar.width() * filledPercent / 100;
        const QRect filledPart(bar.left() + 2, bar.top(), qMax(0, splitX - bar.left() - 4), bar.height());
        const QRect emptyPart(splitX + 2, bar.top(), bar.right() - splitX - 2, bar.height());
        QCOMPARE(accentPixels(image, emptyPart), 0);
        // More accent pixels than the part is wide means that more than a single line of pixels is
        // filled: over 46 at 50 percent.
        if (filledPercent > 0)
            QVERIFY(accentPixels(image, filledPart) > filledPart.width());
    }

    void emptyViewShowsOnlyTheHeader() {
        // The one record is finished while the page shows waiting ones, so the view is empty
        // although the provider's list is not.
        m_provider->setFileList({record(u"done"_s, 3, 1, 1)});
        open({1});
        QCOMPARE(m_page->model().rowCount(), 0);
        QHeaderView *header = m_page->table()->horizontalHeader();
        QVERIFY(header->isVisible());
        QCOMPARE(header->height(), 40);
        QStringList titles;
        for (int column = 0; column < TransferListModel::ColumnCount; ++column)
            titles << m_page->model().headerData(column, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{QString(), u"任务类型"_s, u"修改时间"_s, u"状态"_s, u"操作"_s}));
        QCOMPARE(header->sectionSize(TransferListModel::TypeColumn), 120);
        QCOMPARE(header->sectionSize(TransferListModel::ActionColumn), 180);
        // The file column takes what the others leave: 120 for the type and 180 each for time,
        // status and action, 660 in all. Measuring against the viewport keeps a frame or scroll
        // bar out of the sum.
        QCOMPARE(header->sectionSize(TransferListModel::FileColumn),
                 m_page->table()->viewport()->width() - 120 - 3 * 180);
    }

    void deleteRecordRemovesItFromTheStoredListAtOnce() {
        m_provider->setFileList({record(u"keep"_s, 3, 1, 1, true, 1), record(u"drop"_s, 3, 1, 1, true, 2)});
        // Flushed here and not again after the click, so the single stored record found below has
        // to come from the deletion itself.
        m_provider->flush();
        open({3});
        QCOMPARE(rowIds(), (QStringList{u"drop"_s, u"keep"_s}));
        QCOMPARE(buttons(0).at(1), u"删除记录"_s);
        // "drop" has the later minute and is therefore row 0; button 1 is the one whose text was
        // just checked.
        clickButton(0, 1);
        QCOMPARE(rowIds(), QStringList{u"keep"_s});
        QCOMPARE(m_provider->transferList().size(), 1);

        // Stored at once: what a restart would read holds only the kept record.
        const std::optional<QJsonArray> stored = QCoro::waitFor(ConstantTransferList::getData());
        QVERIFY(stored.has_value());
        QCOMPARE(stored->size(), 1);
        QCOMPARE(stored->at(0).toObject().value(u"id"_s).toString(), u"keep"_s);
        // A second provider on the same storage plays the next start of the program. It begins
        // without the first one's list, so what it holds after loading came from the store.
        TransfersProvider restarted(m_events, m_backend);
        QCoro::waitFor(restarted.loadStoredList());
        QCOMPARE(restarted.transferList().size(), 1);
        QCOMPARE(restarted.transferList().first().id, u"keep"_s);
    }

    void removeTaskOnAWaitingRecord() {
        m_provider->setFileList({record(u"w"_s, 1, 0, 9)});
        open({1, 2});
        QCOMPARE(buttons(0), (QStringList{u"查看"_s, u"移除任务"_s}));
        clickButton(0, 1);
        // Checked right after the click without waiting: both the provider's list and the page's
        // model have to be updated within the click.
        QVERIFY(m_provider->transferList().isEmpty());
        QCOMPARE(m_page->model().rowCount(), 0);
    }

    void resumeTransfersTheRecordAgain() {
        m_provider->setFileList({record(u"f"_s, 5, 10, 100)});
        open({4, 5});
        // Button 0 of a failed record is "恢复到队列". The upload may start later from the event loop,
        // so the next check retries. It compares the whole list, so a second upload of the same
        // file would fail it too.
        clickButton(0, 0);
        QTRY_COMPARE(m_backend->cloudDiskUploads, QStringList{u"/tmp/f.jpg"_s});
    }

    void progressReportsRepaintOnlyTheirRow() {
        QList<TransfersModel> records;
        // The loop index is also the minute, so with 20 records r followed by i sits in row 19 -
        // i: r19 in row 0, r5 in row 14.
        for (int i = 0; i < 20; ++i)
            records << record(u"r%1"_s.arg(i), 2, 0, 100, true, i);
        m_provider->setFileList(records);
        open({1, 2});
        // The spies are attached after the page is open, so its first filling is not counted.
        QSignalSpy resets(&m_page->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(&m_page->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&m_page->model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&m_page->model(), &QAbstractItemModel::rowsInserted);

        // r5 is the 15th row (newest first).
        TransfersModel progress = records[5];
        progress.imgSent = 40;
        m_provider->updateData(progress);
        QCOMPARE(changed.count(), 1);
        // dataChanged carries the top left and bottom right index; row 14 in both means the
        // repaint covers that one row.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 14);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 14);
        QCOMPARE(cell(14, TransferListModel::StatusColumn), u"40 % "_s);

        // Finished: it leaves the in-progress view without the other rows being rebuilt.
        progress.imgSent = 100;
        progress.status = 3;
        m_provider->updateData(progress);
        QCOMPARE(removed.count(), 1);
        // rowsRemoved carries the parent, the first and the last row, so argument 1 is the first
        // row removed.
        QCOMPARE(removed.first().at(1).toInt(), 14);
        QCOMPARE(m_page->model().rowCount(), 19);

        // A record that was removed while running comes back at its next report, at its place.
        m_provider->removeTask(u"r19"_s);
        // This copy from the start still has status 2, so it belongs in the view. Its minute 19 is
        // the newest, which puts it back in row 0.
        TransfersModel back = records[19];
        back.imgSent = 70;
        m_provider->updateData(back);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(cell(0, TransferListModel::StatusColumn), u"70 % "_s);
        // Holds for the whole sequence above: a reset would make the view drop its selection and
        // scroll position.
        QCOMPARE(resets.count(), 0);
    }

    void openShowsTheLocalFolder_data() {
        QTest::addColumn<bool>("isUpload");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("savePath");
        QTest::addColumn<QString>("createdFolder");
        QTest::addColumn<QString>("openedFolder"); // empty: nothing opens, the error toast shows
        QTest::newRow("upload: its file's folder")
            << true << u"up/a.jpg"_s << u"up/a.jpg"_s << u"up"_s << u"up"_s;
        QTest::newRow("download: its destination's folder, not the cloud path")
            << false << u"/apps/quorvane/7/a.jpg"_s << u"down/a.jpg"_s << u"down"_s << u"down"_s;
        // No folder is created for this row, so "gone" does not exist when the button is clicked.
        QTest::newRow("folder gone") << true << u"gone/a.jpg"_s << u"gone/a.jpg"_s << QString() << QString();
    }
    void openShowsTheLocalFolder() {
        QFETCH(bool, isUpload);
        QFETCH(QString, path);
        QFETCH(QString, savePath);
        QFETCH(QString, createdFolder);
        QFETCH(QString, openedFolder);
        if (!createdFolder.isEmpty())
            QVERIFY(QDir(m_dir.path()).mkpath(createdFolder));
        // Status 1, because "查看" is the first button of a waiting record.
        TransfersModel r = record(u"r"_s, 1, 0, 10, isUpload);
        // Relative paths are placed in the temporary folder; one with a leading slash stays as it
        // is and so stands for a path in the cloud, which must not be opened for a download.
        r.path = path.startsWith(u'/') ? path : m_dir.filePath(path);
        r.savePath = m_dir.filePath(savePath);
        m_provider->setFileList({r});
        open({1});
        FolderCatcher catcher;
        // Takes over file URLs, so that the click reaches the catcher and no file manager is
        // started.
        QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
        QSignalSpy toasts(&m_events, &AppEvents::errorToastRequested);
        clickButton(0, 0);
        // Unregistered before the checks, because a failing check returns at once and would leave
        // the handler pointing at a destroyed catcher.
        QDesktopServices::unsetUrlHandler(u"file"_s);
        if (openedFolder.isEmpty()) {
            QVERIFY(catcher.opened.isEmpty());
            QCOMPARE(toasts.count(), 1);
            QVERIFY(toasts.first().at(0).toString().startsWith(u"打开文件夹时发生错误: "_s));
        } else {
            QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(m_dir.filePath(openedFolder))});
            QCOMPARE(toasts.count(), 0);
        }
    }
};

TW_TEST_WIDGETS_MAIN(TransferListPageTest)
#include "tst_transferListPage.moc"
