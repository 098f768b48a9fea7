// The order list under load: 3000 orders paged into the grid through a real sandbox, scrolled
// through top to bottom and back, with covers and avatars loading as cards come into view.
//
// Reports: per-frame scroll cost (scroll step + synchronous repaint of the viewport), the
// largest event-loop stalls (a 4 ms heartbeat), page-load latency, peak RSS and the picture
// cache's memory. Run from the build folder:  bench/bench_orders [--orders 3000]
//                                              bench/bench_orders --screenshot page.png
#include "benchSupport.h"
#include "composition/appComposition.h"
#include "controls/assets.h"
#include "controls/theme.h"
#include "pages/orderPages/manageOrderPage.h"
#include "provider/common/appEvents.h"
#include "provider/common/networkImages.h"
#include "provider/common/pagedListLoader.h"
#include "provider/order/appOrderListSource.h"
#include "provider/order/manageOrderPageState.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/init/initAppConfig.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/storage.h"
#include "skippingClock.h"
#include "utils/clock.h"

#include "imagecache/networkImageCache.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScrollBar>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

// Owns the sandbox process for the length of the run. start() fills in the addresses and paths
// that post() depends on, so it must succeed before any call is made.
struct Sandbox {
    QProcess process;
    QString url;
    QString settings;
    QString ca;

    // Waits up to 30 seconds in short steps and gives up at once if the process ends. Output is
    // collected across reads, so a marker split between two of them is still found. Succeeds only
    // if both the URL and the settings path were printed.
    bool start(const QString &dataDir) {
        const QString binary = QCoreApplication::applicationDirPath() + u"/../out/tarnwick-sandbox"_s;
        process.setProgram(binary);
        process.setArguments({u"--data"_s, dataDir, u"--port"_s, u"0"_s, u"--seed"_s, u"demo"_s});
        // Errors go straight to the benchmark's own standard error, while standard output stays
        // readable for the start-up lines.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        QElapsedTimer waited;
        waited.start();
        QByteArray printed;
        while (waited.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(200);
            printed += process.readAllStandardOutput();
            if (printed.contains("TARNWICK_SANDBOX_READY"))
                break;
        }
        for (const QByteArray &line : printed.split('\n')) {
            // Each offset is the length of its prefix: 21 characters here, 26 for the settings and
            // 20 for the CA. Trimming removes any line ending left over.
            if (line.startsWith("TARNWICK_SANDBOX_URL="))
                url = QString::fromUtf8(line.mid(21)).trimmed();
            else if (line.startsWith("TARNWICK_SANDBOX_SETTINGS="))
                settings = QString::fromUtf8(line.mid(26)).trimmed();
            else if (line.startsWith("TARNWICK_SANDBOX_CA="))
                ca = QString::fromUtf8(line.mid(20)).trimmed();
        }
        return !url.isEmpty() && !settings.isEmpty();
    }
    // Asks the process to end and kills it only after five seconds without success. Since main
    // declares the temporary home first, the folder is still there while this runs.
    ~Sandbox() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
        }
    }

    // A loopback helper call (benchmark set-up only, so a local wait is fine here).
    QJsonObject post(const QString &path, const QJsonObject &body) {
        // Shared by all calls, so later ones can reuse an open connection. It is created on the
        // first call, when the application object already exists.
        static QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(url + path));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(ca));
        request.setSslConfiguration(tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        QNetworkReply *reply = manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Deletion is deferred until control returns to an event loop, so reading the body on the
        // next line is still valid.
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
};

using BenchSupport::rssKb;

// Sorts its own copy and picks the nearest rank, without interpolating. For 20 values and p =
// 0.95, 0.95 × 19 + 0.5 = 18.55 gives index 18, the 19th smallest; p = 1 gives the maximum. An
// empty list yields 0.
double percentile(QList<double> values, double p) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[qMin(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5))];
}

