/*
 * Checks the BeforeAfter comparison view by drawing it and reading pixels back: each picture is
 * one solid colour, so the colour at a point tells which picture was painted there. init() gives
 * each test a fresh in-memory picture store with an image cache over it, and shownView() builds a
 * view on that cache and waits for it to load. The tests then move the divider, directly or
 * through the slider, and grab the widget. The store stays shared with the test class, so a test
 * can take a picture away before loading or count how often one was asked for.
 */
#include "controls/beforeAfter.h"

#include "memoryImageSource.h"
#include "testEnvironment.h"

#include "imagecache/networkImageCache.h"

#include <QImage>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QUrl beforeUrl(u"clouddisk:/orders/a.jpg?fs_id=1"_s);
const QUrl afterUrl(u"clouddisk:/orders/a_edit.jpg?fs_id=2"_s);
const QUrl otherUrl(u"clouddisk:/orders/a历史修改/a_edit_reload.jpg?fs_id=3"_s);
const QSize pictureSize(400, 300);
const QColor beforeColour(220, 30, 30);
const QColor afterColour(30, 30, 220);
const QColor otherColour(30, 200, 30);

// Allows a difference of up to 7 per channel. The three test colours differ from one another by at
// least 170 on two channels, so the tolerance cannot confuse them.
bool near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
}

} // namespace

class BeforeAfterTest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<MemoryImageSource::Pictures> m_pictures;
    std::unique_ptr<NetworkImageCache> m_cache;

    std::unique_ptr<BeforeAfter> shownView() {
        auto view = std::make_unique<BeforeAfter>(*m_cache, beforeUrl, afterUrl);
        view->resize(pictureSize);
        // The spy is connected before show(), so a load that finishes early is still recorded.
        QSignalSpy loaded(view.get(), &BeforeAfter::loaded);
        view->show();
        // wait() looks only for a new emission, so a view that has already loaded would sit out
        // the whole 5 seconds without this check.
        if (!view->isLoaded())
            loaded.wait(5000);
        return view;
    }

    // A row away from the thumb, which sits on the vertical middle.
    static QColor colourAt(BeforeAfter &view, int x) { return view.grab().toImage().pixelColor(x, 20); }

