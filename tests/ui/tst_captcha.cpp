/*
 * Tests the slider puzzle widget and the dialog around it. The slider is moved either from code,
 * with setSliderValue and then endDrag, or with mouse events, and the test counts what the widget
 * reports through its callbacks. Slot rates and slider values are fractions of the 240 pixels the
 * piece can travel, so multiplying by 240 gives a position in the drawn picture. The ramp picture
 * lets a test work out where a drawn pixel was taken from. Each test gets a fresh window, and
 * widgets parented to it are deleted with it.
 */
#include "controls/assets.h"
#include "controls/captcha/captchaDialog.h"
#include "controls/captcha/captchaShapes.h"
#include "controls/captcha/captchaWidget.h"
#include "controls/dialogs/dialogManager.h"
#include "controls/theme.h"

#include "testEnvironment.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QRandomGenerator>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A picture whose red channel grows with x, so a drawn pixel tells where in the picture it came
// from.
QImage rampPicture() {
    // Three times the drawn size of 240 by 140, so the widget has to scale the picture down.
    QImage image(720, 420, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 255 / 719, 40, 90));
    return image;
}

// Red value at a position in the drawn picture. The factor 3 leads back to the 720-pixel source: x
// 184 is source column 552, and 552 * 255 / 719 gives 195.
int expectedRed(qreal pictureX) {
    return int(pictureX * 3 * 255 / 719);
}

struct Outcome {
    int successes = 0;
    int failures = 0;
};

// The callbacks hold a reference to outcome, so it has to stay alive for as long as a drag on the
// captcha can still end.
void watch(CaptchaWidget &captcha, Outcome &outcome) {
    captcha.onSuccess = [&outcome] { ++outcome.successes; };
    captcha.onFail = [&outcome] { ++outcome.failures; };
}

} // namespace

class CaptchaTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_window;

