// compressImage on a large photograph against vipsthumbnail making the same 1620 x 1080 Q85 copy.
//
//   bench_compress [PICTURE.jpg ...] [--runs N]   measure; without pictures, the three generated
//                                                  ones (photo, detailed, progressive)
//   bench_compress --generate KIND PICTURE.jpg    only write a 6000 x 4000 picture of KIND
//   bench_compress --once PICTURE.jpg             one compressImage in this process (what is timed)
//
// Both sides run as whole processes, one per run, timed from start to exit, each one's peak
// resident size taken from the kernel's account of that child (wait4). Wall time: the median of
// N runs each. The expected size is that of the picture as seen, its orientation tag applied.
// A copy that had to be encoded again below Q85 to stay under the size cap is compared a second
// time with vipsthumbnail at the quality the copy ended with (read from its quantisation table).
// Both outputs are scored by PSNR against one reference: the upright full-size decode averaged
// down to the target size in double precision (each target pixel the mean of the source area it
// covers).
#include "services/upload/imageUploader.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jpeglib.h>

extern char **environ;

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

// Soft gradients, a few blurred shapes and sensor-like noise: compresses like a photograph.
QImage photograph() {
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
    return image;
}

// Foliage-like detail: random cells of 4 x 4 pixels over a gradient, coarse enough to survive the
// shrinking, so that the Q85 copy is far over the size cap.
QImage detailed() {
    const QSize size(6000, 4000);
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(20270103);
    std::vector<QRgb> cells(size_t(size.width() / 4));
    for (int y = 0; y < size.height(); ++y) {
        if (y % 4 == 0) {
            for (QRgb &cell : cells) {
                const int base = 60 + 120 * y / size.height();
                cell = qRgb(std::clamp(base + int(random.bounded(161)) - 80, 0, 255),
                            std::clamp(base + int(random.bounded(161)) - 80, 0, 255),
                            std::clamp(base + int(random.bounded(161)) - 80, 0, 255));
            }
        }
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = cells[size_t(x / 4)];
    }
    return image;
}

// "photo", "detailed" (over the cap) or "progressive" (the photo written in progressive scans).
bool generate(const QString &kind, const QString &path) {
    const bool progressive = kind == u"progressive"_s;
    if (!progressive && kind != u"photo"_s && kind != u"detailed"_s)
        return false;
    const QImage image = kind == u"detailed"_s ? detailed() : photograph();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImageWriter writer(path, "jpeg");
    writer.setQuality(92);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image);
}

// libjpeg's fatal errors jump back here instead of ending the process.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

struct JpegFacts {
    bool progressive = false;
    int quality = 0; // of Qt's (libjpeg's) scaled standard tables; 0 when none matches
};

// Whether `path` is progressive, and the quality whose scaled standard luminance table it carries.
std::optional<JpegFacts> jpegFacts(const QString &path) {
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return std::nullopt;
    jpeg_decompress_struct decompress{};
    jpeg_compress_struct compress{};
    JpegErrors errors{};
    decompress.err = jpeg_std_error(&errors.base);
    compress.err = decompress.err;
    errors.base.error_exit = jumpOnError;
    jpeg_create_decompress(&decompress);
    jpeg_create_compress(&compress);
    std::optional<JpegFacts> facts;
    if (!setjmp(errors.jump)) {
        jpeg_stdio_src(&decompress, file);
        jpeg_read_header(&decompress, TRUE);
        facts = JpegFacts{jpeg_has_multiple_scans(&decompress) == TRUE, 0};
        const JQUANT_TBL *stored = decompress.quant_tbl_ptrs[0];
        compress.in_color_space = JCS_RGB;
        jpeg_set_defaults(&compress);
        for (int quality = 100; stored && quality >= 1 && facts->quality == 0; --quality) {
            jpeg_set_quality(&compress, quality, TRUE);
            if (std::equal(stored->quantval, stored->quantval + DCTSIZE2,
                           compress.quant_tbl_ptrs[0]->quantval))
                facts->quality = quality;
        }
    }
    jpeg_destroy_compress(&compress);
    jpeg_destroy_decompress(&decompress);
    std::fclose(file);
    return facts;
}

