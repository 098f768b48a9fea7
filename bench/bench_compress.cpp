// compressImage on a large photograph against vipsthumbnail making the same 1620 x 1080 Q85 copy.
//
//   bench_compress PICTURE.jpg [--runs N]     measure (PICTURE is created first when missing)
//   bench_compress --generate PICTURE.jpg     only write a 6000 x 4000 photograph-like JPEG
//   bench_compress --once PICTURE.jpg         one compressImage in this process (what is timed)
//
// Both sides run as whole processes, one per run, timed from start to exit: ours is this program
// with --once (which prints its peak resident size), theirs vipsthumbnail (its peak from the
// kernel's account of waited-for children). Wall time: the median of N runs each. The expected
// size is that of the picture as seen, its orientation tag applied.
#include "services/upload/imageUploader.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

// Soft gradients, a few blurred shapes and sensor-like noise: compresses like a photograph.
bool generate(const QString &path) {
    const QSize size(6000, 4000);
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(20261215);
    struct Blob {
        double x, y, r;
        int red, green, blue;
    };
    QList<Blob> blobs;
    for (int i = 0; i < 24; ++i)
        blobs.append({random.bounded(6000.0), random.bounded(4000.0), 200 + random.bounded(900.0),
                      int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256))});
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            double red = 90 + 80.0 * y / size.height();
            double green = 120 + 60.0 * x / size.width();
            double blue = 160 - 70.0 * y / size.height();
            for (const Blob &blob : blobs) {
                const double dx = x - blob.x, dy = y - blob.y;
                const double weight = std::exp(-(dx * dx + dy * dy) / (blob.r * blob.r));
                red += (blob.red - red) * weight * 0.8;
                green += (blob.green - green) * weight * 0.8;
                blue += (blob.blue - blue) * weight * 0.8;
            }
            const int noise = int(random.bounded(13)) - 6;
            line[x] = qRgb(std::clamp(int(red) + noise, 0, 255), std::clamp(int(green) + noise, 0, 255),
                           std::clamp(int(blue) + noise, 0, 255));
        }
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "JPEG", 92);
}

qint64 peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The picture as seen: a quarter-turn orientation tag swaps width and height.
QSize seenSize(const QString &path) {
    QImageReader reader(path);
    const QSize stored = reader.size();
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed()
                                                                                     : stored;
}

qint64 childrenPeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 2 && arguments[0] == u"--generate"_s)
        return generate(arguments[1]) ? 0 : 1;
    if (arguments.size() == 2 && arguments[0] == u"--once"_s) {
        const std::optional<QString> copy = QCoro::waitFor(ImageUploader::compressImage(arguments[1]));
        if (!copy)
            return 1;
        out << *copy << "\n" << peakKiB() << "\n";
        return 0;
    }
    if (arguments.isEmpty() || arguments[0].startsWith(u"--"_s)) {
        out << "usage: bench_compress PICTURE.jpg [--runs N] | --generate PICTURE.jpg | --once PICTURE.jpg\n";
        return 2;
    }
    const QString input = QFileInfo(arguments[0]).absoluteFilePath();
    const int runs = arguments.size() >= 3 && arguments[1] == u"--runs"_s ? arguments[2].toInt() : 5;
    if (!QFileInfo::exists(input)) {
        out << "generating " << input << " (6000 x 4000)…\n";
        out.flush();
        // In this process: only children are measured, and a generating child would count as one.
        if (!generate(input)) {
            out << "could not write " << input << "\n";
            return 1;
        }
    }
    const QSize original = seenSize(input);
    const QSize expected = ImageUploader::compressedSize(original);
    out << "input " << input << ": " << original.width() << " x " << original.height() << " as seen, "
        << QFileInfo(input).size() / 1024 << " KiB; expected output " << expected.width() << " x "
        << expected.height() << "\n";

    // Theirs first: the kernel's peak of waited-for children is then vipsthumbnail's own.
    const QString vips = QStandardPaths::findExecutable(u"vipsthumbnail"_s);
    QTemporaryDir dir;
    const QString target = dir.filePath(u"vips.jpg"_s);
    QList<double> theirs;
    for (int run = 0; !vips.isEmpty() && run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const int status = QProcess::execute(vips, {input, u"--size"_s,
                                                    u"%1x%2"_s.arg(expected.width()).arg(expected.height()),
                                                    u"-o"_s, target + u"[Q=85]"_s});
        theirs.append(timer.nsecsElapsed() / 1e6);
        if (status != 0) {
            out << "vipsthumbnail failed with status " << status << "\n";
            return 1;
        }
    }
    const qint64 theirPeakKiB = childrenPeakKiB();

    // Ours, whole processes like theirs.
    QList<double> ours;
    QString produced;
    qint64 oursPeakKiB = 0;
    for (int run = 0; run < runs; ++run) {
        QProcess once;
        QElapsedTimer timer;
        timer.start();
        once.start(app.applicationFilePath(), {u"--once"_s, input});
        once.waitForFinished(-1);
        ours.append(timer.nsecsElapsed() / 1e6);
        const QStringList answer = QString::fromUtf8(once.readAllStandardOutput()).trimmed().split(u'\n');
        if (once.exitCode() != 0 || answer.size() != 2) {
            out << "compressImage failed\n";
            return 1;
        }
        if (!produced.isEmpty() && produced != answer[0])
            QFile::remove(produced);
        produced = answer[0];
        oursPeakKiB = std::max(oursPeakKiB, answer[1].toLongLong());
    }
    const QSize size = QImageReader(produced).size();
    const qint64 producedBytes = QFileInfo(produced).size();
    out << "compressImage (whole process): median " << median(ours) << " ms over " << runs << " runs; output "
        << size.width() << " x " << size.height() << ", " << producedBytes / 1024 << " KiB, peak resident "
        << oursPeakKiB / 1024.0 << " MiB" << (size == expected ? "" : "  <-- WRONG SIZE") << "\n";
    if (producedBytes > 450 * 1024)
        out << "  note: near the 500 KB cap; a copy over it is encoded again at a lower quality, so it is "
               "not the same Q85 output as vipsthumbnail's\n";
    QFile::remove(produced);

    if (vips.isEmpty()) {
        out << "vipsthumbnail: NOT FOUND — install the Debian package libvips-tools (scripts/setup) to "
               "compare; no ratio reported\n";
        return 0;
    }
    const QSize vipsSize = QImageReader(target).size();
    out << "vipsthumbnail (whole process): median " << median(theirs) << " ms; output " << vipsSize.width()
        << " x " << vipsSize.height() << ", " << QFileInfo(target).size() / 1024 << " KiB, peak resident "
        << theirPeakKiB / 1024.0 << " MiB\n";
    out << "ratio compressImage / vipsthumbnail: time " << median(ours) / median(theirs) << " (goal <= 0.7), "
        << "peak memory " << double(oursPeakKiB) / double(std::max<qint64>(1, theirPeakKiB)) << "\n";
    return 0;
}
