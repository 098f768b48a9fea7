/*
 * Checks how SellerWatermark turns a picture into a watermark: scaled to 200 pixels high by
 * nearest neighbour, with its alpha cut to nine tenths. prepare() is tested on images in memory
 * and prepareBytes() on encoded files, which must first be recognised by their content and turned
 * upright. The pictures are drawn by the tests themselves, so the expected sizes and colours can
 * be worked out by hand.
 */
#include "services/getInfo/sellerWatermark.h"

#include "testEnvironment.h"

#include <QBuffer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A new QImage holds uninitialised pixels until it is filled. The format stores colour apart from
// alpha, so a faint colour keeps its exact channels.
QImage filled(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// A JPEG carrying an EXIF orientation tag (Qt's writer cannot add one, so the APP1 segment is
// spliced in right after the start-of-image marker).
QByteArray jpegWithOrientation(const QImage &image, quint16 orientation) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    // The lengths are given explicitly because these literals contain zero bytes, at which the
    // constructor without a length would stop. The orientation goes in high byte first: 6 becomes
    // 00 06.
    const QByteArray tiff = QByteArray("MM\x00\x2a\x00\x00\x00\x08", 8) + QByteArray("\x00\x01", 2) +
                            QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8) +
                            QByteArray(1, char(orientation >> 8)) + QByteArray(1, char(orientation & 0xff)) +
                            QByteArray("\x00\x00", 2) + QByteArray("\x00\x00\x00\x00", 4);
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    // A JPEG segment's length counts its own two bytes but not the marker. Here that is 6 + 26
    // bytes of payload plus 2, so 34.
    const int length = int(payload.size()) + 2;
    const QByteArray segment = QByteArray("\xff\xe1", 2) + QByteArray(1, char(length >> 8)) +
                               QByteArray(1, char(length & 0xff)) + payload;
    // The start-of-image marker is the first two bytes; the rest of the file follows the new
    // segment unchanged.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