// The picture as seen: a quarter-turn orientation tag swaps width and height.
QSize seenSize(const QString &path) {
    QImageReader reader(path);
    const QSize stored = reader.size();
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed()
                                                                                     : stored;
}

// For an even count this takes the upper of the two middle values: 10, 20, 30 and 40 give 30. An
// empty list gives 0.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

struct Run {
    double ms = 0;
    qint64 peakKiB = 0;
    int status = -1;
    QByteArray output;
};

// One whole process from start to exit, with its own peak resident size and standard output.
Run runProcess(const QString &program, const QStringList &arguments) {
    QList<QByteArray> storage{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        storage.append(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    Run run;
    QElapsedTimer timer;
    timer.start();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t read = 0;
        while ((read = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            run.output.append(buffer, read);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        run.ms = timer.nsecsElapsed() / 1e6;
        run.peakKiB = usage.ru_maxrss;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(pipeEnds[0]);
    return run;
}

struct Side {
    QString label;
    double medianMs = 0;
    qint64 peakKiB = 0;
    QString output; // the last run's file
};

// `runs` processes of `program`; `outputOf` names the file a run wrote (from its standard output).
std::optional<Side> measure(const QString &label, const QString &program, const QStringList &arguments,
                            int runs, const std::function<QString(const Run &)> &outputOf) {
    Side side{label, 0, 0, {}};
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        const Run run = runProcess(program, arguments);
        if (run.status != 0) {
            out << label << ": failed (status " << run.status << ")\n";
            return std::nullopt;
        }
        times.append(run.ms);
        side.peakKiB = std::max(side.peakKiB, run.peakKiB);
        const QString written = outputOf(run);
        if (!side.output.isEmpty() && side.output != written)
            QFile::remove(side.output);
        side.output = written;
    }
    side.medianMs = median(times);
    return side;
}

// For each target pixel along one axis, the source pixels it covers and their covered shares.
struct AreaFilter {
    std::vector<int> first;
    std::vector<std::vector<double>> shares;
};

AreaFilter areaFilter(int source, int target) {
    AreaFilter filter;
    const double scale = double(source) / target;
    for (int i = 0; i < target; ++i) {
        const double begin = i * scale, end = std::min((i + 1) * scale, double(source));
        filter.first.push_back(int(begin));
        std::vector<double> shares;
        for (int s = int(begin); s < end; ++s)
            shares.push_back((std::min(s + 1.0, end) - std::max(double(s), begin)) / scale);
        filter.shares.push_back(std::move(shares));
    }
    return filter;
}

// The upright full-size decode averaged down to `target` (RGB, row after row, in double).
std::vector<double> referenceDownscale(const QString &path, QSize target) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage full = reader.read().convertToFormat(QImage::Format_RGB888);
    const AreaFilter across = areaFilter(full.width(), target.width());
    const AreaFilter down = areaFilter(full.height(), target.height());
    std::vector<double> result(size_t(target.width()) * size_t(target.height()) * 3, 0.0);
    std::vector<double> row(size_t(target.width()) * 3);
    for (int ty = 0; ty < target.height(); ++ty) {
        for (size_t k = 0; k < down.shares[size_t(ty)].size(); ++k) {
            const uchar *source = full.constScanLine(down.first[size_t(ty)] + int(k));
            for (int tx = 0; tx < target.width(); ++tx) {
                double sum[3] = {0, 0, 0};
                const std::vector<double> &shares = across.shares[size_t(tx)];
                const uchar *pixel = source + size_t(across.first[size_t(tx)]) * 3;
                for (size_t j = 0; j < shares.size(); ++j, pixel += 3) {
                    sum[0] += shares[j] * pixel[0];
                    sum[1] += shares[j] * pixel[1];
                    sum[2] += shares[j] * pixel[2];
                }
                for (int c = 0; c < 3; ++c)
                    row[size_t(tx) * 3 + size_t(c)] = sum[c];
            }
            const double share = down.shares[size_t(ty)][k];
            double *into = result.data() + size_t(ty) * size_t(target.width()) * 3;
            for (size_t i = 0; i < row.size(); ++i)
                into[i] += share * row[i];
        }
    }
    return result;
}

// PSNR in dB of `path` against the reference over all RGB samples; 0 when the sizes differ.
double psnr(const QString &path, const std::vector<double> &reference, QSize target) {
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB888);
    if (image.size() != target)
        return 0;
    double squares = 0;
    for (int y = 0; y < target.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        const double *expected = reference.data() + size_t(y) * size_t(target.width()) * 3;
        for (int i = 0; i < target.width() * 3; ++i) {
            const double difference = line[i] - expected[i];
            squares += difference * difference;
        }
    }
    const double mse = squares / (double(target.width()) * target.height() * 3);
    return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-12));
}

