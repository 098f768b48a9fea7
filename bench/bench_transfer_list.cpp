// The transfer list under load: 5,000 records in the in-progress view, scrolled top to bottom
// and back, then scrolled again while 10,000 progress reports arrive through the queue, spread
// evenly over the whole second scroll (each frame delivers its share), offscreen.
//
// Reports: the longest event-loop stalls (a 4 ms heartbeat), the per-frame scroll cost (scroll
// step + synchronous repaint), the cost of one progress report (the queue's update plus the
// page's row update) and how often the page had to rebuild. Run from the build folder:
//   bench/bench_transfer_list [--records 5000] [--reports 10000]
//   bench/bench_transfer_list --screenshot page.png [--status 1]
#include "controls/assets.h"
#include "controls/theme.h"
#include "pages/transferList/transferListPage.h"
#include "pages/transferList/transferRowDelegate.h"
#include "provider/common/appEvents.h"
#include "provider/transfer/appTransferBackend.h"
#include "provider/transfer/transferListModel.h"
#include "provider/transfer/transfersProvider.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/storage/storage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

// The longest gaps between the ticks of a 4 ms timer: how long the event loop was kept from
// running anything else.
class Heartbeat : public QObject {
public:
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(4);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last)
                m_gaps.append(double(now - m_last) / 1e6);
            m_last = now;
        });
    }
    void start() {
        m_gaps.clear();
        m_last = 0;
        m_clock.start();
        m_timer.start();
    }
    QList<double> stop() {
        m_timer.stop();
        return m_gaps;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    QList<double> m_gaps;
};

double percentile(QList<double> values, double p) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[qMin(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5))];
}

QString stalls(const QList<double> &gaps) {
    const double longest = gaps.isEmpty() ? 0 : *std::max_element(gaps.cbegin(), gaps.cend());
    const auto over50 = std::count_if(gaps.cbegin(), gaps.cend(), [](double gap) { return gap > 50; });
    return u"longest stall %1 ms, p99 gap %2 ms, gaps over 50 ms: %3"_s.arg(longest, 0, 'f', 1)
        .arg(percentile(gaps, 0.99), 0, 'f', 1)
        .arg(over50);
}

TransfersModel demoRecord(int index, int status, qint64 startMicros) {
    static const QStringList names{u"婚纱照_%1.jpg"_s, u"精修_%1.png"_s,     u"原片_%1.JPG"_s,
                                   u"合同_%1.txt"_s,   u"全部照片_%1.zip"_s, u"说明_%1"_s};
    TransfersModel record;
    record.id = u"bench-%1"_s.arg(index);
    record.isBaiduDisk = true;
    record.orderId = 1000 + index / 50;
    record.title = names[index % names.size()].arg(index);
    record.path = u"/home/seller/Pictures/"_s + record.title;
    record.savePath = record.path;
    record.status = status;
    record.isUpload = index % 3 != 0;
    record.imgSize = record.isUpload ? 2'000'000 + index * 37 : 100;
    record.imgSent = status == TransferStatus::finished  ? record.imgSize
                     : status == TransferStatus::waiting ? 0
                                                         : record.imgSize * (index % 97) / 100;
    record.modifyTime = QString::number(startMicros - qint64(index) * 7'000'000);
    record.baiduTask = BaiduTransferTask{u"token"_s, u"order_buyer"_s, false, std::nullopt};
    return record;
}