private slots:
    void initTestCase() {
        Theme::apply(*qApp);
        // The assets come from the source tree; dialogShowsTheShippedPicture depends on this to
        // find the real picture.
        Assets::setDirectory(qEnvironmentVariable("TW_SOURCE_DIR") + u"/app/assets/files"_s);
    }

    void init() {
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 500);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void dragEndDecides_data() {
        QTest::addColumn<double>("offsetRate");
        QTest::addColumn<double>("distance");
        QTest::addColumn<bool>("solved");
        // The rates put the slot at 48, about 108.89 and about 167.98 pixels, which are the lower
        // end, the middle and just under the upper end of the allowed range. The rows then pin the
        // tolerance on both sides: 4.9 pixels off still solves, 5 is already a miss.
        for (double rate : {0.2, 0.4537, 0.6999}) {
            const QByteArray at = QByteArray::number(rate * 240, 'f', 2);
            QTest::addRow("slot %s exact", at.constData()) << rate << 0.0 << true;
            QTest::addRow("slot %s 4.9 right", at.constData()) << rate << 4.9 << true;
            QTest::addRow("slot %s 4.9 left", at.constData()) << rate << -4.9 << true;
            QTest::addRow("slot %s 5 right", at.constData()) << rate << 5.0 << false;
            QTest::addRow("slot %s 5 left", at.constData()) << rate << -5.0 << false;
            QTest::addRow("slot %s far", at.constData()) << rate << 60.0 << false;
        }
        // The slot is at 0.2 * 240 = 48, so a distance of -48 leaves the slider at 0. Ending a
        // drag there counts as a failure like any other miss.
        QTest::newRow("untouched slider") << 0.2 << -48.0 << false;
    }
    void dragEndDecides() {
        QFETCH(double, offsetRate);
        QFETCH(double, distance);
        QFETCH(bool, solved);
        CaptchaWidget captcha(rampPicture(), offsetRate);
        Outcome outcome;
        watch(captcha, outcome);
        QCOMPARE(captcha.offsetValue(), offsetRate * 240);
        // Turns the distance in pixels back into a slider fraction: slot 48 and distance 4.9 give
        // 52.9 / 240.
        captcha.setSliderValue((captcha.offsetValue() + distance) / 240);
        captcha.endDrag();
        QCOMPARE(outcome.successes, solved ? 1 : 0);
        QCOMPARE(outcome.failures, solved ? 0 : 1);
        // A miss finishes the puzzle just as a success does; there is no second try on the same
        // widget.
        QVERIFY(captcha.isDone());
    }

    void onlyTheFirstDragCounts() {
        CaptchaWidget captcha(rampPicture(), 0.5);
        Outcome outcome;
        watch(captcha, outcome);
        // 0.9 puts the piece at 216 while the slot is at 120, a clear miss that uses up the one
        // attempt.
        captcha.setSliderValue(0.9);
        captcha.endDrag();
        // Read after the drag has ended, so the test holds wherever the widget leaves the slider
        // after a miss.
        const double left = captcha.sliderValue();
        // This would be an exact hit on a fresh widget. Here it must change neither the slider nor
        // the counts.
        captcha.setSliderValue(0.5);
        captcha.endDrag();
        QTest::mousePress(&captcha, Qt::LeftButton, {}, captcha.thumbCenter().toPoint());
        // The same hit tried with the mouse: the thumb centre for 0.5 is at 15 + 0.5 * 210 = 120.
        QTest::mouseRelease(&captcha, Qt::LeftButton, {}, QPoint(120, 170));
        QCOMPARE(outcome.failures, 1);
        QCOMPARE(outcome.successes, 0);
        QCOMPARE(captcha.sliderValue(), left);
    }

    void pointerDragMovesThePiece_data() {
        QTest::addColumn<bool>("toSlot");
        QTest::newRow("onto the slot") << true;
        QTest::newRow("past the slot") << false;
    }
    void pointerDragMovesThePiece() {
        QFETCH(bool, toSlot);
        auto *captcha = new CaptchaWidget(rampPicture(), 0.45, m_window.get());
        captcha->show();
        Outcome outcome;
        watch(*captcha, outcome);
        const QPoint start = captcha->thumbCenter().toPoint();
        // The thumb travels 210 pixels while the piece travels 240.
        const double target = toSlot ? captcha->offsetValue() / 240 : 0.9;
        // The slot rate 0.45 gives 15 + 94.5 = 109.5, rounded to a whole pixel; the miss at 0.9
        // ends at 204.
        const QPoint end(qRound(15 + target * 210), start.y());
        QTest::mousePress(captcha, Qt::LeftButton, {}, start);
        // Stops halfway first, to show that the slider follows the pointer during the drag and not
        // just on release.
        QTest::mouseMove(captcha, (start + end) / 2);
        QVERIFY(captcha->sliderValue() > 0);
        QTest::mouseMove(captcha, end);
        QTest::mouseRelease(captcha, Qt::LeftButton, {}, end);
        // One pixel of thumb travel is 1 / 210, about 0.005, so rounding the end point stays well
        // inside 0.01.
        QVERIFY(std::abs(captcha->sliderValue() - target) < 0.01);
        QCOMPARE(outcome.successes, toSlot ? 1 : 0);
        QCOMPARE(outcome.failures, toSlot ? 0 : 1);
    }

    void slotPositionStaysWithinBounds() {
        QCOMPARE(CaptchaWidget::offsetRateFor(0) * 240, 48.0);
        // nextafter gives the largest double below 1, the highest input a draw from 0 up to but
        // excluding 1 can yield. Even that has to stay under 168.
        QVERIFY(CaptchaWidget::offsetRateFor(std::nextafter(1.0, 0.0)) * 240 < 168);
        // The fixed seed makes the 2000 draws the same on each run, so the checks on the extremes
        // cannot fail by chance.
        QRandomGenerator generator(4242);
        double lowest = 240, highest = 0;
        for (int i = 0; i < 2000; ++i) {
            const double value = CaptchaWidget::randomOffsetRate(generator) * 240;
            lowest = qMin(lowest, value);
            highest = qMax(highest, value);
        }
        // The draws must also reach close to both ends: the outermost 2 pixels are a sixtieth of
        // the 120-pixel range, so about 33 of 2000 even draws should land there.
        QVERIFY(lowest >= 48 && lowest < 50);
        QVERIFY(highest < 168 && highest > 166);
        // Every new puzzle draws its own position.
        CaptchaWidget first(rampPicture()), second(rampPicture());
        QVERIFY(first.offsetValue() != second.offsetValue());
    }

    void pieceShowsWhatTheSlotCovers_data() {
        QTest::addColumn<double>("sliderValue");
        QTest::newRow("start") << 0.0;
        QTest::newRow("middle") << 0.25;
    }
    void pieceShowsWhatTheSlotCovers() {
        QFETCH(double, sliderValue);
        CaptchaWidget captcha(rampPicture(), 0.6); // slot at 144
        captcha.setSliderValue(sliderValue);
        QImage image(captcha.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        captcha.render(&image);
        const qreal offset = captcha.offsetValue();
        const qreal pieceLeft = sliderValue * 240;
        // Inside the slot: white.
        QCOMPARE(image.pixelColor(int(offset + 60), 80), QColor(Qt::white));
        // The slot spans y 60…100: just above and below it the picture shows.
        QVERIFY(image.pixelColor(int(offset + 40), 56) != QColor(Qt::white));
        QVERIFY(image.pixelColor(int(offset + 40), 104) != QColor(Qt::white));
        // Inside the piece: the picture from under the slot, shifted to the piece's position.
        for (int dx : {12, 40, 68}) {
            // With the slider at 0.25 the piece starts at 60. For dx 40 the pixel at x 100 must
            // show the red of x 184, which is 195, and not the 106 that belongs at x 100.
            const QColor piece = image.pixelColor(int(pieceLeft + dx), 80);
            QVERIFY2(
                std::abs(piece.red() - expectedRed(offset + dx)) <= 8,
                qPrintable(
                    u"dx %1: red %2, expected %3"_s.arg(dx).arg(piece.red()).arg(expectedRed(offset + dx))));
        }
        // Beside the piece, the picture at its own place.
        const QColor beside = image.pixelColor(int(pieceLeft + 40), 30);
        // Row 30 is above the piece, so the picture is not shifted here. Red grows by about 1.06
        // per drawn pixel, which makes the tolerance of 8 about 7.5 pixels.
        QVERIFY(std::abs(beside.red() - expectedRed(pieceLeft + 40)) <= 8);
    }

    void dialogAnswers_data() {
        QTest::addColumn<int>("action"); // 0 solve, 1 miss, 2 click beside, 3 close button
        // An empty optional means the user closed the dialog without an answer, as distinct from
        // false for a failed puzzle.
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("solved") << 0 << std::optional<bool>(true);
        QTest::newRow("missed") << 1 << std::optional<bool>(false);
        QTest::newRow("click beside") << 2 << std::optional<bool>();
        QTest::newRow("close button") << 3 << std::optional<bool>();
    }
    void dialogAnswers() {
        QFETCH(int, action);
        QFETCH(std::optional<bool>, expected);
        auto task = DialogManager::showCaptchaDialog(m_window.get());
        CaptchaDialog *dialog = nullptr;
        // Runs the event loop until the dialog is up. A timeout ends the test here, before the
        // pointer is used.
        QVERIFY(QTest::qWaitFor([&] {
            dialog = m_window->findChild<CaptchaDialog *>();
            return dialog && dialog->isVisible();
        }));
        QCOMPARE(dialog->findChild<QLabel *>(u"dialogTitle"_s)->text(), u"请完成验证"_s);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        CaptchaWidget *captcha = dialog->captcha();
        switch (action) {
        case 0:
            // The dialog draws its own random slot, so the position has to be read from the
            // widget. Two pixels off is within the tolerance.
            captcha->setSliderValue((captcha->offsetValue() + 2) / 240);
            captcha->endDrag();
            break;
        case 1:
            // The piece ends at 240, at least 72 pixels past a slot that lies below 168.
            captcha->setSliderValue(1.0);
            captcha->endDrag();
            break;
        case 2:
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
            break;
        case 3:
            QTest::mouseClick(dialog->findChild<QToolButton *>(u"closeButton"_s), Qt::LeftButton);
            break;
        }
        // Keeps the event loop running until the dialog's coroutine has returned its answer.
        QCOMPARE(QCoro::waitFor(task), expected);
        QVERIFY(!dialog->isVisible());
    }

    void dialogShowsTheShippedPicture() {
        const QImage picture = CaptchaDialog::picture();
        QVERIFY(!picture.isNull());
        // At least as large as the drawn area, so the picture need not be enlarged.
        QVERIFY(picture.width() >= 240 && picture.height() >= 140);
        CaptchaDialog dialog(m_window.get());
        dialog.show();
        const QImage drawn = dialog.captcha()->grab().toImage();
        // A photograph, not the plain fallback gradient: many distinct colours in a small patch.
        QSet<QRgb> colours;
        // Rows 10 to 49 end above the slot and the piece, which start at y 60, so the 1600 pixels
        // show the picture alone.
        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 50; ++x)
                colours.insert(drawn.pixel(x, y));
        QVERIFY(colours.size() > 200);
    }
};

TW_TEST_WIDGETS_MAIN(CaptchaTest)
#include "tst_captcha.moc"
