// What keeping the transfer list stored costs: 1,000 records and 10,000 progress reports arriving
// one per millisecond, stored through the queue's coalescing writer (the work on the storage
// thread counted too), against rewriting the whole list on every report on the UI thread
// (measured in the same run). Also the staleness of the stored list: how long the oldest change
// waited until its write was committed, and what the UI thread still spends per hand-over.
// Run by hand: build/bench/bench_transfer_store [--records 1000] [--reports 10000] [--baseline-reports 1000]
#include "benchSupport.h"
#include "models/transfer/transfersModel.h"
#include "provider/transfer/transferListWriter.h"
#include "provider/transfer/transfersProvider.h"
#include "services/constantData/constantTransferList.h"
#include "services/storage/storage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFuture>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QList<TransfersModel> makeRecords(int count) {
    QList<TransfersModel> list;
    for (int i = 0; i < count; ++i) {
        TransfersModel record;
        record.id =
            u"1001/home/user/Pictures/shoot/IMG_%1.jpgtrue17000000000%2"_s.arg(i).arg(i, 5, 10, QChar(u'0'));
        record.isBaiduDisk = true;
        record.orderId = 1001;
        record.title = u"IMG_%1.jpg"_s.arg(i);
        record.path = u"/home/user/Pictures/shoot/IMG_%1.jpg"_s.arg(i);
        record.savePath = record.path;
        record.imgSize = 8'000'000;
        record.imgWidth = 6000;
        record.imgHeight = 4000;
        record.modifyTime = u"17000000000%1"_s.arg(i, 5, 10, QChar(u'0'));
        record.isUpload = true;
        record.assetId = record.path;
        record.baiduTask =
            BaiduTransferTask{u"121.abcdefabcdefabcdefabcdef.Y3-abcdefabcdef"_s, u"1001_买家"_s, false, {}};
        list.append(record);
    }
    return list;
}

