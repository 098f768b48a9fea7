// compressImage on a large photograph against vipsthumbnail making the same 1620 x 1080 Q85 copy.
//
//   bench_compress PICTURE.jpg [--runs N]     measure (PICTURE is created first when missing)
//   bench_compress --generate PICTURE.jpg     only write a 6000 x 4000 photograph-like JPEG
//
// Wall time: the median of N runs each. Memory: the peak resident size of this process, which
// does nothing else, against its size before the first compression (the picture is generated in a
// child process so that it does not count).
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
    // The fixed seed makes the picture reproducible, so results from different days compress the
    // same pixels. Adding or reordering a draw from `random` changes the whole picture.
    QRandomGenerator random(20261215);
    struct Blob {
        double x, y, r;
        int red, green, blue;
    };
    // Each blob has a centre, a radius from 200 up to 1100 pixels and a colour. The braces
    // guarantee that the random draws happen from left to right, which the reproducible picture
    // depends on.
    QList<Blob> blobs;
    for (int i = 0; i < 24; ++i)
        blobs.append({random.bounded(6000.0), random.bounded(4000.0), 200 + random.bounded(900.0),
                      int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256))});
    for (int y = 0; y < size.height(); ++y) {
        // Format_RGB32 stores one 32-bit QRgb per pixel, which is what makes this cast valid;
        // another format would need other code here.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The base gradients: red rises from 90 to 170 down the picture, green from 120 to 180
            // across it, and blue falls from 160 to 90 downwards.
            double red = 90 + 80.0 * y / size.height();
            double green = 120 + 60.0 * x / size.width();
            double blue = 160 - 70.0 * y / size.height();
            for (const Blob &blob : blobs) {
                const double dx = x - blob.x, dy = y - blob.y;
                // A Gaussian falloff: 1 at the centre, about 0.37 at a distance of one radius, and
                // close to 0 at three.
                const double weight = std::exp(-(dx * dx + dy * dy) / (blob.r * blob.r));
                // Moves the colour towards the blob by at most 80 percent. At the centre, red 100
                // under a blob of 200 becomes 180. Blobs are applied in list order, so a later one
                // partly covers those before it.
                red += (blob.red - red) * weight * 0.8;
                green += (blob.green - green) * weight * 0.8;
                blue += (blob.blue - blue) * weight * 0.8;
            }
            // From -6 to 6, and the same for the three channels, so the noise changes brightness
            // and hardly the hue. The clamps below keep the sums within a byte.
            const int noise = int(random.bounded(13)) - 6;
            line[x] = qRgb(std::clamp(int(red) + noise, 0, 255), std::clamp(int(green) + noise, 0, 255),
                           std::clamp(int(blue) + noise, 0, 255));
        }
    }
    // Saving does not create missing folders, so the target's folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "JPEG", 92);
}

// On Linux ru_maxrss is in KiB. It is a high-water mark that never falls, so any large allocation
// before the measurement would hide the cost of compressing. Child processes are not part of
// RUSAGE_SELF.
qint64 peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Reads the resident size as it is now, unlike peakKiB. A line such as "VmRSS:   51200 kB" loses
// its six-character label and gives 51200. It returns 0 when the file or the line is not there.
qint64 currentKiB() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// For an even count this takes the upper of the two middle values: 10, 20, 30 and 40 give 30. An
// empty list gives 0.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

