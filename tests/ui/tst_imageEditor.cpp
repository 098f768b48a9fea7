/*
 * Drives the image editor as a user would, with mouse, wheel, key and input method events at 200 %
 * scaling, and checks the outcome in exported pixels, in the editor's state and in the written
 * files. Before each test init() opens a fresh editor on a plain grey picture and waits until it
 * is loaded. While the view is neither zoomed nor turned, window points and canvas points
 * coincide, so a mark made with the mouse is looked up at the same coordinates in the export. The
 * last three tests go through ImgEditorService, which shows an editor in a dialog over an owner
 * widget.
 */
#include "controls/assets.h"
#include "controls/dialogs/confirmDialog.h"
#include "controls/dialogs/toast.h"
#include "controls/image_editor/customImageEditor.h"
#include "controls/image_editor/editorBars.h"
#include "controls/image_editor/editorCanvas.h"
#include "controls/image_editor/imgEditorService.h"
#include "controls/image_editor/textNotePage.h"
#include "controls/theme.h"
#include "provider/editor/customImageEditorState.h"
#include "provider/editor/floatTextModel.h"
#include "provider/editor/signatureController.h"
#include "utils/clock.h"
#include "utils/console.h"
#include "utils/taskUtils.h"

#include "testEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every pixel ratio below is this one: the test runs at 200 % scaling.
constexpr qreal ratio = 2;
// The untouched background. At 221 in each channel it passes neither isRed (green must stay under
// 70) nor isBlue (red must stay under 80), so a missing mark cannot be taken for a drawn one.
constexpr QRgb pictureGrey = 0xFFDDDDDD;
// The 1200 x 800 picture fitted to this width gives a canvas of 1000 x 666.67 points, taller than
// the window, so mouse points have to stay above y = 600.
const QSize windowSize(1000, 600);

// Limits instead of an exact value, since the palette's red need not be pure.
bool isRed(QColor color) {
    return color.red() > 200 && color.green() < 70 && color.blue() < 70;
}
// Green is left free here: only strong blue with little red counts.
bool isBlue(QColor color) {
    return color.blue() > 200 && color.red() < 80;
}
// Exact on purpose: the picture is stored without loss, so a single step of difference already
// means that something was painted there. rgb() leaves the alpha out of the comparison.
bool isGrey(QColor color) {
    return color.rgb() == QColor::fromRgba(pictureGrey).rgb();
}

// The exported pixel under a canvas point.
QColor exportedAt(const QImage &image, QPointF point) {
    // The export has two pixels per canvas point, so (250, 150) is read at pixel (500, 300). The
    // cast cuts fractions off, and the point has to lie inside the canvas.
    return image.pixelColor(int(point.x() * ratio), int(point.y() * ratio));
}

// Chinese arrives through the input method, as a committed string.
void type(QWidget *field, const QString &text) {
    // The event goes straight to the field and is handled before sendEvent returns, so the text is
    // there at once and the field needs no focus for it.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

// Waits for a visible confirmation among the application's top-level windows and returns null when
// the wait runs out, so callers must check the result before they click in it.
ConfirmDialog *openConfirmation() {
    ConfirmDialog *found = nullptr;
    // qWaitFor keeps the event loop running between tries; without that a dialog opened by a
    // queued event would never show up.
    const bool shown = QTest::qWaitFor([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<ConfirmDialog *>(top); dialog && dialog->isVisible())
                found = dialog;
        return found != nullptr;
    });
    return shown ? found : nullptr;
}

} // namespace

