/*
 * Checks how pictures are shrunk and encoded before upload, and how OSS object keys, key prefixes
 * and credential age are worked out. Helpers make test pictures in memory, damage them or tag
 * them, and supply reference results from plain libjpeg and Qt's own reader. The picture tests
 * write their input below one shared temporary folder, run it through ImageUploader and compare
 * sizes, names, pixels or failure. JpegScanlineReader is also driven alone from a buffer, in the
 * order header, start, rows, finish. Time comes from a manual clock installed before the first
 * test and taken out after the last, so names built from it can be predicted.
 */
#include "services/oss/ossUploadService.h"
#include "services/upload/imageUploader.h"
#include "services/upload/jpegScanlineReader.h"
#include "utils/clock.h"

#include "testEnvironment.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include <jpeglib.h>

using namespace Qt::StringLiterals;

namespace {

// Smooth gradients with some texture: compresses like a photograph, not like noise or a flat fill.
QImage photoLike(QSize size) {
    // The & 0xff lets red and blue wrap instead of saturating. Blue falls from 255 to 0 where x +
    // y reaches 1024, since 1024 / 4 = 256, and red wraps near the right edge, where 254 + 6 = 260
    // becomes 4. These jumps are the sharp edges that the quality 100 rows depend on.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 255 / size.width() + (x * y) % 7) & 0xff, (y * 255 / size.height()) & 0xff,
                           ((x + y) / 4) & 0xff);
    }
    return image;
}

