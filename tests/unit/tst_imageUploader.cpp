/*
 * Checks how a picture is sized, re-encoded and named for upload, and when upload credentials are
 * due for renewal. The tests use generated pictures and go from the size rule alone to whole files
 * on disk and the encoder's quality steps. A hand-set clock is installed before the first test and
 * taken out after the last, so the time stamp in a copy's file name can be predicted. The file
 * tests share one temporary folder and keep apart by using their own file names or subfolders.
 */
#include "services/oss/ossUploadService.h"
#include "services/upload/imageUploader.h"
#include "utils/clock.h"

#include "testEnvironment.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Smooth gradients with some texture: compresses like a photograph, not like noise or a flat fill.
QImage photoLike(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // RGB32 holds one 32-bit QRgb per pixel, which makes the cast valid, and scanLine accounts
        // for the row stride. Channels wrap at one byte: near the right edge of a 4000-pixel row
        // red can reach 254 + 6 = 260, stored as 4.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 255 / size.width() + (x * y) % 7) & 0xff, (y * 255 / size.height()) & 0xff,
                           ((x + y) / 4) & 0xff);
    }
    return image;
}

QImage noise(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed repeats the same pixels on every call, so byte counts from separate encodings
    // can be compared.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

} // namespace

class ImageUploaderTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock{QDateTime(QDate(2025, 3, 5), QTime(10, 0)).toMSecsSinceEpoch()};