void report(const Side &side, QSize expected, const std::optional<double> &quality) {
    const QSize size = QImageReader(side.output).size();
    const std::optional<JpegFacts> facts = jpegFacts(side.output);
    out << "  " << side.label << ": median " << side.medianMs << " ms; output " << size.width() << " x "
        << size.height() << ", Q" << (facts ? facts->quality : 0) << ", "
        << QFileInfo(side.output).size() / 1024 << " KiB, peak resident " << side.peakKiB / 1024.0 << " MiB";
    if (quality)
        out << ", PSNR " << *quality << " dB";
    out << (size == expected ? "" : "  <-- WRONG SIZE") << "\n";
}

void ratio(const Side &ours, const Side &theirs) {
    out << "  ratio compressImage / vipsthumbnail: time " << ours.medianMs / theirs.medianMs
        << " (goal <= 0.7), peak memory "
        << double(ours.peakKiB) / double(std::max<qint64>(1, theirs.peakKiB)) << "\n";
}

// A picture small enough is its own copy: then there is nothing to remove.
void removeCopy(const QString &copy, const QString &input) {
    if (QFileInfo(copy) != QFileInfo(input))
        QFile::remove(copy);
}

// Generating needs the whole picture in memory: in a child, so that this process stays small.
bool generateApart(const QString &self, const QString &kind, const QString &path) {
    return runProcess(self, {u"--generate"_s, kind, path}).status == 0;
}

struct Comparison {
    QString input;
    QSize expected;
    Side ours;
    int finalQuality = ImageUploader::firstQuality;
    std::optional<Side> theirs;      // at Q85
    std::optional<Side> theirsEqual; // at our final quality, when the cap forced a lower one
};

// One picture, both sides at Q85, and vipsthumbnail again at our final quality when the cap forced
// a lower one. Nothing big is decoded here: with posix_spawn's shared address space a child
// starts with this process's peak, so scoring waits until every process has run.
std::optional<Comparison> measurePicture(const QString &self, const QString &vips, const QString &input,
                                         int runs, QTemporaryDir &dir) {
    Comparison comparison{
        input, ImageUploader::compressedSize(seenSize(input)), {}, ImageUploader::firstQuality, {}, {}};
    out << "measuring " << input << "…\n";
    out.flush();
    const std::optional<Side> ours =
        measure(u"compressImage (whole process)"_s, self, {u"--once"_s, input}, runs,
                [](const Run &run) { return QString::fromUtf8(run.output).trimmed(); });
    if (!ours)
        return std::nullopt;
    comparison.ours = *ours;
    if (const std::optional<JpegFacts> facts = jpegFacts(ours->output))
        comparison.finalQuality = facts->quality;
    if (vips.isEmpty())
        return comparison;
    const QSize expected = comparison.expected;
    const auto vipsAt = [&](int quality) {
        const QString target =
            dir.filePath(QFileInfo(input).completeBaseName() + u"-vips-q%1.jpg"_s.arg(quality));
        return measure(u"vipsthumbnail Q%1 (whole process)"_s.arg(quality), vips,
                       {input, u"--size"_s, u"%1x%2"_s.arg(expected.width()).arg(expected.height()), u"-o"_s,
                        target + u"[Q=%1]"_s.arg(quality)},
                       runs, [target](const Run &) { return target; });
    };
    comparison.theirs = vipsAt(ImageUploader::firstQuality);
    if (!comparison.theirs)
        return std::nullopt;
    if (comparison.finalQuality < ImageUploader::firstQuality) {
        comparison.theirsEqual = vipsAt(comparison.finalQuality);
        if (!comparison.theirsEqual)
            return std::nullopt;
    }
    return comparison;
}

