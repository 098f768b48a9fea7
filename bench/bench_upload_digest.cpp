// One read pass producing every part MD5, the whole-file MD5 and the first-256-KiB MD5, against
// md5sum over the same file. Both run warm (the file in the page cache after a first read); the
// best and median of N runs each are compared.
//
//     build/bench/bench_upload_digest FILE [--runs N] [--part-mib M]

#include "netdisk/uploadDigests.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QTextStream>

#include <algorithm>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {
double seconds(const QElapsedTimer &timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// A high-water mark for this process alone: it never falls, and the md5sum child is not counted.
// Linux reports it in KiB.
long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    int runs = 3;
    qint64 partMiB = 4;
    QString path;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--runs"_s && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == u"--part-mib"_s && i + 1 < args.size())
            partMiB = args[++i].toLongLong();
        else
            path = args[i];
    }
    if (path.isEmpty() || !QFileInfo(path).isFile() || runs < 1 || partMiB < 1) {
        QTextStream(stderr) << "usage: bench_upload_digest FILE [--runs N] [--part-mib M]\n";
        return 2;
    }
    const double mib = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    const long rssBefore = peakRssKiB();

    QList<double> md5sumRuns;
    QList<double> onePassRuns;
    QString md5sumDigest;
    QString onePassDigest;
    for (int run = 0; run <= runs; ++run) { // run 0 warms the page cache
        QElapsedTimer timer;
        timer.start();
        QProcess md5sum;
        md5sum.start(u"md5sum"_s, {path});
        md5sum.waitForFinished(-1);
        const double md5sumSeconds = seconds(timer);
        md5sumDigest = QString::fromLatin1(md5sum.readAllStandardOutput()).section(u' ', 0, 0);

        timer.restart();
        const std::optional<netdisk::UploadDigests> digests =
            netdisk::computeUploadDigests(path, partMiB * 1024 * 1024);
        const double onePassSeconds = seconds(timer);
        if (!digests) {
            QTextStream(stderr) << "cannot read " << path << "\n";
            return 1;
        }
        onePassDigest = digests->contentMd5;
        if (run > 0) {
            md5sumRuns << md5sumSeconds;
            onePassRuns << onePassSeconds;
        }
    }
    if (md5sumDigest != onePassDigest) {
        QTextStream(stderr) << "digests differ: md5sum " << md5sumDigest << ", one pass " << onePassDigest
                            << "\n";
        return 1;
    }
    // The best run says what the code can do; the median what a run typically gives on this machine.
    const auto best = [](const QList<double> &times) {
        return *std::min_element(times.cbegin(), times.cend());
    };
    const auto median = [](QList<double> times) {
        std::sort(times.begin(), times.end());
        const qsizetype middle = times.size() / 2;
        return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    };
    out << "file: " << path << " (" << QString::number(mib, 'f', 0) << " MiB), parts of " << partMiB
        << " MiB, " << runs << " runs: best / median\n";
    out << "md5sum:   " << QString::number(mib / best(md5sumRuns), 'f', 0) << " / "
        << QString::number(mib / median(md5sumRuns), 'f', 0) << " MiB/s\n";
    out << "one pass: " << QString::number(mib / best(onePassRuns), 'f', 0) << " / "
        << QString::number(mib / median(onePassRuns), 'f', 0) << " MiB/s (parts + whole + first 256 KiB)\n";
    out << "ratio:    " << QString::number(best(md5sumRuns) / best(onePassRuns), 'f', 2) << "x / "
        << QString::number(median(md5sumRuns) / median(onePassRuns), 'f', 2) << "x md5sum throughput\n";
    out << "peak RSS growth: " << (peakRssKiB() - rssBefore) / 1024 << " MiB\n";
    return 0;
}