QImage noise(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on each run, so encoded sizes can be compared between
    // calls and failures can be repeated.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

// Progressive scans, as some cameras and most web tools write them; libjpeg then holds every
// coefficient of the picture until the last scan.
bool saveProgressive(const QImage &image, QIODevice *device, int quality) {
    // The quality and the progressive flag must be set before write(), which encodes the whole
    // picture at once and returns false on failure. The device has to be open for writing already.
    QImageWriter writer(device, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(true);
    return writer.write(image);
}

// Cyan rising to the right, magenta downwards: a CMYK JPEG as print workflows write them, which
// Qt's writer cannot make.
bool saveCmykJpeg(const QString &path, QSize size) {
    // Both structs start zeroed and the error manager is attached before jpeg_create_compress,
    // because creation itself can report an error. The standard manager ends the process on a
    // fatal error, so the calls below need no checks of their own.
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Given a null buffer and a length of 0, libjpeg allocates the output itself and grows it as
    // needed. It writes to these two variables through their addresses, so they must outlive the
    // compression.
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults depend on in_color_space, so that is set first. The quality comes after them,
    // because the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Four bytes for each pixel, one for each ink. A single row is enough, as libjpeg has taken in
    // its samples by the time jpeg_write_scanlines returns.
    std::vector<JSAMPLE> row(size_t(size.width()) * 4);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            JSAMPLE *pixel = &row[size_t(x) * 4];
            pixel[0] = JSAMPLE(x * 255 / size.width());
            pixel[1] = JSAMPLE(y * 255 / size.height());
            pixel[2] = JSAMPLE((x + y) % 256);
            pixel[3] = 30;
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes the last bytes and sets the final buffer and length, so the file can only
    // be written after this.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // A failed open or a short write both give false. The buffer came from malloc inside libjpeg
    // and belongs to the caller, so it is freed on either outcome, after the write has used it.
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(reinterpret_cast<const char *>(buffer), qint64(length)) == qint64(length);
    std::free(buffer);
    return written;
}

// An Exif block holding only the orientation tag (1 upright … 8), as cameras put it after the
// start of the file.
QByteArray withOrientation(QByteArray jpeg, int orientation) {
    // The length 0x22 = 34 counts itself but not the two marker bytes, so the block is 36 bytes
    // long. Changing its content means changing this length too.
    QByteArray exif = QByteArray::fromHex("ffe10022"                 // APP1, 34 bytes
                                          "457869660000"             // "Exif\0\0"
                                          "4d4d002a00000008"         // big-endian TIFF, first IFD at 8
                                          "0001"                     // one entry:
                                          "011200030000000100000000" // orientation, SHORT, 1 value
                                          "00000000");               // no next IFD
    // The TIFF header starts at byte 10, the entry count is at 18 and the entry at 20. Its value
    // field begins eight bytes further on, at 28, so the big-endian SHORT has its low byte at 29.
    exif[29] = char(orientation);                                    // the value's low byte
    // Offset 2 is just behind the start-of-image marker. The array was passed by value, so the
    // caller's bytes stay as they were.
    return jpeg.insert(2, exif);
}

// Peak signal-to-noise ratio over the colour channels; infinite for equal pictures.
double psnr(const QImage &a, const QImage &b) {
    // A common format lets RGB888, greyscale and RGB32 pictures be compared pixel by pixel. Both
    // must have the same size: the loops follow the first picture alone and would read past the
    // end of a smaller second one.
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    double squares = 0;
    for (int y = 0; y < first.height(); ++y) {
        const auto *one = reinterpret_cast<const QRgb *>(first.constScanLine(y));
        const auto *other = reinterpret_cast<const QRgb *>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x) {
            const int red = qRed(one[x]) - qRed(other[x]);
            const int green = qGreen(one[x]) - qGreen(other[x]);
            const int blue = qBlue(one[x]) - qBlue(other[x]);
            squares += red * red + green * green + blue * blue;
        }
    }
    // Equal pictures would otherwise divide by zero below. Infinity also lets a test demand exact
    // equality by asking for an infinite minimum.
    if (squares == 0)
        return std::numeric_limits<double>::infinity();
    // The mean is taken over three channels for each pixel. A mean squared error of 1 gives 10 ·
    // log10(65025) ≈ 48.1 dB, so the 49 dB asked for further down allows a mean of about 0.82.
    const double mean = squares / (3.0 * first.width() * first.height());
    return 10 * std::log10(255.0 * 255.0 / mean);
}

// libjpeg decoding `jpeg` with its own coefficient arrays, smoothing off as in JpegScanlineReader:
// every row at 1/`denominator`, one after another.
QByteArray libjpegRows(const QByteArray &jpeg, int denominator) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    // Only the message is silenced. A warning lets decoding go on, while a fatal error still ends
    // the process through the standard manager, so this helper must be given data that libjpeg can
    // get through.
    errors.output_message = [](j_common_ptr) {}; // the warning of a file cut short
    jpeg_create_decompress(&info);
    // libjpeg reads straight from this memory without copying it, so the array must stay alive and
    // unchanged until decoding is finished.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                 (unsigned long)jpeg.size());
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header fills in default decoding settings, so the colour space, scale and
    // smoothing have to be set after it and before jpeg_start_decompress, which fixes them.
    info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = unsigned(denominator);
    // With smoothing on, libjpeg estimates missing coefficients of an incomplete progressive
    // picture. The rows of a file cut short would then differ from those of a reader that does
    // not.
    info.do_block_smoothing = FALSE;
    jpeg_start_decompress(&info);
    // The output width, height and component count are valid only once decompression has started.
    // They already include the scaling.
    const qsizetype rowBytes = qsizetype(info.output_width) * info.output_components;
    QByteArray rows(rowBytes * qsizetype(info.output_height), '\0');
    // jpeg_read_scanlines advances output_scanline itself, so the loop has no counter, and the
    // target address is worked out again from it on each pass.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row[] = {
            reinterpret_cast<JSAMPLE *>(rows.data() + rowBytes * qsizetype(info.output_scanline))};
        jpeg_read_scanlines(&info, row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rows;
}

} // namespace

// Qt Test runs each slot ending in _data first and calls the slot of the same name once for each
// row it adds. All rows share m_dir, so a test that writes several files needs a path of its own
// for each row, mostly taken from the row's tag. Tags must therefore stay unique and usable as
// file names.
class ImageUploaderTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A fixed moment, 10:00 local time on 5 March 2025. The file name test reads the clock again
    // after the copy is made and expects the same milliseconds, which a running clock would not
    // give.
    ManualClock m_clock{QDateTime(QDate(2025, 3, 5), QTime(10, 0)).toMSecsSinceEpoch()};