class WatermarkTest : public QObject {
    Q_OBJECT

private slots:
    void scalesTo200HighWithWidthInProportion_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("1000x500") << QSize(1000, 500) << QSize(400, 200);
        QTest::newRow("already 200 high") << QSize(321, 200) << QSize(321, 200);
        // Small pictures are scaled up as well: 30 × 200 / 20 gives a width of 300.
        QTest::newRow("enlarged") << QSize(30, 20) << QSize(300, 200);
        // 100 × 200 / 300 is 66.67, which rounds to 67.
        QTest::newRow("width rounded up") << QSize(100, 300) << QSize(67, 200);
        QTest::newRow("width rounded down") << QSize(401, 600) << QSize(134, 200);
        // 1 × 200 / 1000 is 0.2 and would round to a width of 0, an empty image, so one column is
        // the minimum.
        QTest::newRow("very tall keeps one column") << QSize(1, 1000) << QSize(1, 200);
    }
    void scalesTo200HighWithWidthInProportion() {
        QFETCH(QSize, source);
        QFETCH(QSize, expected);
        const QImage result = SellerWatermark::prepare(filled(source.width(), source.height(), Qt::white));
        QCOMPARE(result.size(), expected);
    }

    void alphaBecomesNinetyPercentTruncated_data() {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("expected");
        // 255 × 0.9 is 229.5 and the fraction is dropped, giving 229. Likewise 11 gives 9.9 and
        // then 9, where rounding would give 10.
        QTest::newRow("opaque") << 255 << 229;
        QTest::newRow("transparent") << 0 << 0;
        QTest::newRow("128") << 128 << 115;
        QTest::newRow("1") << 1 << 0;
        QTest::newRow("11") << 11 << 9;
        QTest::newRow("200") << 200 << 180;
    }
    void alphaBecomesNinetyPercentTruncated() {
        QFETCH(int, alpha);
        QFETCH(int, expected);
        const QImage result = SellerWatermark::prepare(filled(1000, 500, QColor(10, 120, 250, alpha)));
        QCOMPARE(result.size(), QSize(400, 200));
        for (const QPoint point : {QPoint(0, 0), QPoint(399, 199), QPoint(200, 100)}) {
            const QRgb pixel = result.pixel(point);
            QCOMPARE(qAlpha(pixel), expected);
            // The test is on the source alpha. Source alpha 1 ends at 0 yet must still keep its
            // colour, which an image with premultiplied alpha would lose. For a source that was
            // fully transparent the colour is left open.
            if (alpha > 0) {
                // Colour channels are kept, not multiplied by the lower alpha.
                QCOMPARE(qRed(pixel), 10);
                QCOMPARE(qGreen(pixel), 120);
                QCOMPARE(qBlue(pixel), 250);
            }
        }
    }

    void picksSourcePixelsByNearestNeighbour() {
        // Three one-pixel columns stretched to 600 × 200: every target pixel is one of the three
        // source colours, each covering exactly a third, with no blended colour in between.
        QImage stripes(3, 1, QImage::Format_ARGB32);
        stripes.setPixel(0, 0, qRgb(255, 0, 0));
        stripes.setPixel(1, 0, qRgb(0, 255, 0));
        stripes.setPixel(2, 0, qRgb(0, 0, 255));
        const QImage result = SellerWatermark::prepare(stripes);
        QCOMPARE(result.size(), QSize(600, 200));
        for (int x = 0; x < 600; ++x) {
            // Integer division maps target columns 0–199 to source column 0, 200–399 to 1 and
            // 400–599 to 2.
            const QRgb expected = stripes.pixel(x / 200, 0);
            const QRgb pixel = result.pixel(x, 150);
            // The result's alpha has been lowered, so the pixel is rebuilt as opaque from its
            // three channels before it is compared with the opaque source.
            QCOMPARE(qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)), expected);
        }
        // Shrinking 2:1 keeps one of every two source rows intact instead of averaging them.
        QImage rows(1, 400, QImage::Format_ARGB32);
        // White and black rows alternate, so averaging two neighbours would give a grey that the
        // check below rejects.
        for (int y = 0; y < 400; ++y)
            rows.setPixel(0, y, y % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        const QImage shrunk = SellerWatermark::prepare(rows);
        for (int y = 0; y < 200; ++y) {
            // The rows are pure black or white, so one channel is enough to tell a blended pixel.
            const int red = qRed(shrunk.pixel(0, y));
            QVERIFY2(red == 0 || red == 255, qPrintable(QString::number(red)));
        }
    }

    void decodesFilesOfEitherFormat_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QByteArray("PNG");
        QTest::newRow("jpeg") << QByteArray("JPEG");
        QTest::newRow("bmp") << QByteArray("BMP");
    }
    void decodesFilesOfEitherFormat() {
        QFETCH(QByteArray, format);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(filled(500, 250, Qt::black).save(&buffer, format.constData()));
        // Nothing names the format; the content decides.
        const auto result = SellerWatermark::prepareBytes(bytes);
        QVERIFY(result);
        QCOMPARE(result->size(), QSize(400, 200));
        // Only size and alpha are compared, since JPEG does not keep colours exactly. An opaque
        // source gives 229 in each format.
        QCOMPARE(qAlpha(result->pixel(10, 10)), 229);
    }

    void appliesTheOrientationTagFirst() {
        // Left half red, right half blue, 100 × 50; tag 6 means "turn 90° clockwise to view".
        QImage image(100, 50, QImage::Format_RGB32);
        image.fill(Qt::blue);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        const auto upright = SellerWatermark::prepareBytes(jpegWithOrientation(image, 6));
        QVERIFY(upright);
        // Turned first, 100 × 50 becomes 50 × 100 and then scales to 100 × 200. Scaling without
        // the turn would give 400 × 200.
        QCOMPARE(upright->size(), QSize(100, 200));
        // A clockwise turn brings the left edge to the top, so red is above the middle (y = 100)
        // and blue below. The wide limits allow for JPEG loss.
        QVERIFY(qRed(upright->pixel(50, 20)) > 200 && qBlue(upright->pixel(50, 20)) < 60);
        QVERIFY(qBlue(upright->pixel(50, 180)) > 200 && qRed(upright->pixel(50, 180)) < 60);

        // Same picture with tag 1, which asks for no turn: the different size above therefore
        // comes from the tag.
        const auto untagged = SellerWatermark::prepareBytes(jpegWithOrientation(image, 1));
        QVERIFY(untagged);
        QCOMPARE(untagged->size(), QSize(400, 200));
    }

    void rejectsWhatIsNoPicture_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("html error page") << QByteArray("<html><body>404</body></html>");
        QTest::newRow("empty") << QByteArray();
        // The length 10 is explicit because of the zero bytes. The data has the PNG signature but
        // breaks off right after it, so recognising the format is not enough to succeed.
        QTest::newRow("truncated png") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10);
    }
    void rejectsWhatIsNoPicture() {
        QFETCH(QByteArray, bytes);
        QString error;
        QVERIFY(!SellerWatermark::prepareBytes(bytes, &error));
        QVERIFY(!error.isEmpty());
    }
};

TW_TEST_GUILESS_MAIN(WatermarkTest)
#include "tst_watermark.moc"