// Exit status 2 means wrong usage and 1 a failed step. A wrong output size, a missing
// vipsthumbnail or a missed goal is only printed and still ends with 0.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    // Has to come before the usage check, which rejects a first argument that starts with two
    // dashes.
    if (arguments.size() == 2 && arguments[0] == u"--generate"_s)
        return generate(arguments[1]) ? 0 : 1;
    if (arguments.isEmpty() || arguments[0].startsWith(u"--"_s)) {
        out << "usage: bench_compress PICTURE.jpg [--runs N] | --generate PICTURE.jpg\n";
        return 2;
    }
    const QString input = QFileInfo(arguments[0]).absoluteFilePath();
    const int runs = arguments.size() >= 3 && arguments[1] == u"--runs"_s ? arguments[2].toInt() : 5;
    if (!QFileInfo::exists(input)) {
        out << "generating " << input << " (6000 x 4000)…\n";
        // The stream is buffered, and without the flush this message would appear only after the
        // child process has finished its slow work.
        out.flush();
        // Runs this same program again for the picture. Its 6000 x 4000 pixels at 4 bytes take
        // about 92 MiB, which would raise this process's peak for good if they were allocated
        // here.
        if (QProcess::execute(app.applicationFilePath(), {u"--generate"_s, input}) != 0) {
            out << "could not write " << input << "\n";
            return 1;
        }
    }
    // Asks the reader for the size alone rather than loading the picture, which keeps the decoded
    // pixels out of the baseline below.
    const QSize original = QImageReader(input).size();
    // Used twice: to check what compressImage wrote, and as the box given to vipsthumbnail, so
    // that both make a copy of the same size.
    const QSize expected = ImageUploader::compressedSize(original);
    out << "input " << input << ": " << original.width() << " x " << original.height() << ", "
        << QFileInfo(input).size() / 1024 << " KiB; expected output " << expected.width() << " x "
        << expected.height() << "\n";

    // Must be read before the first compression, because the memory figure is the later peak minus
    // this value.
    const qint64 baselineKiB = currentKiB();
    QList<double> ours;
    QString produced;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<QString> copy = QCoro::waitFor(ImageUploader::compressImage(input));
        // Read before the check and the file removal below, so that the clean-up is not part of
        // the time.
        ours.append(timer.nsecsElapsed() / 1e6);
        if (!copy) {
            out << "compressImage failed\n";
            return 1;
        }
        // Keeps just the newest copy for the size check after the loop. This needs a new path from
        // each call: with a repeated path, it would delete the file just written.
        if (!produced.isEmpty())
            QFile::remove(produced);
        produced = *copy;
    }
    // Taken before the output is inspected and vipsthumbnail is run, so it covers the compressions
    // and little else.
    const qint64 peak = peakKiB();
    const QImageReader result(produced);
    const QSize size = result.size();
    out << "compressImage: median " << median(ours) << " ms over " << runs << " runs; output " << size.width()
        << " x " << size.height() << ", " << QFileInfo(produced).size() / 1024 << " KiB"
        << (size == expected ? "" : "  <-- WRONG SIZE") << "\n";
    out << "memory: peak resident " << peak / 1024.0 << " MiB, before the first run " << baselineKiB / 1024.0
        << " MiB, added by compressing " << (peak - baselineKiB) / 1024.0 << " MiB\n";
    QFile::remove(produced);

    const QString vips = QStandardPaths::findExecutable(u"vipsthumbnail"_s);
    if (vips.isEmpty()) {
        out << "vipsthumbnail: NOT FOUND — install the Debian package libvips-tools (scripts/setup) to "
               "compare; no ratio reported\n";
        return 0;
    }
    QTemporaryDir dir;
    // Each run overwrites this file. The name is kept apart from the save option in brackets,
    // which vips strips from the file name, so that the result can be opened below.
    const QString target = dir.filePath(u"vips.jpg"_s);
    QList<double> theirs;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // This time includes starting a process on each run, which compressImage, called
        // in-process, does not pay. Keep that in mind when reading the ratio.
        const int status = QProcess::execute(vips, {input, u"--size"_s,
                                                    u"%1x%2"_s.arg(expected.width()).arg(expected.height()),
                                                    u"-o"_s, target + u"[Q=85]"_s});
        theirs.append(timer.nsecsElapsed() / 1e6);
        if (status != 0) {
            out << "vipsthumbnail failed with status " << status << "\n";
            return 1;
        }
    }
    const QSize vipsSize = QImageReader(target).size();
    out << "vipsthumbnail: median " << median(theirs) << " ms; output " << vipsSize.width() << " x "
        << vipsSize.height() << ", " << QFileInfo(target).size() / 1024 << " KiB\n";
    // Below 1 means compressImage is the faster one: 140 ms against 200 ms prints 0.7, just within
    // the goal.
    out << "ratio compressImage / vipsthumbnail: " << median(ours) / median(theirs) << " (goal <= 0.7)\n";
    return 0;
}