private slots:
    void init() {
        m_pictures = std::make_shared<MemoryImageSource::Pictures>();
        m_pictures->bytes.insert(beforeUrl, MemoryImageSource::solidPng(pictureSize, beforeColour));
        m_pictures->bytes.insert(afterUrl, MemoryImageSource::solidPng(pictureSize, afterColour));
        m_pictures->bytes.insert(otherUrl, MemoryImageSource::solidPng(pictureSize, otherColour));
        m_cache = std::make_unique<NetworkImageCache>(std::make_unique<MemoryImageSource>(m_pictures));
    }
    void cleanup() { m_cache.reset(); }

    void firstDisplayShowsOnlyBefore() {
        auto view = shownView();
        QVERIFY(view->isLoaded());
        QCOMPARE(view->dividerPosition(), 1.0);
        const QImage drawn = view->grab().toImage();
        // Column 399 is the last one, so at 1.0 not even a sliver of "after" may show at the right
        // edge.
        for (int x : {0, 100, 200, 399})
            for (int y : {0, 20, 299})
                QVERIFY2(near(drawn.pixelColor(x, y), beforeColour), qPrintable(u"%1,%2"_s.arg(x).arg(y)));
    }

    // The divider splits the picture's width: "before" to its left, "after" to its right.
    void dividerSplitsThePictures_data() {
        QTest::addColumn<qreal>("fraction");
        QTest::newRow("a quarter") << 0.25;
        QTest::newRow("two thirds") << 2.0 / 3;
        QTest::newRow("all after") << 0.0;
    }
    void dividerSplitsThePictures() {
        QFETCH(qreal, fraction);
        auto view = shownView();
        view->setDividerPosition(fraction);
        const QImage drawn = view->grab().toImage();
        // The view has the picture's size, so the edge is simply a share of 400: 100 for a
        // quarter, 267 for two thirds, 0 for "all after".
        const int edge = qRound(pictureSize.width() * fraction);
        for (int x = 0; x < pictureSize.width(); x += 7) {
            // Columns within a pixel of the edge may be rounded or blended either way. At two
            // thirds this skips x = 266, and at 0.0 it skips x = 0.
            if (qAbs(x - edge) <= 1)
                continue;
            const QColor expected = x < edge ? beforeColour : afterColour;
            for (int y : {2, 20, 280})
                QVERIFY2(near(drawn.pixelColor(x, y), expected), qPrintable(u"%1,%2"_s.arg(x).arg(y)));
        }
    }

    void draggingTheSliderMovesTheDividerWithinRange() {
        auto view = shownView();
        auto *slider = view->findChild<QSlider *>(u"beforeAfterSlider"_s);
        QVERIFY(slider);
        QCOMPARE(slider->geometry(), view->rect()); // laid over the whole area
        QSignalSpy moved(view.get(), &BeforeAfter::dividerMoved);
        slider->setValue(slider->minimum() + (slider->maximum() - slider->minimum()) / 4);
        QCOMPARE(view->dividerPosition(), 0.25);
        QCOMPARE(moved.count(), 1);
        QVERIFY(near(colourAt(*view, 50), beforeColour));
        QVERIFY(near(colourAt(*view, 300), afterColour));
        // Values outside 0 to 1 are clamped, and the slider has to follow a position set from
        // code.
        view->setDividerPosition(1.7);
        QCOMPARE(view->dividerPosition(), 1.0);
        QCOMPARE(slider->value(), slider->maximum());
        view->setDividerPosition(-0.3);
        QCOMPARE(view->dividerPosition(), 0.0);
    }

    // On a view wider than the picture, the white thumb stays on the divider: at 0.25 it sits a
    // quarter into the picture, not a quarter into the view.
    void thumbStaysOnTheDividerOfANarrowerPicture() {
        auto view = std::make_unique<BeforeAfter>(*m_cache, beforeUrl, afterUrl);
        view->resize(600, 300); // the 400 × 300 picture spans x 100 to 500
        QSignalSpy loaded(view.get(), &BeforeAfter::loaded);
        view->show();
        if (!view->isLoaded())
            QVERIFY(loaded.wait(5000));
        view->setDividerPosition(0.25);
        QCoreApplication::processEvents();
        const QImage drawn = view->grab().toImage();
        // The divider belongs at 100 + 0.25 × 400 = 200, so these two samples lie 10 pixels either
        // side of it. A quarter of the view would be 150, and both would then show "after".
        QVERIFY(near(drawn.pixelColor(190, 20), beforeColour));
        QVERIFY(near(drawn.pixelColor(210, 20), afterColour));
        QList<int> white;
        for (int x = 0; x < drawn.width(); ++x)
            if (near(drawn.pixelColor(x, 150), Qt::white))
                white << x;
        QVERIFY(!white.isEmpty());
        // The middle of the first and last white pixel in the centre row is taken as the thumb's
        // centre. This needs side areas that are not white: with white margins the middle would
        // come out near 299.
        QVERIFY2(qAbs((white.first() + white.last()) / 2 - 200) <= 2,
                 qPrintable(u"thumb %1..%2"_s.arg(white.first()).arg(white.last())));
    }

    void newComparisonVersionRedrawsAfterAndKeepsTheDivider() {
        auto view = shownView();
        view->setDividerPosition(0.25);
        // A new spy, made after the first load, so that wait() below answers for the replaced
        // picture alone.
        QSignalSpy loaded(view.get(), &BeforeAfter::loaded);
        view->setAfter(otherUrl);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(view->dividerPosition(), 0.25);
        QCOMPARE(view->after(), otherUrl);
        QVERIFY(near(colourAt(*view, 50), beforeColour));
        QVERIFY(near(colourAt(*view, 300), otherColour));
        // The "before" picture was not fetched again for it.
        QCOMPARE(m_pictures->asked.count(beforeUrl), 1);
    }

    void pictureThatCannotBeHadIsDrawnBroken() {
        // Has to happen before the view is built, while the new cache has not yet read the
        // picture.
        m_pictures->bytes.remove(afterUrl);
        auto view = shownView();
        // Loading counts as finished even when one picture could not be had.
        QVERIFY(view->isLoaded());
        view->setDividerPosition(0.0);
        QVERIFY(!near(colourAt(*view, 300), afterColour));
        QVERIFY(!near(colourAt(*view, 300), beforeColour));
    }
};

TW_TEST_WIDGETS_MAIN(BeforeAfterTest)
#include "tst_beforeAfter.moc"
