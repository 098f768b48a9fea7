/*
 * Tests the overlay that covers a page during an upload, on a shown page completely filled by one
 * button. The button serves as a detector: a click that the overlay does not take is counted
 * there. Visibility follows setUploading alone, while setProgress changes the value that the text
 * and the arc are drawn from. Looks are checked by rendering the page to an image and reading
 * single pixels.
 */
#include "controls/theme.h"
#include "controls/uploadProgressOverlay.h"

#include "testEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using namespace Qt::Literals::StringLiterals;

class UploadProgressOverlayTest : public QObject {
    Q_OBJECT

private:
    // Owns the button and the overlays created with new, which are its children, so resetting it
    // in cleanup frees them all.
    std::unique_ptr<QWidget> m_page;
    QPushButton *m_button = nullptr;

    // Renders the widget with its children, so an overlay lying on the page is part of the
    // picture. Coordinates in the image equal those in the widget.
    static QImage render(QWidget &widget) {
        QImage image(widget.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        widget.render(&image);
        return image;
    }

private slots:
    void initTestCase() { Theme::apply(*qApp); }

    void init() {
        m_page = std::make_unique<QWidget>();
        m_page->setAutoFillBackground(true);
        QPalette palette = m_page->palette();
        palette.setColor(QPalette::Window, QColor(200, 200, 200));
        m_page->setPalette(palette);
        m_page->resize(600, 400);
        m_button = new QPushButton(u"page button"_s, m_page.get());
        // Fills the page, so a click anywhere on it has a receiver when no overlay is in the way.
        m_button->setGeometry(0, 0, 600, 400);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }
    void cleanup() { m_page.reset(); }

    void progressText_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text");
        // The percentage is rounded to the nearest whole number: 0.334 is 33.4 and shows 33, 0.995
        // is 99.5 and shows 100. So 100% can appear slightly before the end.
        QTest::newRow("nothing sent") << 0.0 << u"上传进度: 0%"_s;
        QTest::newRow("half") << 0.5 << u"上传进度: 50%"_s;
        QTest::newRow("rounds down") << 0.334 << u"上传进度: 33%"_s;
        QTest::newRow("rounds up") << 0.995 << u"上传进度: 100%"_s;
        QTest::newRow("done") << 1.0 << u"上传进度: 100%"_s;
    }
    void progressText() {
        QFETCH(double, progress);
        QFETCH(QString, text);
        QCOMPARE(UploadProgressOverlay::progressText(progress), text);
    }

    void idleOverlayShowsNothingAndLetsClicksThrough() {
        auto *overlay = new UploadProgressOverlay(m_page.get());
        // Setting a progress must not make the overlay appear. The click below goes to the middle
        // of the page, where the card would be.
        overlay->setProgress(0.4);
        QVERIFY(!overlay->isVisible());
        QSignalSpy clicked(m_button, &QPushButton::clicked);
        QTest::mouseClick(m_page->windowHandle(), Qt::LeftButton, {}, {300, 200});
        QCOMPARE(clicked.count(), 1);
    }

    void uploadingOverlayDarkensThePageAndShowsTheCard() {
        // Measured before the overlay exists, because the button covers this pixel and its colour
        // depends on the style. With a channel of 200, values from 98 to 102 would pass below.
        const QColor before = render(*m_page).pixelColor(5, 5);
        auto *overlay = new UploadProgressOverlay(m_page.get());
        overlay->setProgress(0.25);
        overlay->setUploading(true);
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->geometry(), m_page->rect());

        const QImage image = render(*m_page);
        const QColor corner = image.pixelColor(5, 5);
        // Black at 50 % over the page: every channel about halved.
        QVERIFY2(qAbs(corner.red() - before.red() / 2) <= 2, qPrintable(corner.name()));
        QVERIFY(qAbs(corner.green() - before.green() / 2) <= 2);
        const QRect card = overlay->cardRect();
        QCOMPARE(card.size(), QSize(150, 150));
        QCOMPARE(card.center(), m_page->rect().center());
        // The card is white just inside its rounded corner and the page stays dark right outside.
        QCOMPARE(image.pixelColor(card.left() + 10, card.top() + 4), QColor(Qt::white));
        QVERIFY(image.pixelColor(card.left() - 3, card.top() + 10).red() < 110);
        // The indicator's arc is drawn at the top of the circle (a quarter starts at twelve o'clock).
        bool accentAtTop = false;
        // Searches the column just right of the card's centre, from its top edge down to the
        // middle. At 0.25 the arc runs from twelve to three o'clock, so it crosses this column
        // near the top. The loop ends at the first accent pixel.
        for (int y = card.top(); y < card.center().y() && !accentAtTop; ++y)
            accentAtTop = image.pixelColor(card.center().x() + 2, y) == QColor::fromRgba(Theme::accent);
        QVERIFY(accentAtTop);
    }

    // The clicks at (20, 20) are far from the 150 pixel card in the middle, so they show that the
    // dark area blocks input as well as the card.
    void uploadingOverlayTakesClicksAndFollowsThePage() {
        auto *overlay = new UploadProgressOverlay(m_page.get());
        overlay->setUploading(true);
        QSignalSpy clicked(m_button, &QPushButton::clicked);
        // Through the window, as a real click finds the widget under the pointer.
        QTest::mouseClick(m_page->windowHandle(), Qt::LeftButton, {}, {20, 20});
        QCOMPARE(clicked.count(), 0);

        m_page->resize(800, 500);
        // The overlay has to follow its parent's new size without being told by the caller; the
        // check retries because resizing may need the event loop.
        QTRY_COMPARE(overlay->geometry(), QRect(0, 0, 800, 500));

        // The same click now reaches the button, which still covers that spot. This also proves
        // that the earlier count of 0 was due to the overlay and not to a missed position.
        overlay->setUploading(false);
        QVERIFY(!overlay->isVisible());
        QTest::mouseClick(m_page->windowHandle(), Qt::LeftButton, {}, {20, 20});
        QCOMPARE(clicked.count(), 1);
    }

    void progressIsHeldToTheRange_data() {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("held");
        QTest::newRow("below") << -0.2 << 0.0;
        QTest::newRow("above") << 1.7 << 1.0;
        // Needs its own case: comparisons with NaN are false, so a plain minimum and maximum test
        // could let it through. It is expected to become 0.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    }
    void progressIsHeldToTheRange() {
        QFETCH(double, given);
        QFETCH(double, held);
        // On the stack although it has a parent: it is destroyed at the end of the test, before
        // cleanup deletes the page, and leaves the parent's child list by itself.
        UploadProgressOverlay overlay(m_page.get());
        overlay.setProgress(given);
        QCOMPARE(overlay.progress(), held);
    }
};

TW_TEST_WIDGETS_MAIN(UploadProgressOverlayTest)
#include "tst_uploadProgressOverlay.moc"
