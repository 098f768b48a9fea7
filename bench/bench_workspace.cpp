// The picture workspace of one big order against a real sandbox: 5,000 pictures (each an
// original and a compressed copy on the seller's cloud disk, spread over the stages), opened as
// the seller opens it from the order list. Reports the time from creating the page to the first
// thumbnails painted (listing, sorting and paging included), the cells of the first screen all
// painted, the longest stalls of the UI thread's event loop (a 4 ms heartbeat) while the grid is
// scrolled top to bottom and back, while a batch of 200 originals uploads into the same order,
// and while 100 pictures are recommended one after another, and the peak RSS.
// Run by hand: build/bench/bench_workspace [--pictures 5000] [--uploads 200] [--moves 100]
#include "benchSupport.h"
#include "composition/appComposition.h"
#include "controls/assets.h"
#include "controls/theme.h"
#include "globalData.h"
#include "pages/orderPages/manageImagePage.h"
#include "provider/common/appEvents.h"
#include "provider/common/cloudDiskPictures.h"
#include "provider/transfer/transfersProvider.h"
#include "provider/workspace/manageImagePageState.h"
#include "sandboxProcess.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/init/initAppConfig.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/storage.h"
#include "skippingClock.h"
#include "utils/clock.h"
#include "utils/typeRegistry.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using Stage = ManageImagePageState::Stage;
using Tab = ManageImagePageState::Tab;

namespace {

// Measures one order's picture page from the UI thread, phase by phase: fill the order through the
// disk's upload API, open the page, scroll it, upload a batch into it, move pictures between
// stages. The phases share one page and its state, so each starts from what the previous one left,
// and their order matters. A single Heartbeat is restarted for each measured phase, so its figures
// must be printed before the next start(). Everything waits by running the event loop (pump,
// processEvents, waitFor), which lets timers, replies and painting go on while main() stands
// still.
QTextStream out(stdout);
using BenchSupport::rssKb;

// The longest gaps between the ticks of a 4 ms timer: what the UI thread did in one go.
class Heartbeat {
public:
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(4);
        // The 4 ms interval is taken off each gap, so only the delay counts: ticks 60 ms apart
        // give 56 and count as one over 50, while ticks 54 ms apart give exactly 50 and do not.
        // Ticks arrive only while an event loop runs, so code that blocks without one shows up as
        // one long gap at the next tick.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_worst = std::max(m_worst, now - m_last - 4);
            if (now - m_last - 4 > 50)
                ++m_over50;
            m_last = now;
        });
    }
    // Zeroing m_last together with restarting the clock makes the first gap run from this call,
    // not from the last tick of an earlier phase.
    void start() {
        m_worst = 0;
        m_over50 = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Leaves the figures in place, so they can be read until the next start().
    void stop() { m_timer.stop(); }
    qint64 worst() const { return m_worst; }
    int over50() const { return m_over50; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    int m_over50 = 0;
};

// Runs a nested event loop for about `ms` milliseconds, so handlers of the page and the transfers
// can run inside this call, and lists or scroll ranges read before it may have changed after it.
void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A small JPEG of its own colour per picture, so every thumbnail is a real decode.
QString makePicture(const QDir &folder, int i, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // The hue wraps at 360 (i = 10 gives 370 % 360 = 10), saturation stays within 120 to 219 and
    // value within 140 to 249, all inside the ranges QColor accepts.
    image.fill(QColor::fromHsv((i * 37) % 360, 120 + i % 100, 140 + i % 110));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
    // Ends painting before the image is saved, so the painter no longer holds it.
    painter.end();
    // The index is the file name, so a repeated index overwrites the earlier file. Callers keep
    // their ranges apart: 0 to 96 for originals, 97 to 193 for copies, from 100,000 for the later
    // batch.
    const QString path = folder.filePath(u"p%1.jpg"_s.arg(i));
    image.save(path, "JPG", 80);
    return path;
}

// Puts `count` pictures (original and copy) into the order's stage folders, `inFlight` uploads at
// once through the disk's own upload API.
QCoro::Task<int> seed(BaiduDiskManager &disk, QString orderDir, int count, QDir files, int inFlight) {
    // Most pictures wait unprocessed; some of every other stage.
    const auto stageOf = [count](int i) {
        // The share of the way through the order picks the stage. With 5,000 pictures, 0 to 3999
        // are original, 4000 to 4399 recommended, 4400 to 4699 customerSelected, 4700 to 4849
        // toBeRefined and the last 150 refined.
        const double at = double(i) / count;
        if (at < 0.80)
            return BaiduImageDirType::original;
        if (at < 0.88)
            return BaiduImageDirType::recommended;
        if (at < 0.94)
            return BaiduImageDirType::customerSelected;
        if (at < 0.97)
            return BaiduImageDirType::toBeRefined;
        return BaiduImageDirType::refined;
    };
    // Only 97 originals and 97 copies are drawn and then reused in turn, so picture 100 uploads
    // the file of picture 3 under its own name. This keeps the local drawing small however large
    // the order is.
    constexpr int distinct = 97;
    QStringList originals;
    QStringList copies;
    for (int i = 0; i < distinct; ++i) {
        originals << makePicture(files, i, {1200, 900});
        copies << makePicture(files, i + distinct, {400, 300});
    }
    int next = 0;
    int failed = 0;
    // The workers share `next` and `failed` by reference. They run on one thread and switch only
    // at a co_await, so taking an index needs no lock. The captures live in this lambda object,
    // not in the coroutines, so it must outlive every worker, which the awaits below ensure.
    auto worker = [&]() -> QCoro::Task<void> {
        while (next < count) {
            const int i = next++;
            const QString name = u"IMG_%1.jpg"_s.arg(i, 5, 10, QChar(u'0'));
            const QString folder = BaiduDiskManager::appFolder + u'/' + orderDir;
            const QString stage = stageFolderName(stageOf(i));
            auto original =
                disk.uploadFile(originals.at(i % distinct), {}, folder + u"/原图/"_s + stage + u'/' + name);
            // The copy starts only after the original has finished, so a worker has one upload
            // under way at a time and `inFlight` workers mean at most that many uploads.
            const auto originalDone = co_await original;
            auto copy =
                disk.uploadFile(copies.at(i % distinct), {}, folder + u"/压缩/"_s + stage + u'/' + name);
            const auto copyDone = co_await copy;
            // Counted per picture: one failed upload or two both add one, and the worker goes on
            // with the next index.
            if (!originalDone.ok() || !copyDone.ok())
                ++failed;
        }
    };
    std::vector<QCoro::Task<void>> workers;
    // A QCoro task starts running when it is called, so each worker is already at its first upload
    // when the next one is created.
    for (int w = 0; w < inFlight; ++w)
        workers.push_back(worker());
    // All workers progress during the first await, so the order of waiting costs nothing; `failed`
    // is final only after the last one.
    for (QCoro::Task<void> &w : workers)
        co_await w;
    co_return failed;
}

} // namespace

