// Start-up time of the client: from starting the quorvane process to its window being shown in
// its start-up shape, against a bare Qt Widgets window started the same way on the same machine.
// Each program is launched as a fresh process several times; the medians are compared.
//
//   bench_startup [--runs N] [--quorvane PATH]
//   bench_startup --bare-window          (the comparison program; started by the benchmark)
//
// Both programs report "window shown" on standard error; the benchmark times from just before
// it starts the process to that line. Without a display the offscreen platform is used.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// The comparison program: one plain window, shown at once, reported on its first expose.
int runBareWindow(int argc, char **argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(u"bare"_s);
    window.resize(400, 500);
    window.show();
    struct ExposeWatch : QObject {
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Expose && !reported) {
                reported = true;
                QTimer::singleShot(0, [] {
                    std::fputs("bare: window shown\n", stderr);
                    std::fflush(stderr);
                });
            }
            return false;
        }
        bool reported = false;
    } watch;
    window.windowHandle()->installEventFilter(&watch);
    return application.exec();
}

struct Sample {
    bool ok = false;
    double ms = 0;
};

Sample launchOnce(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &environment, const QByteArray &marker) {
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    QByteArray errors;
    Sample sample;
    while (process.state() != QProcess::NotRunning && timer.elapsed() < 60'000) {
        process.waitForReadyRead(5);
        errors += process.readAllStandardError();
        if (errors.contains(marker)) {
            sample = {true, timer.nsecsElapsed() / 1e6};
            break;
        }
    }
    process.kill();
    process.waitForFinished(10'000);
    if (!sample.ok) {
        std::fprintf(stderr, "%s did not report its window (exit %d, %s):\n%s\n", qPrintable(program),
                     process.exitCode(), process.exitStatus() == QProcess::CrashExit ? "crashed" : "ended",
                     errors.constData());
    }
    return sample;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--bare-window") == 0)
            return runBareWindow(argc, argv);
    }

    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(u"runs"_s, u"Launches per program (after one warm-up)."_s, u"N"_s,
                                        u"9"_s);
    const QCommandLineOption programOption(u"quorvane"_s, u"The client program to time."_s, u"path"_s,
                                           QCoreApplication::applicationDirPath() + u"/../out/quorvane"_s);
    parser.addOptions({runsOption, programOption});
    parser.process(application);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QString quorvane = QDir::cleanPath(parser.value(programOption));

    // One private home for all client runs: the first (warm-up) run creates the client's files,
    // the timed runs start like a returning user's client.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, home.path() + u"/.config"_s);
    environment.insert(u"XDG_DATA_HOME"_s, home.path() + u"/.local/share"_s);
    environment.insert(u"XDG_CACHE_HOME"_s, home.path() + u"/.cache"_s);
    environment.insert(u"QT_LOGGING_RULES"_s, u"tarnwick.startup.debug=true"_s);
    const bool hasDisplay = environment.contains(u"DISPLAY"_s) || environment.contains(u"WAYLAND_DISPLAY"_s);
    if (!hasDisplay || !environment.contains(u"QT_QPA_PLATFORM"_s))
        environment.insert(u"QT_QPA_PLATFORM"_s, hasDisplay ? u"xcb"_s : u"offscreen"_s);

    const QString self = QCoreApplication::applicationFilePath();
    QList<double> client;
    QList<double> bare;
    for (int run = 0; run <= runs; ++run) {
        // Alternate, so a machine getting busier affects both programs alike.
        const Sample c = launchOnce(quorvane, {}, environment, "start-up: window shown");
        const Sample b = launchOnce(self, {u"--bare-window"_s}, environment, "bare: window shown");
        if (!c.ok || !b.ok)
            return 1;
        if (run == 0)
            continue; // warm-up
        client << c.ms;
        bare << b.ms;
    }

    const double clientMedian = median(client);
    const double bareMedian = median(bare);
    std::printf("platform: %s, runs: %d per program\n", qPrintable(environment.value(u"QT_QPA_PLATFORM"_s)),
                runs);
    std::printf("quorvane to window shown: median %.1f ms (min %.1f, max %.1f)\n", clientMedian,
                *std::min_element(client.cbegin(), client.cend()),
                *std::max_element(client.cbegin(), client.cend()));
    std::printf("bare Qt window shown:     median %.1f ms (min %.1f, max %.1f)\n", bareMedian,
                *std::min_element(bare.cbegin(), bare.cend()), *std::max_element(bare.cbegin(), bare.cend()));
    std::printf("ratio: %.2fx (goal: at most 2x)\n", clientMedian / bareMedian);
    return 0;
}