// The fixture: the temporary folder and the picture path live for the whole run, while the editor
// and the list of its callbacks start anew with each openEditor().
class ImageEditorTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QString m_picture;
    // Holds one editor at a time; opening another destroys the one before it, along with the state
    // and notes reached through it.
    std::unique_ptr<CustomImageEditor> m_editor;
    // One entry for each call of the editor's callback, so its size tells how often an export was
    // reported.
    QStringList m_edited;

    // The native window exists only once the editor has been shown, so mouse events sent here
    // depend on openEditor() having run.
    QWindow *window() const { return m_editor->windowHandle(); }
    CustomImageEditorState &state() const { return m_editor->state(); }
    // Searches the whole widget tree by object name and gives null if the name or the type does
    // not match.
    template <typename T = QAbstractButton> T *child(const QString &name) const {
        return m_editor->findChild<T *>(name);
    }

    // Replaces the current editor by one that saves to savePath, and returns only when it can take
    // input. Tests that need another picture or path call it again after init().
    void openEditor(const QString &savePath) {
        m_edited.clear();
        m_editor = std::make_unique<CustomImageEditor>(
            m_picture, [this](const QString &file) { m_edited.append(file); }, savePath);
        m_editor->resize(windowSize);
        m_editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
        // The picture may be ready later than the window, and the canvas size the tests count on
        // comes from it.
        QTRY_VERIFY(m_editor->isPictureReady());
        // Fails early if the screen's own factor or an ignored environment variable gives another
        // scaling; otherwise each pixel lookup would be off by that factor.
        QCOMPARE(m_editor->devicePixelRatioF(), ratio);
    }

    void click(const QString &button) {
        // A hidden button counts as missing: it fails under its name, and the return hidden in
        // QVERIFY2 keeps a null target from being clicked.
        QAbstractButton *target = child(button);
        QVERIFY2(target && target->isVisible(), qPrintable(button));
        QTest::mouseClick(target, Qt::LeftButton);
    }

    // A drag with the real mouse through the window, in steps.
    void drag(QPointF from, QPointF to, int steps = 8) {
        // Events enter at the window, so Qt itself picks the widget under the pointer. From (100,
        // 150) to (400, 150) in 8 steps the pointer moves 37.5 points at a time, and the last move
        // lands exactly on the end.
        QTest::mousePress(window(), Qt::LeftButton, {}, from.toPoint());
        for (int step = 1; step <= steps; ++step)
            QTest::mouseMove(window(), (from + (to - from) * step / steps).toPoint());
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to.toPoint());
    }

    // Takes the canvas picture directly, without the question, the saving state or a file, so it
    // can be called repeatedly within a test.
    QImage exportNow() { return m_editor->canvas()->capture(m_editor->devicePixelRatioF()); }

    // "完成", then "确认" in the question.
    void confirmExport() {
        // Returns right after the answer is clicked. Saving goes on in the event loop, so callers
        // wait for the callback or for isSaving() to end.
        click(u"editorDone"_s);
        ConfirmDialog *question = openConfirmation();
        QVERIFY(question);
        QCOMPARE(question->textLabel()->text(), u"确定已完成修改建议？"_s);
        QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    }

    // "批注", the text typed, "完成".
    FloatTextModel *writeNote(const QString &text) {
        // Gives the newest note, the last in the state's list, or null if the page did not open or
        // no note was kept. The pointer is borrowed from the state.
        click(u"toolText"_s);
        TextNotePage *page = m_editor->notePage();
        if (!page)
            return nullptr;
        type(page->field(), text);
        QTest::mouseClick(page->findChild<QAbstractButton *>(u"noteDone"_s), Qt::LeftButton);
        return state().floatTexts().isEmpty() ? nullptr : state().floatTexts().constLast();
    }

    // The position is the top left corner, so half the size leads to a point where a press surely
    // hits the note.
    static QPointF centre(const FloatTextModel &note) {
        return note.position() + QPointF(note.size().width() / 2, note.size().height() / 2);
    }