void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Scrolls `table` from top to bottom and back in steps of three rows, one step per 16 ms frame,
// repainting synchronously; calls `perFrame` after each step. Returns the frame costs in ms.
QList<double> scrollThrough(QTableView &table, const std::function<void()> &perFrame = {}) {
    QScrollBar *bar = table.verticalScrollBar();
    const int step = 3 * TransferRowDelegate::rowHeight;
    QList<double> frames;
    QEventLoop loop;
    bool down = true;
    bar->setValue(0);
    QTimer frame;
    frame.setTimerType(Qt::PreciseTimer);
    frame.setInterval(16);
    QObject::connect(&frame, &QTimer::timeout, &loop, [&] {
        QElapsedTimer cost;
        cost.start();
        bar->setValue(bar->value() + (down ? step : -step));
        table.viewport()->repaint();
        frames.append(double(cost.nsecsElapsed()) / 1e6);
        if (perFrame)
            perFrame();
        if (down && bar->value() >= bar->maximum())
            down = false;
        else if (!down && bar->value() <= 0)
            loop.quit();
    });
    frame.start();
    loop.exec();
    return frames;
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/.config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + u"/.local/share"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + u"/.cache"_s).toUtf8());
    QDir(home.path()).mkpath(u"Documents"_s);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({u"records"_s, u"Records in the list."_s, u"N"_s, u"5000"_s});
    parser.addOption({u"reports"_s, u"Progress reports while scrolling."_s, u"N"_s, u"10000"_s});
    parser.addOption({u"screenshot"_s, u"Save the page with demo records as PNG and stop."_s, u"FILE"_s});
    parser.addOption(
        {u"status"_s, u"The view of the screenshot (the route's status list)."_s, u"CODES"_s, u"1,2"_s});
    parser.addHelpOption();
    parser.process(app);
    Theme::apply(app);
    Assets::setDirectory(QStringLiteral(TW_SOURCE_ASSETS));

    if (!QCoro::waitFor(Storage::instance().init(home.path() + u"/prefs.sqlite"_s))) {
        out << "cannot open the preferences store" << Qt::endl;
        return 1;
    }
    AppEvents events;
    CloudDiskClients clients;
    TransfersProvider provider(events, std::make_shared<AppTransferBackend>(clients));
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;

    if (parser.isSet(u"screenshot"_s)) {
        const int statuses[] = {2, 1, 2, 3, 5, 3, 4, 1, 3, 5, 2, 3};
        QList<TransfersModel> records;
        for (int i = 0; i < 36; ++i)
            records << demoRecord(i, statuses[i % std::size(statuses)], now);
        provider.setFileList(records);
        QList<int> view;
        for (const QString &piece : parser.value(u"status"_s).split(u','))
            view << piece.toInt();
        TransferListPage page(view, provider, events);
        page.setStyleSheet(page.styleSheet() + u"TransferListPage { background: #222222; }"_s);
        page.setAttribute(Qt::WA_StyledBackground);
        page.resize(1000, 560);
        page.show();
        pump(100);
        const bool saved = page.grab().save(parser.value(u"screenshot"_s));
        out << (saved ? "saved " : "cannot save ") << parser.value(u"screenshot"_s) << Qt::endl;
        return saved ? 0 : 1;
    }

    const int count = parser.value(u"records"_s).toInt();
    QList<TransfersModel> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i)
        records << demoRecord(i, i % 4 == 0 ? TransferStatus::waiting : TransferStatus::running, now);
    provider.setFileList(records);
    // What the queue costs on its own: one report without a page listening, and storing the
    // whole list once (a flush, which waits for the storage thread; while reports arrive the
    // writer stores at most every 100 ms there, and the UI thread only hands a copy over).
    {
        QRandomGenerator random(7);
        QElapsedTimer alone;
        alone.start();
        for (int i = 0; i < 1000; ++i) {
            TransfersModel report = records[random.bounded(count)];
            report.imgSent += 1;
            provider.updateData(report);
        }
        const double perReport = double(alone.nsecsElapsed()) / 1e6 / 1000;
        QElapsedTimer storing;
        storing.start();
        provider.flush();
        out << "queue alone: report " << perReport << " ms, storing the whole list " << storing.elapsed()
            << " ms" << Qt::endl;
        provider.setFileList(records);
        provider.flush();
    }
    QElapsedTimer setup;
    setup.start();
    TransferListPage page({1, 2}, provider, events);
    page.resize(1200, 800);
    page.show();
    pump(50);
    out << "records: " << count << ", rows shown: " << page.model().rowCount() << ", list + page set up in "
        << setup.elapsed() << " ms" << Qt::endl;

    int resets = 0;
    QObject::connect(&page.model(), &QAbstractItemModel::modelReset, &page, [&resets] { ++resets; });

    Heartbeat heartbeat;
    heartbeat.start();
    const QList<double> frames = scrollThrough(*page.table());
    const QList<double> scrollGaps = heartbeat.stop();
    out << "scrolling: " << frames.size() << " frames, frame cost p50 " << percentile(frames, 0.5)
        << " ms, p99 " << percentile(frames, 0.99) << " ms, max "
        << *std::max_element(frames.cbegin(), frames.cend()) << " ms; " << stalls(scrollGaps) << Qt::endl;

    // Progress reports while scrolling, spread over the whole scroll: every frame delivers its
    // share (the first scroll above says how many frames a scroll takes).
    const int reports = parser.value(u"reports"_s).toInt();
    const qsizetype perFrame = (reports + frames.size() - 1) / qMax<qsizetype>(1, frames.size());
    int delivered = 0;
    QList<double> reportCosts;
    reportCosts.reserve(reports);
    QRandomGenerator random(42);
    const auto deliver = [&] {
        for (qsizetype i = 0; i < perFrame && delivered < reports; ++i, ++delivered) {
            TransfersModel report = records[random.bounded(count)];
            report.imgSent = qMin(report.imgSize, report.imgSent + random.bounded(report.imgSize / 50 + 1));
            report.status = TransferStatus::running;
            QElapsedTimer cost;
            cost.start();
            provider.updateData(report);
            reportCosts.append(double(cost.nsecsElapsed()) / 1e6);
        }
    };
    QElapsedTimer total;
    total.start();
    heartbeat.start();
    const QList<double> busyFrames = scrollThrough(*page.table(), deliver);
    while (delivered < reports)
        deliver();
    const QList<double> busyGaps = heartbeat.stop();
    double reportSum = 0;
    for (double cost : std::as_const(reportCosts))
        reportSum += cost;
    out << "scrolling with " << reports << " progress reports (" << perFrame << " a frame over "
        << busyFrames.size() << " frames, " << total.elapsed() << " ms): frame cost p99 "
        << percentile(busyFrames, 0.99) << " ms, max "
        << *std::max_element(busyFrames.cbegin(), busyFrames.cend()) << " ms; report cost mean "
        << reportSum / qMax<qsizetype>(1, reportCosts.size()) << " ms, p99 " << percentile(reportCosts, 0.99)
        << " ms; " << stalls(busyGaps) << "; page rebuilds: " << resets << Qt::endl;
    provider.flush();
    return 0;
}