// Runs the event loop for `ms` milliseconds.
void pump(int ms) {
    // Network replies, timers and queued paints are handled while this loop runs, so the page
    // moves on during the wait. A slow handler can stretch it beyond the requested time.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv) {
    // A private home: the benchmark's store, logs and picture cache stay out of the user's.
    QTemporaryDir home;
    // The environment has to be in place before the application object and the storage look up
    // their folders.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + u"/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + u"/.cache").toUtf8());
    QDir(home.path()).mkpath(u"Documents"_s);
    // Lets the benchmark run without a display, yet respects a platform chosen by the caller. Qt
    // reads the variable while QApplication is constructed, so it is set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({u"orders"_s, u"Orders to page through."_s, u"N"_s, u"3000"_s});
    parser.addOption({u"screenshot"_s, u"Save the demo seller's order page as PNG and stop."_s, u"FILE"_s});
    parser.addOption({u"status"_s, u"Status group of the screenshot."_s, u"CODES"_s, u"0"_s});
    parser.addHelpOption();
    parser.process(app);
    Theme::apply(app);
    Assets::setDirectory(QStringLiteral(TW_SOURCE_ASSETS));

    Sandbox sandbox;
    if (!sandbox.start(home.path() + u"/sandbox"_s)) {
        out << "cannot start the sandbox" << Qt::endl;
        return 1;
    }
    DeploymentSettings::loadFromFile(sandbox.settings);
    // Encryption is set up only if the store opened, because the second operand isn't evaluated
    // after a failure.
    if (!QCoro::waitFor(Storage::instance().init(home.path() + u"/prefs.db"_s)) ||
        !QCoro::waitFor(InitAppConfig::initEncrypt())) {
        out << "client set-up failed" << Qt::endl;
        return 1;
    }

    const bool screenshot = parser.isSet(u"screenshot"_s);
    // The demo seller's own orders for a picture; the other studio with thousands for the load.
    const qint64 seller = screenshot ? 10001 : 10002;
    const int orders = parser.value(u"orders"_s).toInt();
    // Asks for three fewer than --orders, so 2997 by default. The seller is the one signed in
    // below, whose list the page shows.
    if (!screenshot)
        sandbox.post(
            u"sandbox/orders/generate"_s,
            {{u"count"_s, orders - 3}, {u"sellerId"_s, seller}, {u"buyerId"_s, 20003}, {u"status"_s, 0}});
    const QString token =
        sandbox.post(u"sandbox/sessions"_s, {{u"userId"_s, seller}}).value(u"token"_s).toString();
    // The session is stored before a page exists, so its first request is already made as this
    // seller.
    QCoro::waitFor(TokenService::setData(token));
    QCoro::waitFor(ConstantUserId::setData(seller));

    SkippingClock clock;
    // The installed clock is a local object, so both ways out of main below uninstall it before it
    // is destroyed.
    Clock::install(&clock);
    // Nothing listens: the page's navigation and toasts go nowhere while it is measured.
    AppEvents events;
    AppOrderListSource source;

    if (screenshot) {
        // A comma-separated option becomes a list of codes: "1,2" gives {1, 2}, and the default
        // "0" gives {0}.
        QList<int> codes;
        for (const QString &piece : parser.value(u"status"_s).split(u','))
            codes << piece.toInt();
        const std::unique_ptr<ManageOrderPage> shown(
            createManageOrderPage(codes, source, NetworkImages::shared(), events));
        ManageOrderPage &page = *shown;
        page.resize(1180, 760);
        // A plain widget subclass doesn't paint a style sheet background unless this attribute is
        // set.
        page.setAttribute(Qt::WA_StyledBackground);
        page.setStyleSheet(page.styleSheet() + u"#manageOrderPage { background: #262628; }"_s);
        page.show();
        QElapsedTimer waited;
        waited.start();
        // Requiring two pictures in memory stops the wait from ending in the moment when the
        // orders are there but no download has begun. After ten seconds the picture is taken
        // regardless.
        while (waited.elapsed() < 10000 &&
               (page.state().orders().isEmpty() || NetworkImages::shared().downloadsRunning() > 0 ||
                NetworkImages::shared().memoryCount() < 2))
            pump(100);
        pump(500);
        page.grab().save(parser.value(u"screenshot"_s));
        out << "saved " << parser.value(u"screenshot"_s) << Qt::endl;
        Clock::install(nullptr);
        return 0;
    }

    // Declared after the source and the events it is given, so it is destroyed before them.
    const std::unique_ptr<ManageOrderPage> shown(
        createManageOrderPage({0}, source, NetworkImages::shared(), events));
    ManageOrderPage &page = *shown;
    page.resize(1280, 800);
    page.show();
    QListView *grid = page.grid();
    QScrollBar *bar = grid->verticalScrollBar();
    ManageOrderPageState &state = page.state();

    // Heartbeat: every gap between its ticks beyond the interval is the loop being busy.
    QList<double> gaps;
    QElapsedTimer beat;
    QTimer heartbeat;
    heartbeat.setInterval(4);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        // The first tick only starts the stopwatch, since there is no earlier tick to measure
        // from. Recorded gaps include the interval itself, so an idle loop shows about 4 ms.
        if (beat.isValid())
            gaps << beat.nsecsElapsed() / 1e6;
        beat.restart();
    });

    QElapsedTimer total;
    total.start();
    while (state.orders().isEmpty() && total.elapsed() < 10000)
        pump(20);
    // Read once the first page is in, as the baseline for the memory used by the rest.
    const qint64 rssBefore = rssKb("VmRSS:");
    // Started only now, so building the page doesn't count as a stall.
    heartbeat.start();

    QList<double> frames;
    QList<double> pageLoads;
    const int step = 120; // a brisk wheel scroll per frame
    // repaint() draws at once, where update() would only queue the work, so the cost covers
    // scrolling and painting. The rest of a 16 ms frame goes to the event loop: a 6 ms frame pumps
    // for 10 ms, and a 20 ms frame still pumps for 1 ms, so that loading never starves.
    auto frame = [&](int value) {
        QElapsedTimer cost;
        cost.start();
        bar->setValue(value);
        grid->viewport()->repaint();
        frames << cost.nsecsElapsed() / 1e6;
        pump(16 - qMin<qint64>(15, cost.elapsed()));
    };

    // Down: page in all orders as the bottom is reached.
    while (true) {
        // The maximum grows as pages arrive, so it is read afresh each time. The loop ends only at
        // the bottom with nothing more to load.
        if (bar->value() < bar->maximum()) {
            frame(qMin(bar->maximum(), bar->value() + step));
            continue;
        }
        if (!state.hasMore())
            break;
        const qsizetype before = state.orders().size();
        QElapsedTimer load;
        load.start();
        // Moves the installed clock just past the loader's guard interval, so the benchmark
        // needn't sit it out in real time.
        clock.skip(PagedList::loadGuardMs + 1);
        // The bar is already at its maximum, so setting the value again would emit nothing. The
        // signal is sent by hand to trigger the next page.
        emit bar->valueChanged(bar->value());
        // Ends on new rows, on the end of the list or after ten seconds. Polling every 2 ms limits
        // how finely a page load is measured.
        while (state.orders().size() == before && state.hasMore() && load.elapsed() < 10000)
            pump(2);
        pageLoads << load.nsecsElapsed() / 1e6;
    }
    const double downSeconds = total.elapsed() / 1000.0;
    // Keeps the paging frames apart, because the same lambda fills the list again during the
    // second pass.
    const QList<double> downFrames = frames;
    frames.clear();
    // Up and down again through everything loaded.
    while (bar->value() > 0)
        frame(qMax(0, bar->value() - 4 * step));
    // Moves four steps, or 480 units, per frame, with every page already loaded, so these frames
    // are free of paging.
    while (bar->value() < bar->maximum())
        frame(qMin(bar->maximum(), bar->value() + 4 * step));
    // Stopped before the settling pause, whose idle ticks would otherwise dilute the percentile.
    heartbeat.stop();
    // Let the last pictures settle before reading memory.
    pump(1000);

    NetworkImageCache &images = NetworkImages::shared();
    // The first page arrived before the timed loads, hence the added one. The seconds include the
    // wait for it.
    out << "orders loaded:            " << state.orders().size() << " in " << pageLoads.size() + 1
        << " pages, " << QString::number(downSeconds, 'f', 1) << " s to scroll to the end" << Qt::endl;
    out << "page load (trigger→rows): median " << QString::number(percentile(pageLoads, 0.5), 'f', 1)
        << " ms, p95 " << QString::number(percentile(pageLoads, 0.95), 'f', 1) << " ms, max "
        << QString::number(percentile(pageLoads, 1.0), 'f', 1) << " ms" << Qt::endl;
    out << "frame while paging:       median " << QString::number(percentile(downFrames, 0.5), 'f', 2)
        << " ms, p95 " << QString::number(percentile(downFrames, 0.95), 'f', 2) << " ms, max "
        << QString::number(percentile(downFrames, 1.0), 'f', 2) << " ms (" << downFrames.size() << " frames)"
        << Qt::endl;
    out << "frame over 3000 cards:    median " << QString::number(percentile(frames, 0.5), 'f', 2)
        << " ms, p95 " << QString::number(percentile(frames, 0.95), 'f', 2) << " ms, max "
        << QString::number(percentile(frames, 1.0), 'f', 2) << " ms (" << frames.size() << " frames)"
        << Qt::endl;
    out << "event-loop gaps (4 ms):   p99 " << QString::number(percentile(gaps, 0.99), 'f', 1) << " ms, max "
        << QString::number(percentile(gaps, 1.0), 'f', 1)
        << " ms, over 50 ms: " << std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 50; })
        << " of " << gaps.size() << Qt::endl;
    out << "pictures:                 " << images.downloadsStarted() << " downloads, " << images.memoryCount()
        << " decoded in memory = " << images.memoryBytes() / 1024 << " KiB (bound "
        << NetworkImageCache::Limits().memoryBytes / 1024 << " KiB)" << Qt::endl;
    // VmRSS is the memory resident now, while VmHWM is the highest it has been since the process
    // started, set-up included.
    out << "RSS:                      " << rssBefore / 1024 << " MiB after the first page, "
        << rssKb("VmRSS:") / 1024 << " MiB at the end, peak " << rssKb("VmHWM:") / 1024 << " MiB" << Qt::endl;
    Clock::install(nullptr);
    return 0;
}