private slots:
    void initTestCase() { Clock::install(&m_clock); }
    // Uninstalled while m_clock still exists, so the installed pointer does not outlive it.
    void cleanupTestCase() { Clock::install(nullptr); }

    // The rows fit one rule: if a side is above 1080, the shorter side becomes 1080, otherwise
    // nothing changes. 6000×4000 gives 6000 × 1080 / 4000 = 1620 for the width. 900×2000 grows
    // because its long side is over the mark, and 1081×3001 gives 2998.2, hence 2998.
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
        // 3001 × 1080 / 2001 is 1619.7, so dropping the fraction instead of rounding would give
        // 1619 and fail here.
        QTest::newRow("odd jpeg 3001x2001")
            << QSize(3001, 2001) << u"odd.jpg"_s << QSize(1620, 1080) << QByteArray("jpeg");
    }
    void compressImageWritesCopyBesideTheOriginal() {
        QFETCH(QSize, original);
        QFETCH(QString, name);
        QFETCH(QSize, expected);
        QFETCH(QByteArray, format);
        // The row's tag names the folder, so one row can't pick up another row's copy.
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString file = QDir(folder).filePath(name);
        QVERIFY(photoLike(original).save(file, format == "png" ? "PNG" : "JPEG", 95));

        const std::optional<QString> copy = QCoro::waitFor(ImageUploader::compressImage(file));
        QVERIFY(copy);
        const QFileInfo info(*copy);
        QCOMPARE(info.absolutePath(), QDir(folder).filePath(u"压缩"_s));
        // Only the suffix changes case: IMG_0001.JPG keeps its base name, gains the clock's
        // milliseconds and the marker, and ends in .jpg.
        const QString extension = u'.' + QFileInfo(name).suffix().toLower();
        QCOMPARE(info.fileName(), QFileInfo(name).completeBaseName() + u'_' +
                                      QString::number(m_clock.nowMs()) + u"_compressed"_s + extension);
        QImageReader reader(*copy);
        QCOMPARE(reader.format(), format);
        QCOMPARE(reader.size(), expected);
        // PNG is lossless, so a lower quality can't be traded for size; the byte limit is checked
        // for JPEG alone.
        if (format == "jpeg")
            QVERIFY(info.size() <= ImageUploader::sizeLimitBytes);
    }

    void smallPictureIsItsOwnCopy() {
        const QString file = m_dir.filePath(u"square.jpg"_s);
        QVERIFY(photoLike({1080, 1080}).save(file, "JPEG"));
        QCOMPARE(QCoro::waitFor(ImageUploader::compressImage(file)), std::optional<QString>(file));
        // The picture lies in the root of the temporary folder, while the larger ones were
        // compressed in subfolders, so a copy folder here could only come from this call.
        QVERIFY(!QDir(m_dir.filePath(u"压缩"_s)).exists());
    }

    // The suffix promises a JPEG but the bytes aren't one. The result must be an empty optional,
    // not the original path that a small picture gets.
    void undecodableGivesNothing() {
        const QString file = m_dir.filePath(u"broken.jpg"_s);
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture at all");
        broken.close();
        QCOMPARE(QCoro::waitFor(ImageUploader::compressImage(file)), std::optional<QString>());
    }

    // 85, 75 … 5 while over the limit; the last quality is kept even when still too big.
    void qualityLoop_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("quality");
        // Raw, 300×300 pixels at four bytes are 360,000 bytes, so the first limit is met at 85. No
        // JPEG fits in one byte, so the second row walks through all nine qualities down to 5.
        QTest::newRow("fits at once") << qint64(100'000'000) << 85;
        QTest::newRow("never fits: written at 5") << qint64(1) << 5;
    }
    void qualityLoop() {
        QFETCH(qint64, limit);
        QFETCH(int, quality);
        const QImage image = noise({300, 300});
        const ImageUploader::Encoded encoded = ImageUploader::encodeCompressed(image, false, limit);
        QCOMPARE(encoded.quality, quality);
        QVERIFY(!encoded.bytes.isEmpty());
    }
    void qualityLoopStopsAtFirstFit() {
        const QImage image = noise({300, 300});
        const qint64 at85 = ImageUploader::encodeCompressed(image, false, 100'000'000).bytes.size();
        // One byte less than the size at 85 rules that quality out, and 75 is the next step.
        // Ending at 75 and not at 5 shows that the loop stops as soon as the bytes fit.
        const ImageUploader::Encoded encoded = ImageUploader::encodeCompressed(image, false, at85 - 1);
        QCOMPARE(encoded.quality, 75);
        QVERIFY(encoded.bytes.size() < at85);
    }

    void objectKeyByDayAndBaseName() {
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash("IMG_0001", QCryptographicHash::Md5).toHex());
        // The folder plays no part in the key: the digest covers the base name alone. The suffix
        // keeps its case, unlike that of a compressed copy.
        QCOMPARE(OSSUploadService::objectKey(u"/some/folder/IMG_0001.JPG"_s, QDate(2025, 3, 5)),
                 u"resource/uploads/20250305/"_s + digest + u".JPG"_s);
        // Only the last suffix is split off, so ".tar" is hashed with the name, as UTF-8.
        QCOMPARE(OSSUploadService::objectKey(u"样片.tar.png"_s, QDate(2025, 12, 31)),
                 u"resource/uploads/20251231/"_s +
                     QString::fromLatin1(
                         QCryptographicHash::hash(u"样片.tar"_s.toUtf8(), QCryptographicHash::Md5).toHex()) +
                     u".png"_s);
    }

    void credentialRenewal_data() {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<bool>("renew");
        QTest::newRow("54 minutes") << qint64(54 * 60'000) << false;
        QTest::newRow("54:59") << qint64(55 * 60'000 - 1000) << false;
        // The limit is inclusive: 3,300,000 ms asks for renewal, 3,299,000 ms doesn't yet.
        QTest::newRow("55 minutes") << qint64(55 * 60'000) << true;
        QTest::newRow("2 hours") << qint64(120 * 60'000) << true;
    }
    void credentialRenewal() {
        QFETCH(qint64, elapsedMs);
        QFETCH(bool, renew);
        const qint64 start = m_clock.nowMs();
        QCOMPARE(OSSUploadService::needsRenewal(start, start + elapsedMs), renew);
        // Without an earlier start time there is nothing to measure from, so renewal is needed at
        // once.
        QVERIFY(OSSUploadService::needsRenewal(std::nullopt, start));
    }
};

TW_TEST_GUILESS_MAIN(ImageUploaderTest)
#include "tst_imageUploader.moc"
