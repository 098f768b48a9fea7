#include "services/upload/streamingResampler.h"

#include "testEnvironment.h"

#include <QList>
#include <QTest>

// Exact values on one row or one column, where each weight can be worked out by hand: a shift by
// half a pixel or a wrong share shows at once.
class StreamingResamplerTest : public QObject {
    Q_OBJECT

private slots:
    void oneLine_data() {
        QTest::addColumn<QList<int>>("source");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<bool>("vertical");
        // Each target pixel covers two source pixels.
        QTest::newRow("halved across") << QList<int>{0, 100, 200, 50} << QList<int>{50, 125} << false;
        QTest::newRow("halved down") << QList<int>{0, 100, 200, 50} << QList<int>{50, 125} << true;
        // Target pixels cover [0, 1.5) and [1.5, 3): a whole pixel and half of the next.
        QTest::newRow("3 to 2 across") << QList<int>{0, 90, 180} << QList<int>{30, 150} << false;
        QTest::newRow("3 to 2 down") << QList<int>{0, 90, 180} << QList<int>{30, 150} << true;
        // Centres at source positions -0.25 (the edge), 0.25, 0.75 and 1.25 (the edge).
        QTest::newRow("doubled across") << QList<int>{0, 100} << QList<int>{0, 25, 75, 100} << false;
        QTest::newRow("doubled down") << QList<int>{0, 100} << QList<int>{0, 25, 75, 100} << true;
        QTest::newRow("same size") << QList<int>{7, 200, 13} << QList<int>{7, 200, 13} << false;
    }
    void oneLine() {
        QFETCH(QList<int>, source);
        QFETCH(QList<int>, expected);
        QFETCH(bool, vertical);
        const auto length = int(source.size());
        const auto targetLength = int(expected.size());
        const QSize sourceSize = vertical ? QSize(1, length) : QSize(length, 1);
        const QSize targetSize = vertical ? QSize(1, targetLength) : QSize(targetLength, 1);
        StreamingResampler resampler(sourceSize, targetSize, QImage::Format_Grayscale8);
        QList<uchar> bytes;
        for (const int value : source)
            bytes.append(uchar(value));
        if (vertical) {
            for (int y = 0; y < length; ++y) {
                QVERIFY(!resampler.isComplete());
                resampler.addRow(&bytes[y]);
            }
        } else {
            resampler.addRow(bytes.constData());
        }
        QVERIFY(resampler.isComplete());
        QList<int> result;
        for (int i = 0; i < targetLength; ++i)
            result.append(qGray(resampler.result().pixel(vertical ? 0 : i, vertical ? i : 0)));
        QCOMPARE(result, expected);
    }

    // Channels stay apart, and a target row is out as soon as its last source row is in.
    void rgbRowsCompleteAsTheyArrive() {
        StreamingResampler resampler({2, 4}, {1, 2}, QImage::Format_RGB888);
        const uchar red[] = {255, 0, 0, 255, 0, 0};
        const uchar blue[] = {0, 0, 255, 0, 0, 255};
        resampler.addRow(red);
        resampler.addRow(red);
        QCOMPARE(resampler.result().pixel(0, 0), qRgb(255, 0, 0));
        QVERIFY(!resampler.isComplete());
        resampler.addRow(red);
        resampler.addRow(blue);
        QVERIFY(resampler.isComplete());
        QCOMPARE(resampler.result().pixel(0, 1), qRgb(128, 0, 128));
    }
};

TW_TEST_GUILESS_MAIN(StreamingResamplerTest)
#include "tst_streamingResampler.moc"
