// One read pass producing every part MD5, the whole-file MD5 and the first-256-KiB MD5, against
// md5sum over the same file. Both run warm (the file in the page cache after a first read); the
// best of N runs each is compared.
//
//     build/bench/bench_upload_digest FILE [--runs N] [--part-mib M]

#include "netdisk/uploadDigests.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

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
    // An option takes the argument after it by advancing the index; of the remaining arguments,
    // the last one becomes the path.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--runs"_s && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == u"--part-mib"_s && i + 1 < args.size())
            partMiB = args[++i].toLongLong();
        else
            path = args[i];
    }
    // toInt and toLongLong give 0 for text that is not a number, so the lower bounds reject that
    // as well.
    if (path.isEmpty() || !QFileInfo(path).isFile() || runs < 1 || partMiB < 1) {
        QTextStream(stderr) << "usage: bench_upload_digest FILE [--runs N] [--part-mib M]\n";
        return 2;
    }
    const double mib = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    // Read before the first pass, so the growth printed at the end includes the warm-up run.
    const long rssBefore = peakRssKiB();

    // Start far above a realistic time, so the first timed run replaces them.
    double bestMd5sum = 1e9;
    double bestOnePass = 1e9;
    QString md5sumDigest;
    QString onePassDigest;
    // With --runs 3 the body runs four times, and the times of run 0 are dropped.
    for (int run = 0; run <= runs; ++run) { // run 0 warms the page cache
        QElapsedTimer timer;
        timer.start();
        QProcess md5sum;
        // The measured time includes starting the process; -1 waits without a time limit.
        md5sum.start(u"md5sum"_s, {path});
        md5sum.waitForFinished(-1);
        const double md5sumSeconds = seconds(timer);
        // md5sum prints the digest, then the file name; the text before the first space is the
        // digest.
        md5sumDigest = QString::fromLatin1(md5sum.readAllStandardOutput()).section(u' ', 0, 0);

        timer.restart();
        // The part size is passed in bytes: 4 MiB becomes 4,194,304.
        const std::optional<netdisk::UploadDigests> digests =
            netdisk::computeUploadDigests(path, partMiB * 1024 * 1024);
        const double onePassSeconds = seconds(timer);
        if (!digests) {
            QTextStream(stderr) << "cannot read " << path << "\n";
            return 1;
        }
        onePassDigest = digests->contentMd5;
        if (run > 0) {
            bestMd5sum = std::min(bestMd5sum, md5sumSeconds);
            bestOnePass = std::min(bestOnePass, onePassSeconds);
        }
    }
    // Speeds are printed only if both sides agree on the content. The comparison is exact, so
    // contentMd5 has to be lowercase hex as md5sum prints it.
    if (md5sumDigest != onePassDigest) {
        QTextStream(stderr) << "digests differ: md5sum " << md5sumDigest << ", one pass " << onePassDigest
                            << "\n";
        return 1;
    }
    out << "file: " << path << " (" << QString::number(mib, 'f', 0) << " MiB), parts of " << partMiB
        << " MiB, best of " << runs << "\n";
    out << "md5sum:   " << QString::number(mib / bestMd5sum, 'f', 0) << " MiB/s\n";
    out << "one pass: " << QString::number(mib / bestOnePass, 'f', 0)
        << " MiB/s (parts + whole + first 256 KiB)\n";
    // Times are divided the other way round from speeds: 2.0 s for md5sum against 1.6 s for one
    // pass gives 1.25x, and above 1 the single pass is faster.
    out << "ratio:    " << QString::number(bestMd5sum / bestOnePass, 'f', 2) << "x md5sum throughput\n";
    // Integer division drops the remainder, so a growth of 1000 KiB prints as 0.
    out << "peak RSS growth: " << (peakRssKiB() - rssBefore) / 1024 << " MiB\n";
    return 0;
}