private slots:
    // Runs once before the first init(), which needs m_picture to be set. PNG keeps the grey exact
    // for isGrey().
    void initTestCase() {
        Theme::apply(*qApp);
        QImage picture(1200, 800, QImage::Format_RGB32);
        picture.fill(QColor::fromRgba(pictureGrey));
        m_picture = m_folder.filePath(u"retouched.png"_s);
        QVERIFY(picture.save(m_picture));
    }

    void init() { openEditor(m_folder.filePath(u"edited.jpg"_s)); }
    // The output is removed too, since a file left by one test would break the next one that
    // expects none.
    void cleanup() {
        m_editor.reset();
        QFile::remove(m_folder.filePath(u"edited.jpg"_s));
    }

    // The samples keep clear of the soft rim at 5 points: 196 and 204 lie 4 points from the centre
    // and must be red, 194 and 206 lie 6 points away and must be grey.
    void aClickLeavesADotOfRadiusFive() {
        click(u"toolBrush"_s);
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(200, 200));
        const QImage image = exportNow();
        QVERIFY(isRed(exportedAt(image, {200, 200})));
        for (const QPointF &edge :
             {QPointF(196, 200), QPointF(204, 200), QPointF(200, 196), QPointF(200, 204)})
            QVERIFY2(isRed(exportedAt(image, edge)), qPrintable(u"%1,%2"_s.arg(edge.x()).arg(edge.y())));
        for (const QPointF &outside : {QPointF(194, 200), QPointF(206, 200), QPointF(200, 206)})
            QVERIFY(isGrey(exportedAt(image, outside)));
    }

    // Two strokes and three undos: the newest stroke goes first, then the older one, and the third
    // undo finds nothing and must change nothing.
    void undoTakesStrokesBackOneByOne() {
        click(u"toolBrush"_s);
        drag({100, 150}, {400, 150});
        drag({100, 300}, {400, 300});
        QImage image = exportNow();
        QVERIFY(isRed(exportedAt(image, {250, 150})));
        QVERIFY(isRed(exportedAt(image, {250, 300})));

        click(u"undoButton"_s);
        image = exportNow();
        QVERIFY(isRed(exportedAt(image, {250, 150})));
        QVERIFY(isGrey(exportedAt(image, {250, 300})));
        click(u"undoButton"_s);
        QVERIFY(isGrey(exportedAt(exportNow(), {250, 150})));
        click(u"undoButton"_s);
        image = exportNow();
        QVERIFY(isGrey(exportedAt(image, {250, 150})));
        QVERIFY(state().painterController().points().value().isEmpty());
    }

    // Undo works on the selected colour. The first one removes the blue stroke; the second, still
    // with blue selected, has nothing left to take and must not fall back to the red stroke.
    void redStrokesSurviveABlueUndo() {
        click(u"toolBrush"_s);
        drag({100, 150}, {400, 150});
        click(u"paletteColor3"_s);
        QVERIFY(child<PaletteCircle>(u"paletteColor3"_s)->isSelected());
        drag({100, 300}, {400, 300});
        QImage image = exportNow();
        QVERIFY(isBlue(exportedAt(image, {250, 300})));

        click(u"undoButton"_s);
        // The keyboard's undo does the same.
        QTest::keyClick(m_editor.get(), Qt::Key_Z, Qt::ControlModifier);
        image = exportNow();
        QVERIFY(isRed(exportedAt(image, {250, 150})));
        QVERIFY(isGrey(exportedAt(image, {250, 300})));
    }

    void withoutTheBrushADragPansTheZoomedPicture() {
        // The picture's left half dark, so a pan shows.
        QImage split(1200, 800, QImage::Format_RGB32);
        // The edge at picture column 600 falls on canvas x = 500, since 600 * 1000 / 1200 = 500.
        split.fill(Qt::white);
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 600; ++x)
                split.setPixel(x, y, qRgb(0, 0, 0));
        m_picture = m_folder.filePath(u"split.png"_s);
        QVERIFY(split.save(m_picture));
        openEditor(m_folder.filePath(u"edited.jpg"_s));

        // The wheel turns four notches of 120 with the pointer on the edge between dark and light.
        QWheelEvent wheel(QPointF(500, 300), m_editor->mapToGlobal(QPointF(500, 300)), {}, QPoint(0, 480),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_editor->canvas()->viewport(), &wheel);
        // Without enough zoom there would be no hidden part of the picture to pull into view.
        QVERIFY(m_editor->canvas()->panZoom().scale() > 1.5);
        // The capture shows the zoomed and panned view, so one fixed point can tell the pan: x =
        // 560 is just right of the edge and white, and becomes black when the dark half is dragged
        // 300 points to the right.
        const QColor before = exportedAt(exportNow(), {560, 300});
        drag({600, 300}, {900, 300});
        const QColor after = exportedAt(exportNow(), {560, 300});
        QCOMPARE(before, QColor(Qt::white));
        QCOMPARE(after, QColor(Qt::black));
        // Nothing was drawn by the drag.
        QVERIFY(state().painterController().points().value().isEmpty());
        // The next init() opens whatever m_picture names, so the grey picture has to be put back.
        m_picture = m_folder.filePath(u"retouched.png"_s);
    }

    // The first tap only selects the tool; each further tap adds a quarter turn, so three taps
    // give 2 turns, or 180 degrees.
    void rotationTapsAndReset() {
        QVERIFY(!child(u"resetRotation"_s)->isVisible());
        click(u"toolRotate"_s);
        click(u"toolRotate"_s);
        click(u"toolRotate"_s);
        QCOMPARE(state().rotateTurns().value(), 2);
        QVERIFY(child<EditorToolButton>(u"toolRotate"_s)->isCurrent());
        QCOMPARE(m_editor->canvas()->transform(), QTransform().rotate(180));
        // The export is taken inside the rotation: unturned, at the canvas' size.
        const QImage image = exportNow();
        // 666.67 points times 2 is 1333.33, rounded to 1333, so the size is 2000 x 1333.
        QCOMPARE(image.size(), (QSizeF(1000, 1000.0 * 800 / 1200) * ratio).toSize());

        click(u"resetRotation"_s);
        QCOMPARE(state().rotateTurns().value(), 0);
        QCOMPARE(m_editor->canvas()->transform(), QTransform());
    }

    void notePage() {
        ManualClock clock;
        // Installed before the page opens, so that the focus delay is counted on this clock and
        // can be tested to the millisecond.
        Clock::install(&clock);
        // The clock is a local object and a failed check returns early; the guard uninstalls it on
        // every way out, before it is destroyed.
        const auto restore = qScopeGuard([] { Clock::install(nullptr); });
        click(u"toolText"_s);
        TextNotePage *page = m_editor->notePage();
        QVERIFY(page && page->isVisible());
        QVERIFY(!page->field()->hasFocus());
        clock.advance(TextNotePage::focusDelayMs - 1);
        QVERIFY(!page->field()->hasFocus());
        clock.advance(1);
        QVERIFY(page->field()->hasFocus());
        // The bars slid out of the way while the note is written.
        QTRY_COMPARE(child<QWidget>(u"editorControlBar"_s)->y(), windowSize.height());
        // The clock is not advanced again, so the slide has to finish in real time, which is why
        // both bars are waited for.
        QTRY_COMPARE(child<QWidget>(u"editorTopBar"_s)->y(), -EditorTopBar::barHeight);
        auto *slider = page->findChild<QSlider *>(u"noteSizeSlider"_s);
        QCOMPARE(slider->minimum(), 14);
        QCOMPARE(slider->maximum(), 36);
        QCOMPARE(slider->value(), 20);
        for (const auto &[name, text] : {std::pair{u"noteCancel"_s, u"取消"_s},
                                         {u"noteDone"_s, u"完成"_s},
                                         {u"noteBold"_s, u"加粗"_s},
                                         {u"noteShrink"_s, u"缩小"_s},
                                         {u"noteGrow"_s, u"放大"_s}})
            QCOMPARE(page->findChild<QAbstractButton *>(name)->text(), text);
        QTest::mouseClick(page->findChild<QAbstractButton *>(u"noteGrow"_s), Qt::LeftButton);
        // One press of the grow button adds 2 to the starting size of 20.
        QCOMPARE(slider->value(), 22);
        // A click beside the field gives it the focus back.
        page->field()->clearFocus();
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(800, 300));
        QVERIFY(page->field()->hasFocus());

        type(page->field(), u"不要了"_s);
        QTest::mouseClick(page->findChild<QAbstractButton *>(u"noteCancel"_s), Qt::LeftButton);
        QTRY_VERIFY(!m_editor->notePage());
        QVERIFY(state().floatTexts().isEmpty());
        QTRY_COMPARE(child<QWidget>(u"editorControlBar"_s)->y(),
                     windowSize.height() - EditorControlBar::barHeight);
    }

    void noteDroppedElsewhereStaysWhereDropped() {
        // Follows a note through a whole drag: selected and with the trash can shown while held,
        // then deselected at exactly the distance it was dragged.
        FloatTextModel *note = writeNote(u"这里调亮"_s);
        QVERIFY(note);
        QCOMPARE(note->style().fontSize, 20);
        const QPointF grab = centre(*note);
        const QPointF start = note->position();
        // Each target is the same grab point plus whole numbers, so rounding shifts them all alike
        // and the note must move by exactly (200, 100).
        QTest::mousePress(window(), Qt::LeftButton, {}, grab.toPoint());
        QTest::mouseMove(window(), (grab + QPointF(100, 50)).toPoint());
        QTest::mouseMove(window(), (grab + QPointF(200, 100)).toPoint());
        QVERIFY(note->isSelected());
        QVERIFY(state().panelController().trashCanVisible().value());
        QCOMPARE(child<TrashCanView>(u"trashCan"_s)->text(), u"移动到此处删除"_s);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, (grab + QPointF(200, 100)).toPoint());

        QVERIFY(state().floatTexts().contains(note));
        QCOMPARE(note->position(), start + QPointF(200, 100));
        QVERIFY(!note->isSelected());
        // The note's ink is in the export at its new place, and no longer at the old one.
        const QImage image = exportNow();
        const auto inkIn = [&image](QRectF area) {
            // Half a point is one export pixel at ratio 2, so no pixel of the area is skipped.
            for (qreal y = area.top(); y < area.bottom(); y += 0.5)
                for (qreal x = area.left(); x < area.right(); x += 0.5)
                    if (!isGrey(exportedAt(image, {x, y})))
                        return true;
            return false;
        };
        QVERIFY(inkIn(QRectF(note->position(), note->size())));
        // This only works because the note is smaller than the shift in at least one direction;
        // otherwise the new ink would reach into the old area.
        QVERIFY(!inkIn(QRectF(start, note->size())));
    }

    void noteDroppedOnTheTrashCanIsRemoved() {
        FloatTextModel *note = writeNote(u"删掉我"_s);
        QVERIFY(note);
        const QPointF grab = centre(*note);
        // The place where the can comes to rest, known before it has slid in.
        const QPointF bin = state().panelController().trashCanRect().center();
        QTest::mousePress(window(), Qt::LeftButton, {}, grab.toPoint());
        QTest::mouseMove(window(), bin.toPoint());
        // The can only starts sliding in: the overlap is judged against where it is drawn.
        QCOMPARE(child<TrashCanView>(u"trashCan"_s)->text(), u"移动到此处删除"_s);
        // Outlasts the slide; the small move after it gives the editor a new pointer event by
        // which to judge the overlap again.
        QTest::qWait(CustomImageEditor::slideMs + 100);
        QTest::mouseMove(window(), (bin + QPointF(1, 1)).toPoint());
        QCOMPARE(child<TrashCanView>(u"trashCan"_s)->text(), u"释放后删除"_s);
        QCOMPARE(child<QWidget>(u"trashCan"_s)->geometry(),
                 state().panelController().trashCanRect().toRect());
        // The note stays in sight above the can: its ink (0xFFFA4D32) shows on the red box.
        const QImage shown = m_editor->grab().toImage();
        // Only the part shared by note and can is searched. An empty overlap would make the search
        // below fail for the wrong reason, so it is ruled out first.
        const QRect over =
            child<QWidget>(u"trashCan"_s)->geometry() & QRectF(note->position(), note->size()).toRect();
        QVERIFY(!over.isEmpty());
        bool inkOverCan = false;
        for (int y = over.top(); y <= over.bottom() && !inkOverCan; ++y)
            for (int x = over.left(); x <= over.right() && !inkOverCan; ++x) {
                // The grabbed image is in device pixels, so the widget point is doubled. The ink
                // is 250, 77, 50: its green lies 27 above its blue, past the limit of 15, while a
                // mix of white and pure red gives 0.
                const QColor pixel = shown.pixelColor(QPointF(QPointF(x, y) * ratio).toPoint());
                // The can's own white on red blends to equal green and blue; the note's ink does not.
                inkOverCan = pixel.red() > 220 && pixel.green() - pixel.blue() > 15;
            }
        QVERIFY(inkOverCan);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, bin.toPoint());
        QVERIFY(state().floatTexts().isEmpty());
        QVERIFY(!state().panelController().trashCanVisible().value());
        QTRY_COMPARE(child<QWidget>(u"editorControlBar"_s)->y(),
                     windowSize.height() - EditorControlBar::barHeight);
    }

    // The content is PNG whatever the name says: the path ends in .jpg, yet the file must start
    // with the eight bytes of the PNG signature.
    void exportIsAPngOfTheCanvasTimesThePixelRatio() {
        click(u"toolBrush"_s);
        drag({100, 150}, {400, 150});
        confirmExport();
        const QString saved = m_folder.filePath(u"edited.jpg"_s);
        QTRY_COMPARE(m_edited, QStringList{saved});
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        file.close();
        // The format is given outright, as the suffix would suggest another one.
        const QImage written(saved, "PNG");
        const QSizeF canvas = m_editor->canvas()->canvasSize();
        QCOMPARE(canvas, QSizeF(1000, 1000.0 * 800 / 1200));
        // Rounded like the export: 1000 x 666.67 points become 2000 x 1333 pixels.
        QCOMPARE(written.size(),
                 QSize(int(std::lround(canvas.width() * ratio)), int(std::lround(canvas.height() * ratio))));
        QVERIFY(isRed(exportedAt(written, {250, 150})));
        QVERIFY(isGrey(exportedAt(written, {250, 300})));
        QTRY_VERIFY(!m_editor->findChild<QWidget *>(u"imageProcessingDialog"_s));
        QVERIFY(!state().isSaving());
    }

    // The second click comes before the question is answered and must not start a second export.
    void aDoubleConfirmExportsOnce() {
        click(u"editorDone"_s);
        click(u"editorDone"_s);
        ConfirmDialog *question = openConfirmation();
        QVERIFY(question);
        QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(m_edited.size(), 1);
        // "完成" once more after the export: nothing is written or called again.
        click(u"editorDone"_s);
        // A waiting comparison stops at its first match, so a late second export would only show
        // after this pause.
        QTest::qWait(200);
        QCOMPARE(m_edited.size(), 1);
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!(qobject_cast<ConfirmDialog *>(top) && top->isVisible()));
    }

    void declinedQuestionWritesNothing() {
        click(u"editorDone"_s);
        ConfirmDialog *question = openConfirmation();
        QVERIFY(question);
        QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
        // Only when saving has ended do the empty list and the absent file prove that nothing was
        // written.
        QTRY_VERIFY(!state().isSaving());
        QVERIFY(m_edited.isEmpty());
        QVERIFY(!QFile::exists(m_folder.filePath(u"edited.jpg"_s)));
    }

    void failedWriteLeavesNoFileAndKeepsTheMarks() {
        // A plain file named like the target's folder makes the path impossible to create,
        // whatever rights the user has.
        QFile blocker(m_folder.filePath(u"blocked"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString savePath = m_folder.filePath(u"blocked/edited.png"_s);
        openEditor(savePath);
        click(u"toolBrush"_s);
        drag({100, 150}, {400, 150});
        FloatTextModel *note = writeNote(u"保留"_s);
        QVERIFY(note);

        confirmExport();
        QTRY_VERIFY(!state().isSaving());
        QTRY_VERIFY(!Toast::activeToasts(m_editor.get()).isEmpty());
        QCOMPARE(Toast::activeToasts(m_editor.get()).constLast()->text(), u"图片保存失败，请重试"_s);
        QCOMPARE(Toast::activeToasts(m_editor.get()).constLast()->kind(), Toast::Kind::Error);
        QVERIFY(m_edited.isEmpty());
        QVERIFY(!QFile::exists(savePath));
        // Looks for partly written files as well, under any name that begins like the target's.
        QCOMPARE(QDir(m_folder.path()).entryList({u"edited*"_s}, QDir::AllEntries), QStringList());
        QVERIFY(m_editor->isVisible());
        QTRY_VERIFY(!m_editor->findChild<QWidget *>(u"imageProcessingDialog"_s));
        const QImage image = exportNow();
        QVERIFY(isRed(exportedAt(image, {250, 150})));
        // The very same note object must still be there, not a copy made after the failure.
        QCOMPARE(state().floatTexts(), QList<FloatTextModel *>{note});
        // The next try goes ahead once the folder can be written.
        QVERIFY(QFile::remove(blocker.fileName()));
        confirmExport();
        // With the blocking file gone there is no folder of that name either, so this success also
        // shows that the export creates it.
        QTRY_COMPARE(m_edited, QStringList{savePath});
    }

    void theDialogClosesOnBackWithoutACall() {
        m_editor.reset();
        QWidget owner;
        owner.resize(windowSize);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        bool called = false;
        bool closed = false;
        onFinished(ImgEditorService::editImageFromUrl(&owner, m_picture, m_folder.filePath(u"x.png"_s),
                                                      [&called](const QString &) { called = true; }),
                   &owner, [&closed] { closed = true; });
        QWidget *dialog = nullptr;
        // The assignment is part of the condition, so the dialog is looked up anew on each try
        // until it exists and is visible.
        QTRY_VERIFY((dialog = owner.findChild<QWidget *>(u"imageEditorDialog"_s)) && dialog->isVisible());
        auto *editor = dialog->findChild<CustomImageEditor *>();
        QVERIFY(editor);
        // The editor may take its final size after it is shown, and the back button is clicked
        // only then.
        QTRY_COMPARE(editor->size(), owner.size());
        QTest::mouseClick(editor->findChild<QAbstractButton *>(u"editorBack"_s), Qt::LeftButton);
        QTRY_VERIFY(closed);
        QVERIFY(!called);
    }

    void finishingClosesTheDialogBeforeTheCallerHearsOfIt() {
        m_editor.reset();
        QWidget owner;
        owner.resize(windowSize);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const QString savePath = m_folder.filePath(u"from-dialog.png"_s);
        QStringList edited;
        // Starts as true, so the check at the end also fails if the callback never ran.
        bool dialogShownAtCall = true;
        bool closed = false;
        onFinished(ImgEditorService::toImageEditor(&owner, m_picture, savePath,
                                                   [&](const QString &file) {
                                                       edited.append(file);
                                                       auto *dialog =
                                                           owner.findChild<QWidget *>(u"imageEditorDialog"_s);
                                                       // Recorded inside the callback, the one moment at
                                                       // which the order of closing and reporting can be
                                                       // seen.
                                                       dialogShownAtCall = dialog && dialog->isVisible();
                                                   }),
                   &owner, [&closed] { closed = true; });
        CustomImageEditor *editor = nullptr;
        QTRY_VERIFY((editor = owner.findChild<CustomImageEditor *>()) && editor->isPictureReady());
        QTest::mouseClick(editor->findChild<QAbstractButton *>(u"editorDone"_s), Qt::LeftButton);
        ConfirmDialog *question = openConfirmation();
        QVERIFY(question);
        QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(closed);
        QCOMPARE(edited, QStringList{savePath});
        QVERIFY(!dialogShownAtCall);
        QVERIFY(QFile::exists(savePath));
    }

    void aMissingPictureIsReportedOnTheConsole() {
        QStringList lines;
        Console::setSink([&lines](const QString &line) { lines.append(line); });
        bool closed = false;
        onFinished(ImgEditorService::editImageFromUrl(m_editor.get(), m_folder.filePath(u"missing.jpg"_s),
                                                      m_folder.filePath(u"x.png"_s), [](const QString &) {}),
                   m_editor.get(), [&closed] { closed = true; });
        // The task has to finish on failure as well, otherwise a caller waiting for it would hang.
        QTRY_VERIFY(closed);
        // The sink holds a reference to the local list and must not outlive it.
        Console::setSink(nullptr);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.constFirst().startsWith(u"Error editing image: "_s));
        // Searched from the window down, so a dialog placed beside the editor would be found too.
        QVERIFY(!m_editor->window()->findChild<QWidget *>(u"imageEditorDialog"_s));
    }
};

int main(int argc, char **argv) {
    // Qt reads the variable while QApplication starts, so it has to be set before that. It is
    // built from ratio, which keeps the scaling and the pixel lookups in step.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(ratio));
    TestEnvironment environment;
    QApplication app(argc, argv);
    // Set before the first editor is made, so that its assets are found in the source tree.
    Assets::setDirectory(TestEnvironment::sourceAssetsDirectory());
    ImageEditorTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_imageEditor.moc"