void score(const Comparison &comparison) {
    const QSize original = seenSize(comparison.input);
    const QSize expected = comparison.expected;
    const std::optional<JpegFacts> inputFacts = jpegFacts(comparison.input);
    out << "input " << comparison.input << ": " << original.width() << " x " << original.height()
        << " as seen, " << QFileInfo(comparison.input).size() / 1024 << " KiB"
        << (inputFacts ? (inputFacts->progressive ? ", progressive" : ", baseline") : "")
        << "; expected output " << expected.width() << " x " << expected.height() << "\n";
    const std::vector<double> reference = referenceDownscale(comparison.input, expected);
    report(comparison.ours, expected, psnr(comparison.ours.output, reference, expected));
    if (comparison.finalQuality < ImageUploader::firstQuality)
        out << "  over the " << ImageUploader::sizeLimitBytes / 1000
            << " KB cap: our copy was encoded again, at Q" << comparison.finalQuality
            << ", so it is not the same Q85 output as vipsthumbnail's; compared at Q"
            << comparison.finalQuality << " as well\n";
    if (!comparison.theirs) {
        out << "  vipsthumbnail: NOT FOUND — install the Debian package libvips-tools (scripts/setup) to "
               "compare; no ratio reported\n";
    } else {
        report(*comparison.theirs, expected, psnr(comparison.theirs->output, reference, expected));
        ratio(comparison.ours, *comparison.theirs);
    }
    if (comparison.theirsEqual) {
        report(*comparison.theirsEqual, expected, psnr(comparison.theirsEqual->output, reference, expected));
        ratio(comparison.ours, *comparison.theirsEqual);
    }
    out.flush();
    removeCopy(comparison.ours.output, comparison.input);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 3 && arguments[0] == u"--generate"_s)
        return generate(arguments[1], arguments[2]) ? 0 : 1;
    if (arguments.size() == 2 && arguments[0] == u"--once"_s) {
        const std::optional<QString> copy = QCoro::waitFor(ImageUploader::compressImage(arguments[1]));
        if (!copy)
            return 1;
        out << *copy << "\n";
        return 0;
    }
    int runs = 5;
    if (const qsizetype at = arguments.indexOf(u"--runs"_s); at >= 0 && at + 1 < arguments.size()) {
        runs = std::max(1, arguments[at + 1].toInt());
        arguments.remove(at, 2);
    }
    if (std::any_of(arguments.cbegin(), arguments.cend(),
                    [](const QString &a) { return a.startsWith(u"--"_s); })) {
        out << "usage: bench_compress [PICTURE.jpg ...] [--runs N] | --generate photo|detailed|progressive "
               "PICTURE.jpg | --once PICTURE.jpg\n";
        return 2;
    }
    // Without pictures: the generated ones, kept between runs (they take a while to make).
    QStringList inputs;
    if (arguments.isEmpty()) {
        const QDir cache(QStandardPaths::writableLocation(QStandardPaths::TempLocation) +
                         u"/tarnwick-bench-compress"_s);
        for (const QString &kind : {u"photo"_s, u"detailed"_s, u"progressive"_s}) {
            const QString path = cache.filePath(kind + u".jpg"_s);
            if (!QFileInfo::exists(path)) {
                out << "generating " << path << " (6000 x 4000, " << kind << ")…\n";
                out.flush();
                if (!generateApart(app.applicationFilePath(), kind, path)) {
                    out << "could not write " << path << "\n";
                    return 1;
                }
            }
            inputs.append(path);
        }
    }
    for (const QString &argument : std::as_const(arguments)) {
        const QString input = QFileInfo(argument).absoluteFilePath();
        if (!QFileInfo::exists(input)) {
            out << "generating " << input << " (6000 x 4000, photo)…\n";
            out.flush();
            if (!generateApart(app.applicationFilePath(), u"photo"_s, input)) {
                out << "could not write " << input << "\n";
                return 1;
            }
        }
        inputs.append(input);
    }
    const QString vips = QStandardPaths::findExecutable(u"vipsthumbnail"_s);
    QTemporaryDir dir;
    QList<Comparison> comparisons;
    for (const QString &input : std::as_const(inputs)) {
        const std::optional<Comparison> comparison =
            measurePicture(app.applicationFilePath(), vips, input, runs, dir);
        if (!comparison)
            return 1;
        comparisons.append(*comparison);
    }
    for (const Comparison &comparison : std::as_const(comparisons))
        score(comparison);
    return 0;
}
