/*
 * Checks the watermark from its arithmetic up to the finished file. Size and position are tested
 * as plain numbers, then drawWatermark is checked by reading pixels at the edges those numbers
 * predict, and last addImageWatermark takes encoded bytes through decoding, drawing and PNG
 * output. The pictures are plain colours made in memory, so a pixel shows at once whether the mark
 * reached it.
 */
#include "services/download/addImageWatermark.h"
#include "utils/console.h"

#include "testEnvironment.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QImage filled(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Gives the bytes a download would deliver. The buffer writes straight into the array, so it must
// be opened for writing before save.
QByteArray encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

} // namespace

class AddImageWatermarkTest : public QObject {
    Q_OBJECT

private slots:
    void placesMarkCentredAboveBottom_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("watermark");
        QTest::addColumn<QSize>("markSize");
        QTest::addColumn<QPoint>("position");
        // x = (4000 - 200) / 2 = 1900 and y = 3000 - 100 - 10 = 2890, which leaves ten pixels
        // under the mark.
        QTest::newRow("4000x3000, 400x200 mark")
            << QSize(4000, 3000) << QSize(400, 200) << QSize(200, 100) << QPoint(1900, 2890);
        QTest::newRow("narrower than the mark")
            << QSize(150, 400) << QSize(400, 200) << QSize(200, 100) << QPoint(-25, 290);
        // (151 - 200) / 2 is -24.5 and must become -24; rounding down would give -25, the same as
        // for the 150-pixel picture.
        QTest::newRow("odd difference truncates toward zero")
            << QSize(151, 400) << QSize(400, 200) << QSize(200, 100) << QPoint(-24, 290);
        // y = 60 - 100 - 10 = -50: the position may be negative, and the upper part of the mark is
        // then cut off.
        QTest::newRow("lower than the mark")
            << QSize(800, 60) << QSize(300, 200) << QSize(150, 100) << QPoint(325, -50);
        // The width 166.5 is rounded up to 167, while the position (1000 - 167) / 2 = 416.5 is cut
        // to 416.
        QTest::newRow("width rounded")
            << QSize(1000, 1000) << QSize(333, 200) << QSize(167, 100) << QPoint(416, 890);
    }
    void placesMarkCentredAboveBottom() {
        QFETCH(QSize, picture);
        QFETCH(QSize, watermark);
        QFETCH(QSize, markSize);
        QFETCH(QPoint, position);
        QCOMPARE(AddImageWaterMark::scaledMarkSize(watermark), markSize);
        // Takes the expected size from the row and not the computed one, so an error in scaling
        // does not also show up as one in placing.
        QCOMPARE(AddImageWaterMark::markPosition(picture, markSize), position);
    }

    // The pixels, not only the arithmetic: the mark covers exactly its rectangle on a large picture.
    void drawsMarkInItsRectangleOnly() {
        const QImage drawn =
            AddImageWaterMark::drawWatermark(filled({4000, 3000}, Qt::black), filled({400, 200}, Qt::white));
        QCOMPARE(drawn.size(), QSize(4000, 3000));
        // The mark spans x 1900 to 2099 and y 2890 to 2989. Two opposite corners must be white,
        // and one pixel just beyond each of the four sides must still be black.
        QCOMPARE(drawn.pixel(1900, 2890), qRgb(255, 255, 255));
        QCOMPARE(drawn.pixel(2099, 2989), qRgb(255, 255, 255));
        QCOMPARE(drawn.pixel(1899, 2890), qRgb(0, 0, 0));
        QCOMPARE(drawn.pixel(2100, 2989), qRgb(0, 0, 0));
        QCOMPARE(drawn.pixel(1900, 2889), qRgb(0, 0, 0));
        QCOMPARE(drawn.pixel(1900, 2990), qRgb(0, 0, 0));
    }

    // A 150-pixel-wide picture: the 200-pixel mark hangs over both edges and is cut there.
    void clipsMarkOnNarrowPicture() {
        QImage mark(400, 200, QImage::Format_ARGB32);
        mark.fill(Qt::white);
        // Left and right quarters of the mark in colours that must not appear once clipped.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 40; ++x) {
                // Scaled to half, the 40 columns become 20. With the mark starting at x = -25 they
                // fall on -25 to -6 and 155 to 174, outside the picture's 0 to 149, so a squeezed
                // or shifted mark would show colour.
                mark.setPixel(x, y, qRgb(255, 0, 0));
                mark.setPixel(399 - x, y, qRgb(0, 0, 255));
            }
        const QImage drawn = AddImageWaterMark::drawWatermark(filled({150, 400}, Qt::black), mark);
        QCOMPARE(drawn.size(), QSize(150, 400));
        for (int x = 0; x < 150; ++x) {
            const QRgb pixel = drawn.pixel(x, 340);
            QCOMPARE(pixel, qRgb(255, 255, 255));
        }
        QCOMPARE(drawn.pixel(75, 289), qRgb(0, 0, 0));
    }

    void blendsWithAlpha() {
        const QImage drawn = AddImageWaterMark::drawWatermark(filled({400, 300}, Qt::black),
                                                              filled({200, 100}, QColor(255, 255, 255, 128)));
        // Half-transparent white over black comes to about 128. The range allows for rounding in
        // scaling and blending.
        const QRgb pixel = drawn.pixel(200, 250);
        QVERIFY(qRed(pixel) > 110 && qRed(pixel) < 145);
    }

    void encodesPngWhateverTheSource() {
        QStringList lines;
        Console::setSink([&](const QString &line) { lines << line; });
        const QByteArray jpeg = encoded(filled({640, 480}, Qt::darkGreen), "JPEG");
        const std::optional<QByteArray> png =
            QCoro::waitFor(AddImageWaterMark::addImageWatermark(jpeg, filled({40, 20}, Qt::white)));
        // The sink refers to the local list, so it is removed before the checks, any of which may
        // return early.
        Console::setSink(nullptr);
        QVERIFY(png);
        QVERIFY(png->startsWith("\x89PNG"));
        QImage decoded;
        QVERIFY(decoded.loadFromData(*png));
        QCOMPARE(decoded.size(), QSize(640, 480));
        // The small mark is enlarged to 200x100 and covers x 220 to 419 and y 370 to 469; this
        // pixel is its middle.
        QCOMPARE(decoded.pixel(320, 420), qRgb(255, 255, 255));
        QCOMPARE(lines, QStringList{u"添加水印成功"_s});
    }

    void refusesWhatIsNoPicture() {
        QStringList lines;
        Console::setSink([&](const QString &line) { lines << line; });
        // An error page delivered in place of a picture must give no result and no success line.
        const std::optional<QByteArray> result = QCoro::waitFor(
            AddImageWaterMark::addImageWatermark("<html>404</html>", filled({40, 20}, Qt::white)));
        Console::setSink(nullptr);
        QVERIFY(!result);
        QVERIFY(lines.isEmpty());
    }
};

TW_TEST_GUILESS_MAIN(AddImageWatermarkTest)
#include "tst_addImageWatermark.moc"
