#include "controls/assets.h"
#include "controls/icons/icons.h"

#include "testEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(Icon)

namespace {

const QColor accent = QColor::fromRgb(0x7E, 0x91, 0xFA);

struct Coverage {
    int drawn = 0;     // pixels with any coverage
    int solid = 0;     // fully covered pixels
    int offColour = 0; // covered pixels whose colour is not the asked one
    int highestAlpha = 0;
};

// What an icon's pixels say: how many are drawn, and whether every drawn one has the colour.
// Pixels of low coverage lose precision to premultiplication, so only those of at least half
// coverage are held to the colour (within rounding).
Coverage coverage(const QImage &picture, const QColor &colour) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int alpha = qAlpha(pixel);
            result.highestAlpha = qMax(result.highestAlpha, alpha);
            if (alpha == 0)
                continue;
            ++result.drawn;
            if (alpha == 255)
                ++result.solid;
            const int tolerance = alpha == 255 ? 0 : 3;
            if (alpha >= 128 && (qAbs(qRed(pixel) - colour.red()) > tolerance ||
                                 qAbs(qGreen(pixel) - colour.green()) > tolerance ||
                                 qAbs(qBlue(pixel) - colour.blue()) > tolerance))
                ++result.offColour;
        }
    }
    return result;
}

QString iconFolder() {
    return QFileInfo(Icons::filePath(Icon::Search)).absolutePath();
}

} // namespace

