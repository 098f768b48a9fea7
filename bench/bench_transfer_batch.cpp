// A batch of small pictures through the transfer queue to a real sandbox's cloud disk: the time
// the batch takes, the longest stall of the UI thread's event loop (a 4 ms heartbeat) and the
// process's memory (RSS) with the whole batch queued.
// Run by hand: build/bench/bench_transfer_batch [--pictures 5000]
#include "benchSupport.h"
#include "globalData.h"
#include "provider/common/appEvents.h"
#include "provider/transfer/appTransferBackend.h"
#include "provider/transfer/transfersProvider.h"
#include "sandboxProcess.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/storage.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using BenchSupport::rssKb;

} // namespace

// Set-up, picture creation and the folder check all finish before the clocks start, so the
// reported time covers the queue's work alone.
int main(int argc, char **argv) {
    QTemporaryDir home;
    // Comes before the application object, so that everything created later already sees the
    // private folders.
    BenchSupport::usePrivateHome(home.path());
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({u"pictures"_s, u"pictures in the batch"_s, u"n"_s, u"5000"_s});
    parser.process(app);
    const int pictures = parser.value(u"pictures"_s).toInt();
    QTextStream out(stdout);

    SandboxProcess sandbox(home.filePath(u"sandbox"_s));
    // The settings are loaded only from a sandbox that came up; otherwise the second check is
    // skipped.
    if (!sandbox.isReady() || !DeploymentSettings::loadFromFile(sandbox.settingsPath())) {
        out << "cannot start the sandbox: " << sandbox.errorString() << Qt::endl;
        return 1;
    }
    if (!QCoro::waitFor(Storage::instance().init(home.filePath(u"prefs.sqlite"_s))))
        return 1;
    const auto account =
        sandbox.call("POST", u"/sandbox/netdisk/account"_s, QByteArray(R"({"userId":10001})"));
    const QString token = account.body.value(u"accessToken"_s).toString();
    const QString orderDir = u"9001_批量"_s;
    CloudDiskClients clients;
    BaiduDiskManager folders(clients, token);
    // Waits for the order's cloud folder before any upload that targets it is queued.
    QCoro::waitFor(folders.checkOrderFolderIntegrity(orderDir));

    // Small pictures, each a few kilobytes, all different.
    QList<TransfersModel> batch;
    for (int i = 0; i < pictures; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i % 360, 200, 100 + i % 150));
        // The index is padded to five digits, so picture 42 becomes IMG_00042.jpg.
        const QString path = home.filePath(u"IMG_%1.jpg"_s.arg(i, 5, 10, QChar(u'0')));
        image.save(path, "JPG", 90);
        TransfersModel record;
        // The path and the running number both differ per picture, which keeps the ids unique. The
        // same number is stored as the modification time.
        record.id = u"9001"_s + path + u"true%1"_s.arg(1'700'000'000'000'000LL + i);
        record.isBaiduDisk = true;
        record.orderId = 9001;
        record.title = QFileInfo(path).fileName();
        record.path = record.savePath = path;
        record.imgSize = QFileInfo(path).size();
        record.modifyTime = QString::number(1'700'000'000'000'000LL + i);
        record.isUpload = true;
        record.assetId = path;
        record.baiduTask = BaiduTransferTask{token, orderDir, false, std::nullopt};
        batch.append(record);
    }

    AppEvents events;
    TransfersProvider provider(events, std::make_shared<AppTransferBackend>(clients));
    // Taken with all the records built but before the upload starts.
    const qint64 rssBefore = rssKb("VmRSS:");

    QElapsedTimer heartbeatClock;
    qint64 lastBeat = 0;
    qint64 worstStallMs = 0;
    QTimer heartbeat;
    // Coarse timers may shift their ticks to save wake-ups, which would blur a 4 ms measurement.
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(4);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = heartbeatClock.elapsed();
        // Only the excess over the interval counts: ticks 60 ms apart are a 56 ms stall. Starting
        // from zero keeps early ticks from giving a negative result.
        worstStallMs = std::max(worstStallMs, now - lastBeat - 4);
        lastBeat = now;
    });

    int finished = 0;
    qint64 peakQueuedRssKb = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    heartbeatClock.start();
    // Runs before the upload is started, so time that call spends blocking the thread shows up in
    // the first tick.
    heartbeat.start();
    // The first callback ends app.exec() below, and the second counts pictures. Both capture
    // locals by reference, which holds because main stays in the event loop meanwhile.
    provider.startUploadTask(
        batch,
        [&](qint64) -> QCoro::Task<void> {
            app.quit();
            co_return;
        },
        [&](qint64, TransfersProvider::UploadResult, TransfersModel) -> QCoro::Task<void> {
            // Memory is sampled at every 500th picture, ten times for the default batch, which
            // keeps the reading and printing out of the other callbacks.
            if (++finished % 500 == 0) {
                peakQueuedRssKb = std::max(peakQueuedRssKb, rssKb("VmRSS:"));
                out << finished << " pictures, " << elapsed.elapsed() / 1000 << " s" << Qt::endl;
            }
            co_return;
        });
    app.exec();
    // Taken before the flush, so that isn't part of the batch time. Integer division drops the
    // fraction: 12.9 s is shown as 12.
    const qint64 seconds = elapsed.elapsed() / 1000;
    provider.flush();

    // Counts every record whose status isn't finished, whatever the reason.
    const auto failedCount =
        std::count_if(provider.transferList().cbegin(), provider.transferList().cend(),
                      [](const TransfersModel &r) { return r.status != TransferStatus::finished; });
    out << "pictures:            " << pictures << " (" << failedCount << " not finished) in " << seconds
        << " s" << Qt::endl;
    out << "longest stall:       " << worstStallMs << " ms (goal: none over 50 ms)" << Qt::endl;
    out << "RSS:                 " << rssBefore / 1024 << " MiB queued, " << peakQueuedRssKb / 1024
        << " MiB while running, peak " << rssKb("VmHWM:") / 1024 << " MiB (goal <= 300 MiB)" << Qt::endl;
    // Closed last, after the provider has been flushed.
    Storage::instance().close();
    return 0;
}