void store(const QJsonValue &list) {
    ConstantTransferList::setData(list.toArray());
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir dir;
    BenchSupport::usePrivateHome(dir.path());
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({u"records"_s, u"records in the list"_s, u"n"_s, u"1000"_s});
    parser.addOption({u"reports"_s, u"progress reports"_s, u"n"_s, u"10000"_s});
    parser.addOption(
        {u"baseline-reports"_s, u"reports of the rewrite-per-report baseline"_s, u"n"_s, u"1000"_s});
    parser.process(app);
    const int records = parser.value(u"records"_s).toInt();
    const int reports = parser.value(u"reports"_s).toInt();
    const int baselineReports = parser.value(u"baseline-reports"_s).toInt();

    if (!QCoro::waitFor(Storage::instance().init(dir.filePath(u"bench.sqlite"_s)))) {
        std::fprintf(stderr, "%s\n", qPrintable(Storage::instance().errorString()));
        return 1;
    }
    QList<TransfersModel> list = makeRecords(records);

    // Baseline: every report serialises and stores the whole list.
    QElapsedTimer timer;
    timer.start();
    for (int report = 0; report < baselineReports; ++report) {
        list[report % records].imgSent = report;
        store(TransfersModel::listToJson(list));
    }
    const double baselinePerReportUs = double(timer.nsecsElapsed()) / 1000.0 / baselineReports;

    // The queue's writer, as TransfersProvider wires it, with reports arriving one per millisecond.
    // The UI thread takes a copy of the list and hands it over; the storage thread builds the
    // JSON, seals and commits. Times on the storage thread are kept by its own continuations.
    qint64 handOverNs = 0;
    qint64 worstHandOverNs = 0;
    std::atomic<qint64> backgroundNs = 0;
    std::atomic<qint64> worstBackgroundNs = 0;
    std::atomic<qint64> worstStalenessNs = 0;
    qint64 worstWaitNs = 0;
    qint64 firstPendingNs = -1;
    QElapsedTimer clock;
    clock.start();
    const auto keepWorst = [](std::atomic<qint64> &worst, qint64 value) {
        qint64 seen = worst.load();
        while (value > seen && !worst.compare_exchange_weak(seen, value)) {
        }
    };
    TransferListWriter writer(
        [&] {
            QElapsedTimer handOver;
            handOver.start();
            const qint64 oldestChangeNs = firstPendingNs;
            if (oldestChangeNs >= 0)
                worstWaitNs = std::max(worstWaitNs, clock.nsecsElapsed() - oldestChangeNs);
            firstPendingNs = -1;
            auto startedNs = std::make_shared<std::atomic<qint64>>(0);
            QFuture<Storage::WriteOutcome> write =
                ConstantTransferList::setDataInBackground([&clock, startedNs, snapshot = list] {
                    startedNs->store(clock.nsecsElapsed());
                    return TransfersModel::listToJson(snapshot);
                });
            // Runs on the storage thread as soon as the write is committed.
            write.then([&, startedNs, oldestChangeNs](const Storage::WriteOutcome &) {
                const qint64 endNs = clock.nsecsElapsed();
                backgroundNs += endNs - startedNs->load();
                keepWorst(worstBackgroundNs, endNs - startedNs->load());
                // The write holds every change up to its hand-over.
                if (oldestChangeNs >= 0)
                    keepWorst(worstStalenessNs, endNs - oldestChangeNs);
            });
            handOverNs += handOver.nsecsElapsed();
            worstHandOverNs = std::max(worstHandOverNs, handOver.nsecsElapsed());
            return write;
        },
        TransfersProvider::writeDelayMs);
    qint64 reportNs = 0;
    qint64 worstReportNs = 0;
    int sent = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    pace.setInterval(1);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        QElapsedTimer one;
        one.start();
        // The first change after a hand-over copies the records (the snapshot shares them).
        TransfersModel &record = list[sent % records];
        record.imgSent = sent;
        record.status = TransferStatus::running;
        if (firstPendingNs < 0)
            firstPendingNs = clock.nsecsElapsed();
        writer.markChanged();
        reportNs += one.nsecsElapsed();
        worstReportNs = std::max(worstReportNs, one.nsecsElapsed());
        if (++sent == reports) {
            pace.stop();
            // The run's last change waits for its write like any other, then the program ends.
            QTimer::singleShot(2 * TransfersProvider::writeDelayMs, &app, &QCoreApplication::quit);
        }
    });
    pace.start();
    app.exec();
    writer.flush();
    // Ends the storage thread, and with it the last continuation.
    Storage::instance().close();

    const double baselineTotalMs = baselinePerReportUs * reports / 1000.0;
    const double uiMs = double(handOverNs + reportNs) / 1e6;
    const double coalescedTotalMs = uiMs + double(backgroundNs.load()) / 1e6;
    std::printf("records %d, reports %d (one per ms, %.1f s)\n", records, reports,
                double(clock.elapsed()) / 1000.0);
    std::printf("rewrite per report:  %8.1f us per report, %9.1f ms for %d reports (measured over %d)\n",
                baselinePerReportUs, baselineTotalMs, reports, baselineReports);
    std::printf(
        "coalescing writer:   %8lld writes, %9.1f ms on the storage thread + %.1f ms on the UI thread "
        "(%.1f ms hand-overs, %.1f ms reports) = %.1f ms\n",
        writer.writes(), double(backgroundNs.load()) / 1e6, uiMs, double(handOverNs) / 1e6,
        double(reportNs) / 1e6, coalescedTotalMs);
    std::printf("cheaper by:          %8.1fx (goal >= 20x)\n", baselineTotalMs / coalescedTotalMs);
    std::printf("UI thread:           longest hand-over %.2f ms, longest report %.2f ms\n",
                double(worstHandOverNs) / 1e6, double(worstReportNs) / 1e6);
    std::printf("worst staleness:     %8.1f ms (goal <= 250 ms): the write was handed over at most %.1f ms "
                "after the change, and the longest write took %.1f ms on the storage thread\n",
                double(worstStalenessNs.load()) / 1e6, double(worstWaitNs) / 1e6,
                double(worstBackgroundNs.load()) / 1e6);
    return 0;
}