private slots:
    void initTestCase() { Clock::install(&m_clock); }
    // The clock is a member of this object, so the installed pointer must be replaced before the
    // object is destroyed.
    void cleanupTestCase() { Clock::install(nullptr); }

    // In the rows that change, the shorter side becomes 1080 and the other follows in proportion:
    // 4000 × 3000 is scaled by 1080 / 3000 = 0.36 to 1440 × 1080. A narrow picture can grow that
    // way, as 900 × 2000 times 1.2 gives 1080 × 2400. The rows left untouched have no side above
    // 1080.
    void compressedSizes_data() {
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("landscape 4000x3000") << QSize(4000, 3000) << QSize(1440, 1080);
        QTest::newRow("portrait 3000x4000") << QSize(3000, 4000) << QSize(1080, 1440);
        QTest::newRow("narrow 900x2000 enlarged") << QSize(900, 2000) << QSize(1080, 2400);
        QTest::newRow("1080x1080 untouched") << QSize(1080, 1080) << QSize(1080, 1080);
        QTest::newRow("small untouched") << QSize(640, 480) << QSize(640, 480);
        QTest::newRow("6000x4000") << QSize(6000, 4000) << QSize(1620, 1080);
        QTest::newRow("square above") << QSize(2000, 2000) << QSize(1080, 1080);
        QTest::newRow("rounds to nearest") << QSize(1081, 3001) << QSize(1080, 2998);
        QTest::newRow("rounds half up") << QSize(2160, 1081) << QSize(2158, 1080);
    }
    void compressedSizes() {
        QFETCH(QSize, original);
        QFETCH(QSize, expected);
        QCOMPARE(ImageUploader::compressedSize(original), expected);
    }

    // The file itself: sizes, folder, name; what is small enough comes back unchanged.
    void compressImageWritesCopyBesideTheOriginal_data() {
        // The names mix upper and lower case because the copy's extension is expected in lower
        // case. The format column is in the spelling QImageReader::format() returns, as it is
        // compared with that directly.
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("4000x3000 jpeg")
            << QSize(4000, 3000) << u"IMG_0001.JPG"_s << QSize(1440, 1080) << QByteArray("jpeg");
        QTest::newRow("3000x4000 jpeg")
            << QSize(3000, 4000) << u"portrait.jpeg"_s << QSize(1080, 1440) << QByteArray("jpeg");
        QTest::newRow("900x2000 png")
            << QSize(900, 2000) << u"narrow.PNG"_s << QSize(1080, 2400) << QByteArray("png");
        QTest::newRow("odd jpeg 3001x2001")
            << QSize(3001, 2001) << u"odd.jpg"_s << QSize(1620, 1080) << QByteArray("jpeg");
    }
    void compressImageWritesCopyBesideTheOriginal() {
        QFETCH(QSize, original);
        QFETCH(QString, name);
        QFETCH(QSize, expected);
        QFETCH(QByteArray, format);
        // A folder for each row keeps the copies apart, and the copies' own subfolder can be
        // checked against it.
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString file = QDir(folder).filePath(name);
        QVERIFY(photoLike(original).save(file, format == "png" ? "PNG" : "JPEG", 95));

        // waitFor runs an event loop until the coroutine is done, so the copy is complete on disk
        // when the checks begin.
        const std::optional<QString> copy = QCoro::waitFor(ImageUploader::compressImage(file));
        QVERIFY(copy);
        const QFileInfo info(*copy);
        QCOMPARE(info.absolutePath(), QDir(folder).filePath(u"压缩"_s));
        // For IMG_0001.JPG the expected name is IMG_0001_, then the clock's milliseconds, then
        // _compressed.jpg.
        const QString extension = u'.' + QFileInfo(name).suffix().toLower();
        QCOMPARE(info.fileName(), QFileInfo(name).completeBaseName() + u'_' +
                                      QString::number(m_clock.nowMs()) + u"_compressed"_s + extension);
        QImageReader reader(*copy);
        QCOMPARE(reader.format(), format);
        QCOMPARE(reader.size(), expected);
        // Only the JPEG rows are held to the byte limit; for PNG the test looks at name, format
        // and size alone.
        if (format == "jpeg")
            QVERIFY(info.size() <= ImageUploader::sizeLimitBytes);
    }

    // The copy decoded row by row against Qt decoding the same DCT-reduced picture whole and
    // scaling it smoothly (how copies were made before): the same picture up to rounding.
    void decodedLikeQtSmoothScaling_data() {
        // The reduced column is the smallest of libjpeg's 1/1, 1/2, 1/4 and 1/8 sizes that still
        // covers the target. For 4000 × 3000 and a target of 1440 × 1080, half gives 2000 × 1500
        // and a quarter only 1000 × 750, so half is used. Half of 3001 × 2001 is 1501 × 1001,
        // below 1620 × 1080, so that picture is decoded whole.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QSize>("reduced");
        QTest::addColumn<double>("minimumPsnr");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("colour 4000x3000 at half")
            << u"rgb"_s << QSize(4000, 3000) << QSize(2000, 1500) << 49.0 << QImage::Format_RGB888;
        QTest::newRow("colour 3001x2001 whole")
            << u"rgb"_s << QSize(3001, 2001) << QSize(3001, 2001) << 49.0 << QImage::Format_RGB888;
        QTest::newRow("colour 900x2000 grown")
            << u"rgb"_s << QSize(900, 2000) << QSize(900, 2000) << 49.0 << QImage::Format_RGB888;
        QTest::newRow("grey 4000x3000 at half")
            << u"grey"_s << QSize(4000, 3000) << QSize(2000, 1500) << 49.0 << QImage::Format_Grayscale8;
        QTest::newRow("progressive 4000x3000 at half")
            << u"progressive"_s << QSize(4000, 3000) << QSize(2000, 1500) << 49.0 << QImage::Format_RGB888;
        // At quality 100 the sharp edges give coefficients beyond 8 bits: rows kept at full width.
        QTest::newRow("progressive quality 100 at half")
            << u"progressive100"_s << QSize(4000, 3000) << QSize(2000, 1500) << 49.0 << QImage::Format_RGB888;
        QTest::newRow("progressive grey 3001x2001 whole")
            << u"progressiveGrey"_s << QSize(3001, 2001) << QSize(3001, 2001) << 49.0
            << QImage::Format_Grayscale8;
        // Not row by row: libjpeg cannot give CMYK as RGB, so Qt's reader does exactly as before.
        QTest::newRow("cmyk 4000x3000 through Qt")
            << u"cmyk"_s << QSize(4000, 3000) << QSize(2000, 1500) << std::numeric_limits<double>::infinity()
            << QImage::Format_RGB32;
    }
    void decodedLikeQtSmoothScaling() {
        QFETCH(QString, kind);
        QFETCH(QSize, original);
        QFETCH(QSize, reduced);
        QFETCH(double, minimumPsnr);
        QFETCH(QImage::Format, format);
        const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".jpg"_s);
        if (kind == u"cmyk"_s)
            QVERIFY(saveCmykJpeg(file, original));
        else if (kind == u"grey"_s)
            QVERIFY(photoLike(original).convertToFormat(QImage::Format_Grayscale8).save(file, "JPEG", 95));
        else if (kind.startsWith(u"progressive"_s)) {
            // The file lives only in this block: its destructor flushes and closes it before
            // decodeScaled opens the same path.
            QFile output(file);
            QVERIFY(output.open(QIODevice::WriteOnly));
            const QImage picture = kind == u"progressiveGrey"_s
                                       ? photoLike(original).convertToFormat(QImage::Format_Grayscale8)
                                       : photoLike(original);
            QVERIFY(saveProgressive(picture, &output, kind == u"progressive100"_s ? 100 : 95));
        } else
            QVERIFY(photoLike(original).save(file, "JPEG", 95));
        const QSize target = ImageUploader::compressedSize(original);

        QString error;
        const QImage decoded = ImageUploader::decodeScaled(file, original, target, &error);
        QVERIFY2(!decoded.isNull(), qPrintable(error));
        QCOMPARE(decoded.size(), target);
        // The format shows which way the picture was decoded: RGB888 or Grayscale8 for row by row,
        // RGB32 for Qt's reader. A silent fall back to Qt would pass the PSNR check but fail here.
        QCOMPARE(decoded.format(), format);

        QImageReader reader(file);
        // Asking the reader for the reduced size makes it the starting point of the smooth scaling
        // below. Scaling from the full picture would give slightly different pixels.
        reader.setScaledSize(reduced);
        const QImage whole = reader.read().scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double measured = psnr(decoded, whole);
        QVERIFY2(measured >= minimumPsnr, qPrintable(u"PSNR %1 dB"_s.arg(measured)));
    }

    // A progressive picture's coefficients are held packed by the reader, a band at a time and beside
    // the decoding: the rows must be exactly those of libjpeg holding them itself, for rows packed
    // in 8 bits, rows kept whole (quality 100, noise) and scans missing from a file cut short.
    void progressiveRowsAreLibjpegsOwn_data() {
        // The sizes and qualities are chosen for how the coefficient rows are stored, so changing
        // one may leave a storage case untested even though the test still passes.
        QTest::addColumn<QString>("content");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<bool>("cutShort");
        QTest::newRow("photo at half") << u"photo"_s << QSize(1600, 1200) << 95 << 2 << false;
        QTest::newRow("photo at an eighth") << u"photo"_s << QSize(1600, 1200) << 95 << 8 << false;
        QTest::newRow("quality 100: some rows whole") << u"photo"_s << QSize(1600, 1200) << 100 << 2 << false;
        QTest::newRow("noise: rows whole and packed") << u"noise"_s << QSize(1200, 900) << 90 << 2 << false;
        QTest::newRow("grey, odd size, whole") << u"grey"_s << QSize(1001, 701) << 95 << 1 << false;
        QTest::newRow("cut short: later scans missing") << u"photo"_s << QSize(1600, 1200) << 95 << 2 << true;
    }
    void progressiveRowsAreLibjpegsOwn() {
        QFETCH(QString, content);
        QFETCH(QSize, size);
        QFETCH(int, quality);
        QFETCH(int, denominator);
        QFETCH(bool, cutShort);
        const QImage picture = content == u"noise"_s ? noise(size)
                               : content == u"grey"_s
                                   ? photoLike(size).convertToFormat(QImage::Format_Grayscale8)
                                   : photoLike(size);
        QByteArray jpeg;
        QBuffer output(&jpeg);
        QVERIFY(output.open(QIODevice::WriteOnly));
        QVERIFY(saveProgressive(picture, &output, quality));
        // A progressive file spreads the picture over several scans, so losing the last third
        // removes later scans and not simply the bottom rows. The cut is made before the reference
        // is decoded, so both decoders get the same bytes.
        if (cutShort)
            jpeg.truncate(jpeg.size() * 2 / 3);
        const QByteArray expected = libjpegRows(jpeg, denominator);

        QBuffer input(&jpeg);
        QVERIFY(input.open(QIODevice::ReadOnly));
        JpegScanlineReader reader(&input);
        // The header must be read before start() takes the denominator, and the output size is
        // asked for only after that, since it depends on the scaling.
        QVERIFY(reader.readHeader());
        QVERIFY(reader.start(denominator));
        const QSize reduced = reader.outputSize();
        // libjpeg rounds reduced sizes up: 3001 at half would be (3001 + 1) / 2 = 1501.
        QCOMPARE(reduced, QSize((size.width() + denominator - 1) / denominator,
                                (size.height() + denominator - 1) / denominator));
        const qsizetype rowBytes = qsizetype(reduced.width()) * (content == u"grey"_s ? 1 : 3);
        // Checked before the loop, because sliced() below requires each row to lie inside the
        // expected bytes.
        QCOMPARE(expected.size(), rowBytes * reduced.height());
        QByteArray row(rowBytes, '\0');
        // Rows come strictly from top to bottom, each overwriting the last in one buffer. The
        // comparison is exact, with no tolerance, and stops at the first row that differs.
        for (int y = 0; y < reduced.height(); ++y) {
            QVERIFY(reader.readRow(reinterpret_cast<uchar *>(row.data())));
            QVERIFY2(row == QByteArrayView(expected).sliced(rowBytes * y, rowBytes),
                     qPrintable(u"row %1 differs"_s.arg(y)));
        }
        // Finishing must succeed for the file cut short as well, as missing data counts as a
        // warning and not as an error.
        QVERIFY(reader.finish());
    }

    // What libjpeg calls an error fails the copy without taking the process with it; data that
    // merely stops early gives a copy, grey where the data is missing, as Qt's reader does.
    // A small picture is its own copy, but only once it decodes: a damaged one is never uploaded.
    void brokenJpegs_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("progressive");
        QTest::newRow("cut inside the header") << u"header"_s << false << QSize(3000, 2000) << false;
        QTest::newRow("stray marker in the data") << u"marker"_s << false << QSize(3000, 2000) << false;
        QTest::newRow("cut inside the data") << u"cut"_s << true << QSize(3000, 2000) << false;
        QTest::newRow("small, stray marker in the data") << u"marker"_s << false << QSize(800, 600) << false;
        QTest::newRow("small, cut inside the data") << u"cut"_s << true << QSize(800, 600) << false;
        // Cut short, a progressive picture lacks its last scans: what arrived is shown.
        QTest::newRow("progressive, stray marker in the data")
            << u"marker"_s << false << QSize(3000, 2000) << true;
        QTest::newRow("progressive, cut inside the data") << u"cut"_s << true << QSize(3000, 2000) << true;
    }
    void brokenJpegs() {
        QFETCH(QString, damage);
        QFETCH(bool, copied);
        QFETCH(QSize, size);
        QFETCH(bool, progressive);
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(progressive ? saveProgressive(photoLike(size), &buffer, 95)
                            : photoLike(size).save(&buffer, "JPEG", 95));
        // In compressed JPEG data a byte ff that belongs to the picture is followed by 00, so ff
        // 06 in the middle reads as a marker out of place. Two bytes replace two, which keeps the
        // length and leaves this the only damage. The other two cases simply end the file early.
        if (damage == u"header"_s)
            bytes.truncate(300);
        else if (damage == u"marker"_s)
            bytes.replace(bytes.size() / 2, 2, "\xff\x06");
        else
            bytes.truncate(bytes.size() / 2);
        const QString file = QDir(folder).filePath(u"damaged.jpg"_s);
        QFile output(file);
        QVERIFY(output.open(QIODevice::WriteOnly));
        output.write(bytes);
        // Closed explicitly, as the file object lives on to the end of the test and buffered bytes
        // might not yet be on disk for the readers below.
        output.close();

        // Makes sure the damage lies behind the header, so that a refusal comes from the picture
        // data and not from an unreadable size. The row cut in the header is exempt.
        QVERIFY(QImageReader(file).size() == size || damage == u"header"_s); // the header still reads

        const std::optional<QString> copy = QCoro::waitFor(ImageUploader::compressImage(file));
        QCOMPARE(bool(copy), copied);
        // This holds for the small pictures too: 800 × 600 has 800 × 600 as its compressed size,
        // whether or not a new file was written.
        if (copy)
            QCOMPARE(QImageReader(*copy).size(), ImageUploader::compressedSize(size));
    }

    // The copy has no orientation tag of its own, so it is turned as the original's tag says:
    // stored 3000 × 2000 with "turn a quarter clockwise" is seen as 2000 × 3000, its left half on top.
    void orientationTagIsAppliedToTheCopy_data() {
        // The points lie 100 pixels from the short edges and in the middle of the other direction,
        // well away from the border between the colours at 1620 / 2 = 810, where scaling and JPEG
        // loss blend them. Quarter turns swap width and height, so their points move along y
        // instead of x.
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("red");
        QTest::addColumn<QPoint>("blue");
        QTest::newRow("upright") << 1 << QSize(1620, 1080) << QPoint(100, 540) << QPoint(1520, 540);
        QTest::newRow("mirrored") << 2 << QSize(1620, 1080) << QPoint(1520, 540) << QPoint(100, 540);
        QTest::newRow("half turn") << 3 << QSize(1620, 1080) << QPoint(1520, 540) << QPoint(100, 540);
        QTest::newRow("quarter turn clockwise")
            << 6 << QSize(1080, 1620) << QPoint(540, 100) << QPoint(540, 1520);
        QTest::newRow("quarter turn back") << 8 << QSize(1080, 1620) << QPoint(540, 1520) << QPoint(540, 100);
    }
    void orientationTagIsAppliedToTheCopy() {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QPoint, red);
        QFETCH(QPoint, blue);
        QImage picture(3000, 2000, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // Paints the left 1500 of 3000 pixels red in each row and leaves the rest blue, so that a
        // turn or a mirroring shows in where the red ends up.
        for (int y = 0; y < 2000; ++y)
            std::fill_n(reinterpret_cast<QRgb *>(picture.scanLine(y)), 1500, qRgb(255, 0, 0));
        // Encoded in memory first, because the orientation block has to be put into the finished
        // bytes before they reach the disk.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture.save(&buffer, "JPEG", 95));
        const QString folder = m_dir.filePath(u"rotated%1"_s.arg(orientation));
        QVERIFY(QDir().mkpath(folder));
        const QString file = QDir(folder).filePath(u"rotated.jpg"_s);
        QFile output(file);
        QVERIFY(output.open(QIODevice::WriteOnly));
        output.write(withOrientation(bytes, orientation));
        output.close();

        const std::optional<QString> copy = QCoro::waitFor(ImageUploader::compressImage(file));
        QVERIFY(copy);
        const QImage result(*copy);
        // The size is checked before the pixels, as the points are only inside a picture of that
        // size.
        QCOMPARE(result.size(), size);
        // Compared with thresholds and not exact values, since the colours pass through JPEG twice
        // and are scaled in between.
        QVERIFY2(qRed(result.pixel(red)) > 200 && qBlue(result.pixel(red)) < 50, "red where the tag puts it");
        QVERIFY2(qBlue(result.pixel(blue)) > 200 && qRed(result.pixel(blue)) < 50,
                 "blue where the tag puts it");
    }

    void smallPictureIsItsOwnCopy() {
        const QString file = m_dir.filePath(u"square.jpg"_s);
        QVERIFY(photoLike({1080, 1080}).save(file, "JPEG"));
        QCOMPARE(QCoro::waitFor(ImageUploader::compressImage(file)), std::optional<QString>(file));
        // No folder for copies may appear when nothing is copied. This looks directly in the
        // shared folder, so other tests must keep making their copies in subfolders, or the check
        // would fail for their sake.
        QVERIFY(!QDir(m_dir.filePath(u"压缩"_s)).exists());
    }

    void undecodableGivesNothing() {
        const QString file = m_dir.filePath(u"broken.jpg"_s);
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture at all");
        broken.close();
        // The extension promises a JPEG but the content decides. The result is an empty optional,
        // not an optional holding an empty path.
        QCOMPARE(QCoro::waitFor(ImageUploader::compressImage(file)), std::optional<QString>());
    }

    // 85, 75 … 5 while over the limit; the last quality is kept even when still too big.
    void qualityLoop_data() {
        // The limits sit at the two ends: 100 million bytes is far more than a 300 × 300 picture
        // needs, and 1 byte is less than any JPEG. The second one runs through all nine steps from
        // 85 down to 5.
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("quality");
        QTest::newRow("fits at once") << qint64(100'000'000) << 85;
        QTest::newRow("never fits: written at 5") << qint64(1) << 5;
    }
    void qualityLoop() {
        QFETCH(qint64, limit);
        QFETCH(int, quality);
        const QImage image = noise({300, 300});
        const ImageUploader::Encoded encoded = ImageUploader::encodeCompressed(image, false, limit);
        QCOMPARE(encoded.quality, quality);
        // A result that misses the limit must still carry the encoded bytes.
        QVERIFY(!encoded.bytes.isEmpty());
    }
    void qualityLoopStopsAtFirstFit() {
        const QImage image = noise({300, 300});
        const qint64 at85 = ImageUploader::encodeCompressed(image, false, 100'000'000).bytes.size();
        // One byte less than the size at 85 is the tightest limit that quality fails, so the loop
        // must take exactly one more step. This relies on the same picture and quality giving the
        // same size each time.
        const ImageUploader::Encoded encoded = ImageUploader::encodeCompressed(image, false, at85 - 1);
        QCOMPARE(encoded.quality, 75);
        QVERIFY(encoded.bytes.size() < at85);
    }

    void objectKeyByUserDayAndContent() {
        // The key is the prefix, the day as yyyyMMdd, a slash, the digest and the file's last
        // suffix. Folder and base name are dropped, so .tar.png leaves .png, and a name without a
        // suffix adds no dot. The suffix keeps its case here, unlike in the name of a compressed
        // copy.
        const QByteArray digest = QCryptographicHash::hash("content", QCryptographicHash::Md5).toHex();
        QCOMPARE(OSSUploadService::objectKey(u"resource/uploads/10001/"_s, digest,
                                             u"/some/folder/IMG_0001.JPG"_s, QDate(2025, 3, 5)),
                 u"resource/uploads/10001/20250305/"_s + QString::fromLatin1(digest) + u".JPG"_s);
        QCOMPARE(OSSUploadService::objectKey(u"p/"_s, digest, u"样片.tar.png"_s, QDate(2025, 12, 31)),
                 u"p/20251231/"_s + QString::fromLatin1(digest) + u".png"_s);
        QCOMPARE(OSSUploadService::objectKey(u"p/"_s, digest, u"noextension"_s, QDate(2025, 12, 31)),
                 u"p/20251231/"_s + QString::fromLatin1(digest));
    }

    void keyPrefixComesFromTheCredentials_data() {
        // A named prefix wins over the user's id and gets a closing slash if it lacks one, because
        // the day is appended directly to it. Only the unnamed row falls back to a folder built
        // from the id 777.
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("named") << u"resource/uploads/20001/"_s << u"resource/uploads/20001/"_s;
        QTest::newRow("named without the slash")
            << u"resource/uploads/20001"_s << u"resource/uploads/20001/"_s;
        QTest::newRow("not named: the user's own folder") << QString() << u"resource/uploads/777/"_s;
    }

    void keyPrefixComesFromTheCredentials() {
        QFETCH(QString, named);
        QFETCH(QString, prefix);
        OssAuthData auth;
        auth.keyPrefix = named;
        QCOMPARE(OSSUploadService::keyPrefixFor(auth, 777), prefix);
    }

    void credentialRenewal_data() {
        // The boundary belongs to renewal: 55 × 60,000 = 3,300,000 ms is due, while one second
        // less is not.
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<bool>("renew");
        QTest::newRow("54 minutes") << qint64(54 * 60'000) << false;
        QTest::newRow("54:59") << qint64(55 * 60'000 - 1000) << false;
        QTest::newRow("55 minutes") << qint64(55 * 60'000) << true;
        QTest::newRow("2 hours") << qint64(120 * 60'000) << true;
    }
    void credentialRenewal() {
        QFETCH(qint64, elapsedMs);
        QFETCH(bool, renew);
        const qint64 start = m_clock.nowMs();
        QCOMPARE(OSSUploadService::needsRenewal(start, start + elapsedMs), renew);
        // With no earlier fetch time there is nothing to reuse, so renewal is due whatever the
        // clock says.
        QVERIFY(OSSUploadService::needsRenewal(std::nullopt, start));
    }
};

// The test class is defined in this .cpp, so its generated moc code has to be included after the
// class for Q_OBJECT to link.
TW_TEST_GUILESS_MAIN(ImageUploaderTest)
#include "tst_imageUploader.moc"