class TestIcons : public QObject {
    Q_OBJECT

private slots:
    // Every icon the code can name has its file among the assets and draws, in the asked
    // colour, at the asked size and pixel ratio.
    void everyIconDrawsTintedAtItsSize_data() {
        QTest::addColumn<Icon>("icon");
        QTest::addColumn<qreal>("ratio");
        for (const Icon icon : Icons::all()) {
            const QByteArray name = Icons::name(icon).toString().toUtf8();
            QTest::newRow(QByteArray(name + "@1x").constData()) << icon << 1.0;
            QTest::newRow(QByteArray(name + "@2x").constData()) << icon << 2.0;
        }
    }
    void everyIconDrawsTintedAtItsSize() {
        QFETCH(Icon, icon);
        QFETCH(qreal, ratio);
        QVERIFY2(QFile::exists(Icons::filePath(icon)), qPrintable(Icons::filePath(icon)));

        const QPixmap pixmap = Icons::pixmap(icon, 24, accent, ratio);
        QVERIFY(!pixmap.isNull());
        QCOMPARE(pixmap.size(), QSize(24, 24) * ratio);
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        const QImage image = pixmap.toImage();
        const Coverage drawn = coverage(image, accent);
        // Lines, not a filled square: something solid, most of the box left clear.
        QVERIFY2(drawn.solid > 0, "nothing fully drawn");
        QVERIFY2(drawn.drawn < image.width() * image.height() / 2, "more paint than a line icon has");
        QCOMPARE(drawn.offColour, 0);
        // The set keeps a margin: the corners stay clear.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    }

    // Only the icons named in code are shipped, with the set's licence beside them.
    void theAssetsHoldExactlyTheNamedIconsAndTheLicence() {
        QSet<QString> named;
        for (const Icon icon : Icons::all())
            named.insert(Icons::name(icon) + u".svg"_s);
        QCOMPARE(named.size(), Icons::all().size()); // no two icons share a file
        const QStringList shipped = QDir(iconFolder()).entryList({u"*.svg"_s}, QDir::Files);
        QCOMPARE(QSet<QString>(shipped.begin(), shipped.end()), named);

        QFile licence(QDir(iconFolder()).filePath(u"LICENSE"_s));
        QVERIFY(licence.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(licence.readAll());
        QVERIFY(text.contains(u"ISC License"_s));
        QVERIFY(text.contains(u"Lucide"_s));
    }

    // One drawing per size, colour, line width and ratio: asked again, the same pixmap comes
    // back; any other argument draws another one.
    void theSameArgumentsShareOnePixmap() {
        const QPixmap first = Icons::pixmap(Icon::Trash2, 20, accent, 2.0);
        const QPixmap again = Icons::pixmap(Icon::Trash2, 20, accent, 2.0);
        QCOMPARE(again.cacheKey(), first.cacheKey());

        const QColor red(0xE5, 0x39, 0x35);
        const QPixmap otherColour = Icons::pixmap(Icon::Trash2, 20, red, 2.0);
        QVERIFY(otherColour.cacheKey() != first.cacheKey());
        QCOMPARE(coverage(otherColour.toImage(), red).offColour, 0);
        QVERIFY(coverage(otherColour.toImage(), accent).offColour > 0);

        const QPixmap otherRatio = Icons::pixmap(Icon::Trash2, 20, accent, 1.0);
        QCOMPARE(otherRatio.size(), QSize(20, 20));

        const QPixmap bold = Icons::pixmap(Icon::Trash2, 20, accent, 2.0, Icons::boldStroke);
        QVERIFY(bold.cacheKey() != first.cacheKey());
        QVERIFY(coverage(bold.toImage(), accent).drawn > coverage(first.toImage(), accent).drawn);
    }

    // A colour with alpha gives lines no more opaque than the colour.
    void aTranslucentColourStaysTranslucent() {
        QColor half = accent;
        half.setAlpha(128);
        const Coverage drawn = coverage(Icons::pixmap(Icon::Check, 24, half, 1.0).toImage(), accent);
        QVERIFY(drawn.drawn > 0);
        QVERIFY2(qAbs(drawn.highestAlpha - 128) <= 1, qPrintable(QString::number(drawn.highestAlpha)));
    }

    // Painted into a picture of pixel ratio 2, the icon is the 2x drawing, pixel for pixel, on
    // whole device pixels even where the box is not.
    void paintUsesThePaintersPixelRatio_data() {
        QTest::addColumn<QPointF>("topLeft");
        QTest::addColumn<QPoint>("devicePixel");
        QTest::newRow("whole pixels") << QPointF(4, 4) << QPoint(8, 8);
        QTest::newRow("between pixels") << QPointF(4.3, 2.8) << QPoint(9, 6);
    }
    void paintUsesThePaintersPixelRatio() {
        QFETCH(QPointF, topLeft);
        QFETCH(QPoint, devicePixel);
        QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(2.0);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        Icons::paint(painter, QRectF(topLeft, QSizeF(24, 24)), Icon::Check, accent);
        painter.end();

        const QImage expected =
            Icons::pixmap(Icon::Check, 24, accent, 2.0).toImage().convertToFormat(canvas.format());
        const QImage drawn = canvas.copy(QRect(devicePixel, expected.size()));
        QCOMPARE(drawn.convertToFormat(QImage::Format_ARGB32),
                 expected.convertToFormat(QImage::Format_ARGB32));
    }

    // Buttons get device pixels for their screen, in the colour; a disabled one is faint.
    void aQIconDrawsForTheScreenAndDimsWhenDisabled() {
        const QIcon icon = Icons::icon(Icon::Search, accent);
        const QPixmap sharp = icon.pixmap(QSize(16, 16), 2.0);
        QCOMPARE(sharp.size(), QSize(32, 32));
        QCOMPARE(sharp.deviceIndependentSize(), QSizeF(16, 16));
        const Coverage normal = coverage(sharp.toImage(), accent);
        QVERIFY(normal.solid > 0);
        QCOMPARE(normal.offColour, 0);

        const Coverage disabled =
            coverage(icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage(), accent);
        QVERIFY(disabled.drawn > 0);
        QVERIFY2(disabled.highestAlpha <= 90, qPrintable(QString::number(disabled.highestAlpha)));
    }

    // Without its file an icon draws nothing and says so once, instead of every paint.
    void aMissingFileDrawsNothingAndWarnsOnce() {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        const QString sources = Assets::directory();
        Assets::setDirectory(empty.path());
        // A size no other test asks for, so no drawing from the real file is kept for it.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"icon undo-2 cannot be drawn from .*undo-2.svg"_s));
        QVERIFY(Icons::pixmap(Icon::Undo2, 13, accent).isNull());
        QTest::failOnWarning(QRegularExpression(u"cannot be drawn"_s));
        QVERIFY(Icons::pixmap(Icon::Undo2, 15, accent).isNull());
        QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        Icons::paint(painter, QRectF(0, 0, 17, 17), Icon::Undo2, accent);
        painter.end();
        QCOMPARE(coverage(canvas, accent).drawn, 0);
        Assets::setDirectory(sources);
        QVERIFY(!Icons::pixmap(Icon::Undo2, 13, accent).isNull());
    }
};

TW_TEST_WIDGETS_MAIN(TestIcons)
#include "tst_icons.moc"