int main(int argc, char **argv) {
    // Declared first and so destroyed last, after the objects below that keep their files in this
    // folder.
    QTemporaryDir home;
    BenchSupport::usePrivateHome(home.path());
    qputenv("XDG_CACHE_HOME", (home.path() + u"/.cache").toUtf8());
    QDir(home.path()).mkpath(u"Documents"_s);
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin. A value already in the environment wins, so the run can also be watched on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({u"pictures"_s, u"Pictures of the order."_s, u"N"_s, u"5000"_s});
    parser.addOption({u"uploads"_s, u"Originals uploaded while the page is open."_s, u"N"_s, u"200"_s});
    parser.addOption({u"moves"_s, u"Pictures recommended one after another."_s, u"N"_s, u"100"_s});
    parser.addHelpOption();
    parser.process(app);
    const int pictures = parser.value(u"pictures"_s).toInt();
    const int uploads = parser.value(u"uploads"_s).toInt();
    const int moves = parser.value(u"moves"_s).toInt();
    Theme::apply(app);
    Assets::setDirectory(QStringLiteral(TW_SOURCE_ASSETS));

    SandboxProcess sandbox(home.filePath(u"sandbox"_s));
    if (!sandbox.isReady() || !DeploymentSettings::loadFromFile(sandbox.settingsPath())) {
        out << "cannot start the sandbox: " << sandbox.errorString() << Qt::endl;
        return 1;
    }
    // The order of the two matters: the encryption set-up runs only once the store is open,
    // because || stops at the first failure.
    if (!QCoro::waitFor(Storage::instance().init(home.filePath(u"prefs.sqlite"_s))) ||
        !QCoro::waitFor(InitAppConfig::initEncrypt())) {
        out << "client set-up failed" << Qt::endl;
        return 1;
    }
    // A fresh order of the demo seller (10001) in phase 6.
    constexpr qint64 seller = 10001;
    const auto generated = sandbox.call("POST", u"/sandbox/orders/generate"_s,
                                        QJsonDocument(QJsonObject{{u"count"_s, 1},
                                                                  {u"sellerId"_s, seller},
                                                                  {u"buyerId"_s, 20003},
                                                                  {u"status"_s, 0},
                                                                  {u"phase"_s, 6}})
                                            .toJson(QJsonDocument::Compact));
    // A reply without this field gives 0, which the check after the probe page turns into an error
    // exit.
    const qint64 orderId = generated.body.value(u"firstId"_s).toInteger();
    QCoro::waitFor(TokenService::setData(sandbox.createSession(seller)));
    QCoro::waitFor(ConstantUserId::setData(seller));
    // The JSON text repeats the seller's number, so it has to change together with `seller`.
    const auto account =
        sandbox.call("POST", u"/sandbox/netdisk/account"_s, QByteArray(R"({"userId":10001})"));
    const QString diskToken = account.body.value(u"accessToken"_s).toString();

    TypeRegistry shared;
    shared.put<AppEvents>(std::make_unique<AppEvents>());
    // The order's folder name comes from the order as the workspace reads it.
    std::unique_ptr<ManageImagePage> probe(createManageImagePage(orderId, false, shared, {}));
    // Waits up to 30 s for both the folder name and an idle state; on a timeout `known` is false
    // and the run ends below.
    const bool known = QTest::qWaitFor(
        [&] { return !probe->state().orderDirName().isEmpty() && probe->state().loadIdle(); }, 30'000);
    const QString orderDir = probe->state().orderDirName();
    // This page served only to read the folder name, which is copied out first. The measured page
    // is a new one, created after the pictures are on the disk.
    probe.reset();
    if (!known || orderId == 0) {
        out << "the order " << orderId << " did not load" << Qt::endl;
        return 1;
    }

    QElapsedTimer seeding;
    seeding.start();
    BaiduDiskManager disk(CloudDiskClients::from(shared), diskToken);
    QDir files(home.filePath(u"files"_s));
    files.mkpath(u"."_s);
    // `disk` is passed by reference, which holds because waitFor returns only when the whole
    // seeding is done.
    const int seedFailures = QCoro::waitFor(seed(disk, orderDir, pictures, files, 8));
    out << "seeded:              " << pictures << " pictures (" << seedFailures << " failed) in "
        << seeding.elapsed() / 1000 << " s" << Qt::endl;

    SkippingClock clock;
    Clock::install(&clock);
    Heartbeat heartbeat;
    const qint64 rssBefore = rssKb("VmRSS:");

    // Open: the grid, as a photographer looks at a shoot, 1280 × 800.
    QElapsedTimer opening;
    // Started before the page is created, so construction and the first layout count towards the
    // opening time.
    opening.start();
    std::unique_ptr<ManageImagePage> page(createManageImagePage(orderId, false, shared, {}));
    ManageImagePageState &state = page->state();
    state.toggleGridView();
    page->resize(1280, 800);
    page->show();
    qint64 firstPaintedMs = -1;
    qint64 screenPaintedMs = -1;
    int paintedRows = 0;
    QMetaObject::Connection painted;
    // Called on every turn of the opening loop because pictures() can still be null at first. Once
    // connected, `painted` tests true and further calls do nothing, so a change is not counted
    // twice.
    const auto followPictures = [&] {
        if (painted || !page->pictures())
            return;
        painted = QObject::connect(page->pictures(), &CloudDiskPictures::rowChanged,
                                   [&](const QModelIndex &) { ++paintedRows; });
    };
    QListView *grid = page->gridView(Tab::Originals);
    // The cells the first screen shows, wholly or in part.
    const auto visibleCells = [&] {
        int cells = 0;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QRect cell = grid->visualRect(grid->model()->index(row, 0));
            // Cells follow each other from top to bottom, so the first one that starts below the
            // viewport ends the search and the thousands of later rows are not laid out for it.
            if (cell.top() >= grid->viewport()->height())
                break;
            cells += cell.intersects(grid->viewport()->rect()) ? 1 : 0;
        }
        return cells;
    };
    heartbeat.start();
    // Gives up after 60 s; a time that was not reached is then printed as -1.
    while (opening.elapsed() < 60'000 && screenPaintedMs < 0) {
        followPictures();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (paintedRows > 0 && firstPaintedMs < 0) {
            // repaint() draws before it returns, so the time taken next includes the painting and
            // not just the arrival of the picture.
            grid->viewport()->repaint();
            firstPaintedMs = opening.elapsed();
        }
        // The check for more than zero cells matters while the grid is empty: 0 painted of 0
        // visible would otherwise pass as a finished screen.
        if (paintedRows >= visibleCells() && visibleCells() > 0 && screenPaintedMs < 0) {
            grid->viewport()->repaint();
            screenPaintedMs = opening.elapsed();
        }
    }
    heartbeat.stop();
    const qint64 openStall = heartbeat.worst();
    out << "tab counts:          " << state.tabTitle(Tab::Originals) << " / " << state.tabTitle(Tab::Picked)
        << " / " << state.tabTitle(Tab::Refined) << Qt::endl;
    out << "first thumbnails:    " << firstPaintedMs << " ms after opening (goal <= 1500 ms)" << Qt::endl;
    out << "first screen:        " << screenPaintedMs << " ms (" << visibleCells() << " cells, "
        << paintedRows << " painted, waited " << opening.elapsed() << " ms)" << Qt::endl;
    out << "longest stall:       " << openStall << " ms while opening" << Qt::endl;

    // Scroll the grid to the end of everything released, page after page, and back up.
    QScrollBar *bar = grid->verticalScrollBar();
    heartbeat.start();
    QElapsedTimer scrolling;
    scrolling.start();
    int frames = 0;
    int lastRows = -1;
    while (scrolling.elapsed() < 300'000) {
        bar->setValue(std::min(bar->maximum(), bar->value() + 480));
        pump(16);
        ++frames;
        if (bar->value() >= bar->maximum()) {
            // The end counts only when a second arrival finds the same number of rows and no
            // further page. lastRows starts at -1, so the first arrival never ends the loop: with
            // 100 rows it stores 100, skips the clock, and the next step compares 100 with 100.
            if (grid->model()->rowCount() == lastRows && !state.hasMore(Stage::Unprocessed))
                break;
            lastRows = int(grid->model()->rowCount());
            clock.skip(600);
            // A scroll bar signals only a changed value, so stepping off the end and back makes it
            // report reaching the end again. The maximum is read afresh each time, as it may have
            // grown.
            bar->setValue(bar->maximum() - 1);
            bar->setValue(bar->maximum());
            pump(16);
        }
    }
    while (bar->value() > 0) {
        bar->setValue(std::max(0, bar->value() - 480));
        pump(16);
        ++frames;
    }
    heartbeat.stop();
    out << "scrolled:            " << grid->model()->rowCount() << " cells, " << frames << " frames in "
        << scrolling.elapsed() / 1000 << " s; longest stall " << heartbeat.worst() << " ms, "
        << heartbeat.over50() << " over 50 ms" << Qt::endl;

    // A batch of originals uploaded into the same order while the page is open.
    {
        QList<TransfersModel> batch;
        for (int i = 0; i < uploads; ++i) {
            // Drawn under its index and then renamed, so that the file name matches the record's
            // title.
            const QString path = makePicture(files, 100'000 + i, {800, 600});
            TransfersModel record;
            const QString name = u"NEW_%1.jpg"_s.arg(i, 4, 10, QChar(u'0'));
            const QString local = files.filePath(name);
            QFile::rename(path, local);
            // Adding i to the time gives each record its own id and modifyTime, one unit apart.
            record.id = QString::number(orderId) + local + u"true%1"_s.arg(1'800'000'000'000'000LL + i);
            record.isBaiduDisk = true;
            record.orderId = orderId;
            record.title = name;
            record.path = record.savePath = local;
            record.imgSize = QFileInfo(local).size();
            record.imgWidth = 800;
            record.imgHeight = 600;
            record.modifyTime = QString::number(1'800'000'000'000'000LL + i);
            record.isUpload = true;
            record.assetId = local;
            record.baiduTask = BaiduTransferTask{diskToken, orderDir, false, std::nullopt};
            batch.append(record);
        }
        TransfersProvider &transfers = TransfersProvider::from(shared);
        bool done = false;
        QElapsedTimer uploading;
        uploading.start();
        heartbeat.start();
        // The callback only raises a flag, which the scrolling loop sees on its next turn.
        transfers.startUploadTask(batch, [&](qint64) -> QCoro::Task<void> {
            done = true;
            co_return;
        });
        // Meanwhile the photographer keeps scrolling, also through the rebuild of "原图" that the
        // batch's end asks for (after the phase check and the tab's 1 s wait).
        int direction = 1;
        QElapsedTimer sinceDone;
        // `sinceDone` is read only once `done` is set, and by then the end of the loop body has
        // started it: both happen in the same turn, since the flag changes inside pump().
        while (uploading.elapsed() < 600'000 &&
               (!done || sinceDone.elapsed() < ManageImagePageState::refreshDelayMs + 1500)) {
            bar->setValue(bar->value() + direction * 240);
            // Turns round at either end, so the scrolling goes on however long the uploads take.
            if (bar->value() >= bar->maximum() || bar->value() <= 0)
                direction = -direction;
            pump(16);
            if (done && !sinceDone.isValid())
                sinceDone.start();
        }
        heartbeat.stop();
        out << "upload batch:        " << uploads << " originals in " << uploading.elapsed() / 1000
            << " s, title now " << state.tabTitle(Tab::Originals) << ", " << grid->model()->rowCount()
            << " cells; longest stall " << heartbeat.worst() << " ms, " << heartbeat.over50() << " over 50 ms"
            << Qt::endl;
    }

    // Recommendations one after another, as fast as the disk answers.
    {
        heartbeat.start();
        QElapsedTimer moving;
        moving.start();
        int moved = 0;
        int refused = 0;
        for (int i = 0; i < moves; ++i) {
            // Fetched anew in each round, since every move changes the lists. The path is copied
            // for the same reason, and an empty stage ends the phase before `moves` is reached.
            const QList<BaiduImageFile> &unprocessed = state.shown(Stage::Unprocessed);
            if (unprocessed.isEmpty())
                break;
            const QString path = unprocessed.first().file.path;
            const QList<BaiduImageFile> &items = state.tabItems(Tab::Originals);
            // setRecommended() takes a position in the tab's list, which need not equal the
            // position in the stage's list, so the picture is looked up by its path.
            const auto at = std::find_if(items.cbegin(), items.cend(),
                                         [&](const BaiduImageFile &p) { return p.file.path == path; });
            const int before = int(state.shown(Stage::Recommended).size());
            // waitFor runs the event loop until the move has finished, so the heartbeat keeps
            // ticking during it.
            QCoro::waitFor(state.setRecommended(int(at - items.cbegin()), true));
            // Success is judged by the recommended list having grown; a move that leaves its size
            // unchanged counts as refused.
            if (state.shown(Stage::Recommended).size() > before)
                ++moved;
            else
                ++refused;
        }
        heartbeat.stop();
        out << "stage moves:         " << moved << " recommended (" << refused << " refused) in "
            << moving.elapsed() << " ms; longest stall " << heartbeat.worst() << " ms, " << heartbeat.over50()
            << " over 50 ms" << Qt::endl;
    }

    // VmHWM is the highest resident size since the process started, so the peak includes the
    // seeding and not just the time the page was open.
    out << "RSS:                 " << rssBefore / 1024 << " MiB before opening, " << rssKb("VmRSS:") / 1024
        << " MiB at the end, peak " << rssKb("VmHWM:") / 1024 << " MiB (goal <= 400 MiB)" << Qt::endl;
    // The page goes first, while the locals captured by the handler on its pictures still exist.
    // The queue is flushed next and the store closed last, so that the final write still finds it
    // open.
    page.reset();
    TransfersProvider::from(shared).flush();
    Storage::instance().close();
    return 0;
}
