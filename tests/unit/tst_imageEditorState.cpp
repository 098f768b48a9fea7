/*
 * Exercises the state behind an image editor without showing a window: pen strokes in coloured
 * layers, the tool buttons, rotation, text notes dragged to a trash can, picture measuring and
 * decoding, painting, pan and zoom, and export. CustomImageEditorState ties the parts together: it
 * hands out the layer being drawn on, keeps the notes and the rotation, and exposes the panel
 * controller that holds the current tool, which bars show and the drag under way. The tests call
 * the same methods the canvas would, in pointer order of down, moves and up, and then read the
 * resulting values. The remaining classes are tested on their own.
 */
#include "provider/editor/customImageEditorState.h"
#include "provider/editor/editorExport.h"
#include "provider/editor/editorPicture.h"
#include "provider/editor/floatTextModel.h"
#include "provider/editor/panZoom.h"
#include "provider/editor/signatureController.h"
#include "provider/editor/strokePainter.h"
#include "provider/editor/textNoteDraft.h"

#include "testEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int mouse = 0;
constexpr QRgb blue = ImageEditorPalette::colors[3];

// A stroke from `from` to `to` in `steps` moves, as the canvas reports a drag.
void drawStroke(SignatureController &layer, QPointF from, QPointF to, int steps = 6, int device = mouse) {
    // Gives steps + 2 points: one for the press, one per move and one for the release. The last
    // move already lands on `to`, so the release repeats that position.
    layer.pointerDown(device, from);
    for (int step = 1; step <= steps; ++step)
        layer.pointerMove(device, from + (to - from) * step / steps);
    layer.pointerUp(device, to);
}

// The start of a stroke is enough to tell the strokes in these tests apart. constFirst() needs at
// least one point in each stroke.
QList<QPointF> strokeStarts(const SignatureController &layer) {
    QList<QPointF> starts;
    for (const StrokePoints &stroke : layer.strokes())
        starts.append(stroke.constFirst().position);
    return starts;
}

// A note of a known size, as the canvas measures it.
FloatTextModel *noteAt(CustomImageEditorState &state, QPointF position, QSizeF size = {80, 30}) {
    // The size is set by hand because no canvas runs here, and the overlap with the trash can
    // depends on it. notePageClosed() hands the note over to the state; the pointer returned is
    // for looking at it and must not be deleted by the test.
    auto *note = new FloatTextModel(u"改这里"_s, {Qt::red, 20, false}, position.x(), position.y());
    note->setSize(size);
    state.notePageClosed(note);
    return note;
}

} // namespace

class ImageEditorStateTest : public QObject {
    Q_OBJECT

private slots:
    void undoStepsBackStrokeByStrokeAndStopsAtEmpty() {
        SignatureController layer(Qt::red);
        drawStroke(layer, {10, 10}, {90, 10});
        drawStroke(layer, {10, 50}, {90, 50});
        QCOMPARE(strokeStarts(layer), (QList<QPointF>{{10, 10}, {10, 50}}));

        layer.undo();
        QCOMPARE(strokeStarts(layer), QList<QPointF>{QPointF(10, 10)});
        // What undo takes away is kept in redo(), one entry per step. The third undo finds nothing
        // to take, so redo() stays at 2.
        QCOMPARE(layer.redo().size(), 1);
        layer.undo();
        QVERIFY(layer.points().value().isEmpty());
        layer.undo();
        QVERIFY(layer.points().value().isEmpty());
        QCOMPARE(layer.redo().size(), 2);

        // A new stroke after undoing starts from what is shown, and clears what undo took away.
        drawStroke(layer, {20, 80}, {60, 80});
        QCOMPARE(strokeStarts(layer), QList<QPointF>{QPointF(20, 80)});
        QVERIFY(layer.redo().isEmpty());
    }

    void strokeBeginsAndEndsWithTaps() {
        SignatureController layer(Qt::red);
        drawStroke(layer, {0, 0}, {30, 0}, 3);
        const StrokePoints points = layer.points().value();
        // One press, three moves and one release make five points. The first and last are taps,
        // which mark where a stroke begins and ends, and the whole stroke is a single history
        // entry, so one undo removes all of it.
        QCOMPARE(points.size(), 5);
        QCOMPARE(points.constFirst().type, PointType::tap);
        QCOMPARE(points.constLast().type, PointType::tap);
        QCOMPARE(points.at(1).type, PointType::move);
        QCOMPARE(layer.history().size(), 1);
    }

    void aSecondPointerIsIgnoredWhileOneIsTracked() {
        SignatureController layer(Qt::red);
        layer.pointerDown(1, {0, 0});
        // Pointer 2 goes through a whole press, move and release while pointer 1 is down. None of
        // it adds a point, and its release must not end the stroke of pointer 1, which finishes
        // with its own three points.
        layer.pointerDown(2, {50, 50});
        layer.pointerMove(2, {60, 60});
        layer.pointerUp(2, {60, 60});
        layer.pointerMove(1, {10, 0});
        layer.pointerUp(1, {20, 0});
        QCOMPARE(layer.strokes().size(), 1);
        QCOMPARE(layer.points().value().size(), 3);
        QCOMPARE(layer.history().size(), 1);
        QVERIFY(!layer.isTracking());
    }

    void redStrokesSurviveABlueUndo() {
        CustomImageEditorState state;
        QCOMPARE(state.painterColor(), QColor(Qt::red));
        drawStroke(state.painterController(), {10, 10}, {90, 10});
        // painterController() returns the layer being drawn on, which is another one after the
        // colour change. The address of the red layer is therefore taken now.
        SignatureController *red = &state.painterController();

        state.selectColor(blue);
        QCOMPARE(state.brushLayers().size(), 2);
        QCOMPARE(state.painterColor(), QColor::fromRgba(blue));
        QCOMPARE(state.panelController().colorSelected().value(), blue);
        drawStroke(state.painterController(), {10, 40}, {90, 40});

        // One undo removes the only blue stroke. The other two find the blue layer empty and must
        // not reach into the red one below it.
        state.undo();
        state.undo();
        state.undo();
        QVERIFY(state.painterController().points().value().isEmpty());
        QCOMPARE(strokeStarts(*red), QList<QPointF>{QPointF(10, 10)});
        QCOMPARE(red->color(), QColor(Qt::red));
    }

    void colourChangesFreezeOnlyLayersWithStrokes() {
        CustomImageEditorState state;
        QList<SignatureController *> frozen;
        connect(&state, &CustomImageEditorState::layerFrozen, this,
                [&frozen](SignatureController *layer) { frozen.append(layer); });

        // The first palette colour is shown selected, yet the first layer draws in standard red:
        // choosing it is a change.
        state.selectColor(ImageEditorPalette::colors[0]);
        // The first layer has no strokes yet, so it is simply recoloured: no second layer appears
        // and no signal is sent.
        QCOMPARE(state.brushLayers().size(), 1);
        QCOMPARE(state.painterColor(), QColor::fromRgba(ImageEditorPalette::colors[0]));
        QVERIFY(frozen.isEmpty());

        state.selectColor(ImageEditorPalette::colors[0]);
        QCOMPARE(state.brushLayers().size(), 1);

        // From here the layer holds a stroke, so the next colour change freezes it and adds a
        // fresh layer behind it in the list. The frozen layer keeps its place at the front.
        drawStroke(state.painterController(), {0, 0}, {40, 40});
        SignatureController *first = &state.painterController();
        state.selectColor(blue);
        QCOMPARE(frozen, QList<SignatureController *>{first});
        QCOMPARE(state.brushLayers().size(), 2);
        QCOMPARE(state.brushLayers().constFirst(), first);
    }

    void toolButtons() {
        CustomImageEditorState state;
        const EditorPanelController &panel = state.panelController();
        QVERIFY(!state.layersTakePointer());
        state.tapBrush();
        QCOMPARE(panel.operateType().value(), OperateType::brush);
        QVERIFY(state.layersTakePointer());
        // A second tap on the current tool switches it off again.
        state.tapBrush();
        QCOMPARE(panel.operateType().value(), OperateType::non);

        // tapText() answers whether a note page should open. While it is open both bars are
        // hidden, and notePageClosed() brings them back even when it is given null because no note
        // was made.
        QVERIFY(state.tapText());
        QCOMPARE(panel.operateType().value(), OperateType::text);
        QVERIFY(!panel.appBarVisible().value());
        QVERIFY(!panel.controlBarVisible().value());
        state.notePageClosed(nullptr);
        QVERIFY(panel.appBarVisible().value());
        QVERIFY(panel.controlBarVisible().value());
        QVERIFY(state.floatTexts().isEmpty());
        // "批注" is still current: its next tap only leaves the mode.
        QVERIFY(!state.tapText());
        QCOMPARE(panel.operateType().value(), OperateType::non);
        QVERIFY(panel.controlBarVisible().value());
    }

    // Odd taps turn the picture and even taps only leave the mode, so the turns are half the taps,
    // rounded up: 5 taps give 3 turns. The count is not wrapped after a full circle, hence 4 and
    // not 0 for eight taps.
    void rotationTaps_data() {
        QTest::addColumn<int>("taps");
        QTest::addColumn<int>("turns");
        QTest::addColumn<OperateType>("tool");
        QTest::newRow("one tap turns") << 1 << 1 << OperateType::rotated;
        QTest::newRow("the second leaves the mode") << 2 << 1 << OperateType::non;
        QTest::newRow("the third turns again") << 3 << 2 << OperateType::rotated;
        QTest::newRow("five taps") << 5 << 3 << OperateType::rotated;
        QTest::newRow("eight taps, a whole turn") << 8 << 4 << OperateType::non;
    }
    void rotationTaps() {
        QFETCH(int, taps);
        QFETCH(int, turns);
        QFETCH(OperateType, tool);
        CustomImageEditorState state;
        for (int tap = 0; tap < taps; ++tap)
            state.tapRotate();
        QCOMPARE(state.rotateTurns().value(), turns);
        QCOMPARE(state.panelController().operateType().value(), tool);
        state.resetRotation();
        QCOMPARE(state.rotateTurns().value(), 0);
    }

    void anotherToolInterruptsRotation() {
        CustomImageEditorState state;
        state.tapRotate();
        // Choosing the brush ends the rotation mode, so the next rotate tap turns again. Without
        // it the second tap would only have left the mode, with one turn counted.
        state.tapBrush();
        state.tapRotate();
        QCOMPARE(state.rotateTurns().value(), 2);
    }

    void draggedNote_data() {
        QTest::addColumn<QPointF>("release");
        QTest::addColumn<bool>("removed");
        // The trash can of a 1000 × 600 window: (400, 443) to (553, 520).
        QTest::newRow("on the trash can") << QPointF(470, 480) << true;
        // The note is held at its middle, 40 right of and 15 below its corner, so here it covers
        // (325, 415) to (405, 445) and overlaps the can by 5 × 2. The pointer itself is outside
        // the can: the note's rectangle decides, not the pointer.
        QTest::newRow("over its corner") << QPointF(365, 430) << true;
        // The note reaches from x = 310 to 390 and ends 10 short of the can.
        QTest::newRow("just beside it") << QPointF(350, 480) << false;
        QTest::newRow("far away") << QPointF(700, 100) << false;
    }
    void draggedNote() {
        QFETCH(QPointF, release);
        QFETCH(bool, removed);
        CustomImageEditorState state;
        EditorPanelController &panel = state.panelController();
        panel.setWindowSize({1000, 600});
        QCOMPARE(panel.trashCanRect(), QRectF(400, 443, 153, 77));
        FloatTextModel *note = noteAt(state, {100, 100});
        // A second note that is not dragged, so the count afterwards shows that only the dragged
        // one was removed.
        noteAt(state, {300, 300});

        const QPointF grab(140, 115);
        panel.startTextDrag(note, grab);
        const QPointF delta = release - grab;
        // Takes the movement since the last call and the pointer's present position. The two
        // halves add up to the whole delta, so the note has to end at its start plus that delta.
        panel.dragTextBy(delta / 2, grab + delta / 2);
        panel.dragTextBy(delta / 2, release);
        QVERIFY(note->isSelected());
        QVERIFY(panel.trashCanVisible().value());
        QVERIFY(!panel.appBarVisible().value() && !panel.controlBarVisible().value());
        QCOMPARE(panel.trashCanColor().value(), removed ? EditorPanelController::trashCanActiveColor
                                                        : EditorPanelController::trashCanIdleColor);

        state.endTextDrag();
        // After a drop on the can only the address is compared. The note is not read in that case,
        // because removal may have ended its life.
        QCOMPARE(state.floatTexts().contains(note), !removed);
        QCOMPARE(state.floatTexts().size(), removed ? 1 : 2);
        if (!removed) {
            QCOMPARE(note->position(), QPointF(100, 100) + delta);
            QVERIFY(!note->isSelected());
        }
        QCOMPARE(panel.moveStuff(), MoveStuff::non);
        QVERIFY(!panel.trashCanVisible().value());
        QCOMPARE(panel.trashCanColor().value(), EditorPanelController::trashCanIdleColor);
        QVERIFY(panel.appBarVisible().value() && panel.controlBarVisible().value());
    }

    void overlapFollowsTheTrashCanAsShown() {
        CustomImageEditorState state;
        EditorPanelController &panel = state.panelController();
        panel.setWindowSize({1000, 600});
        FloatTextModel *note = noteAt(state, {100, 100});
        // Still sliding in, well below its place.
        panel.setTrashCanShownRect(QRectF(400, 560, 153, 77));
        panel.startTextDrag(note, {140, 115});
        // The note now covers (430, 465) to (510, 495), inside the can's resting place but above
        // the rectangle shown, which starts at y = 560. The colour has to stay idle.
        panel.dragTextBy({330, 365}, {470, 480});
        QCOMPARE(panel.trashCanColor().value(), EditorPanelController::trashCanIdleColor);
        panel.setTrashCanShownRect(panel.trashCanRect());
        // The can has arrived at its place, and one more pixel of movement makes the overlap be
        // judged again, this time as a hit.
        panel.dragTextBy({0, 1}, {470, 481});
        QCOMPARE(panel.trashCanColor().value(), EditorPanelController::trashCanActiveColor);
    }

    void cancelledDragKeepsTheNoteAndBringsTheBarsBack() {
        CustomImageEditorState state;
        EditorPanelController &panel = state.panelController();
        panel.setWindowSize({1000, 600});
        FloatTextModel *note = noteAt(state, {100, 100});
        panel.startTextDrag(note, {140, 115});
        panel.dragTextBy({330, 365}, {470, 480});
        // The note is right over the can when the drag is cancelled. It must survive, since only
        // endTextDrag() on the state drops a note, and the panel has to forget it and restore the
        // bars as after a normal end.
        panel.cancelTextDrag();
        QVERIFY(state.floatTexts().contains(note));
        QCOMPARE(panel.movingText(), nullptr);
        QVERIFY(panel.controlBarVisible().value());
        QVERIFY(!panel.trashCanVisible().value());
    }

    // The height is the window width times the picture's height over its width: 6000 × 4000 in a
    // window of 1000 gives about 666.7. A small picture is enlarged by the same rule, so 100 × 50
    // becomes 500 high.
    void measuringThePicture_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<qreal>("height");
        QTest::newRow("landscape") << QSize(6000, 4000) << 1000 << 1000.0 * 4000 / 6000;
        QTest::newRow("portrait") << QSize(1080, 1920) << 1000 << 1000.0 * 1920 / 1080;
        QTest::newRow("small picture") << QSize(100, 50) << 1000 << 500.0;
    }
    void measuringThePicture() {
        QFETCH(QSize, picture);
        QFETCH(int, windowWidth);
        QFETCH(qreal, height);
        CustomImageEditorState state;
        // Unset until a picture has been measured. The value is an optional, so it is checked
        // before it is dereferenced.
        QVERIFY(!state.imageDisplayHeight().value());
        state.measurePicture(picture, windowWidth);
        QVERIFY(state.imageDisplayHeight().value());
        QVERIFY(qFuzzyCompare(*state.imageDisplayHeight().value(), height));
    }

    void undecodablePictureLeavesTheHeightUnset() {
        CustomImageEditorState state;
        // A default QSize is empty, and dividing by its width would make no sense, so the height
        // stays unset. Decoding a file that is no picture reports the same way, through an empty
        // source size and a null image.
        state.measurePicture({}, 1000);
        QVERIFY(!state.imageDisplayHeight().value());
        QTemporaryDir folder;
        QFile notAPicture(folder.filePath(u"broken.jpg"_s));
        QVERIFY(notAPicture.open(QIODevice::WriteOnly));
        notAPicture.write("not a picture at all");
        notAPicture.close();
        const EditorPicture picture = EditorPicture::decode(notAPicture.fileName(), 1000, 1);
        QVERIFY(picture.sourceSize.isEmpty());
        QVERIFY(picture.image.isNull());
    }

    void pictureIsDecodedAtDisplaySize() {
        QTemporaryDir folder;
        QImage source(3000, 2000, QImage::Format_RGB32);
        source.fill(Qt::darkCyan);
        const QString path = folder.filePath(u"big.jpg"_s);
        QVERIFY(source.save(path, "JPG"));
        const EditorPicture picture = EditorPicture::decode(path, 500, 2);
        QCOMPARE(picture.sourceSize, QSize(3000, 2000));
        // 500 wide at a pixel ratio of 2 makes 1000 real pixels, and 2000 × 1000 / 3000 = 666.7
        // rounds to 667. The source size still reports the full picture, which is what the display
        // height is worked out from.
        QCOMPARE(picture.image.size(), QSize(1000, 667));
        QCOMPARE(picture.image.devicePixelRatio(), 2.0);
    }

    void noteDraft() {
        TextNoteDraft draft;
        QCOMPARE(draft.fontSize().value(), 20);
        QCOMPARE(draft.color().value(), 0xFFFA4D32u);
        QVERIFY(!draft.bold().value());
        // Twenty steps are more than the range holds, so both loops end at a limit: 36 at the top
        // and 14 at the bottom. setFontSize() is held to the same range, and 50 becomes 36.
        for (int i = 0; i < 20; ++i)
            draft.grow();
        QCOMPARE(draft.fontSize().value(), 36);
        for (int i = 0; i < 20; ++i)
            draft.shrink();
        QCOMPARE(draft.fontSize().value(), 14);
        draft.setFontSize(50);
        QCOMPARE(draft.fontSize().value(), 36);
        draft.toggleBold();
        draft.setColor(blue);

        // finish() returns a new note that belongs to the caller, or null when the text is only
        // white space, as the last check shows. The text may therefore be blank without anything
        // having to be deleted.
        std::unique_ptr<FloatTextModel> note(draft.finish(u"调亮一点"_s, QPointF(24, 64)));
        QVERIFY(note);
        QCOMPARE(note->text(), u"调亮一点"_s);
        QCOMPARE(note->style(), (FloatTextStyle{QColor::fromRgba(blue), 36, true}));
        // The x of the given point is kept, while y is moved up by 44, from 64 to 20.
        QCOMPARE(note->position(), QPointF(24, 20));
        QVERIFY(!note->isSelected());

        // Without a known point the note gets a fallback position instead of being lost.
        std::unique_ptr<FloatTextModel> lost(draft.finish(u"x"_s, std::nullopt, 10));
        QCOMPARE(lost->position(), QPointF(100, 200));
        QCOMPARE(draft.finish(u"  \n "_s, QPointF(0, 0)), nullptr);
    }

    // A stroke has two points more than it has moves. Up to three points are painted as a dot, and
    // a line starts at four.
    void strokesPaint_data() {
        QTest::addColumn<int>("moves");
        QTest::addColumn<bool>("dot");
        QTest::newRow("a click: two points") << 0 << true;
        QTest::newRow("three points") << 1 << true;
        QTest::newRow("four points draw a line") << 2 << false;
    }
    void strokesPaint() {
        QFETCH(int, moves);
        QFETCH(bool, dot);
        SignatureController layer(Qt::red);
        layer.pointerDown(mouse, {50, 50});
        for (int move = 1; move <= moves; ++move)
            layer.pointerMove(mouse, {50.0 + 20 * move, 50});
        layer.pointerUp(mouse, {50.0 + 20 * moves, 50});

        QImage image(120, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        StrokePainter::paint(painter, layer.strokes(), layer.color(), SignatureController::strokeWidth);
        painter.end();

        // Compares with pure red, so a pixel that is only partly covered does not count as
        // painted.
        const auto red = [&image](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::red); };
        QVERIFY(red(50, 50));
        // A dot reaches 5 pixels around its point in every direction; a line only 2.5 across.
        QCOMPARE(red(50, 46), dot);
        // (46, 50) lies 4 left of the starting point, within a dot's reach but beyond the end of a
        // line that runs to the right. (50, 46) tells the two apart in the same way across the
        // line.
        QCOMPARE(red(46, 50), dot);
        QVERIFY(image.pixelColor(50, 43) == QColor(Qt::white));
        // The line runs from x = 50 to 90 and covers 80. In the dot rows the points lie at 50 and
        // at most 70, so 80 stays white.
        QCOMPARE(red(80, 50), !dot);
    }

    void panAndZoomStayWithinTheBox() {
        PanZoom view;
        view.setBox({1000, 600});
        // At scale 1 the picture just fills the box, which leaves no room to pan.
        view.panBy({50, 50});
        QCOMPARE(view.offset(), QPointF(0, 0));
        view.zoomAt({500, 300}, 2);
        QCOMPARE(view.scale(), 2.0);
        // The point under the pointer stays where it is: 500 - 500 × 2 = -500 and 300 - 300 × 2 =
        // -300.
        QCOMPARE(view.offset(), QPointF(-500, -300));
        view.panBy({-2000, 2000});
        // At scale 2 the content is 2000 × 1200, so x may go from -1000 to 0 and y from -600 to 0.
        // The move would lead to (-2500, 1700) and is held at the nearest edges.
        QCOMPARE(view.offset(), QPointF(-1000, 0));
        view.zoomAt({0, 0}, 100);
        QCOMPARE(view.scale(), PanZoom::maxScale);
        view.zoomAt({0, 0}, 0.001);
        QCOMPARE(view.scale(), PanZoom::minScale);
        // Zooming out to the smallest scale also brings the offset back, or the picture would stay
        // shifted.
        QCOMPARE(view.offset(), QPointF(0, 0));
    }

    void exportIsPngWhateverTheExtension() {
        QTemporaryDir folder;
        QImage capture(40, 30, QImage::Format_ARGB32_Premultiplied);
        capture.fill(Qt::blue);
        const QString path = folder.filePath(u"edited.jpg"_s);
        // write() returns an error text, and an empty string means success. The failure test below
        // reads it the other way round.
        QCOMPARE(EditorExport::write(capture, path), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first eight bytes are the PNG signature, which proves the format independently of
        // the .jpg name. PNG is lossless, so the pixel read back can be compared exactly.
        QCOMPARE(file.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        file.close();
        const QImage back(path);
        QCOMPARE(back.size(), QSize(40, 30));
        QCOMPARE(back.pixelColor(5, 5), QColor(Qt::blue));
        // Nothing but the file itself is left in the folder.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"edited.jpg"_s});
    }

    void failedExportLeavesNoFile() {
        QTemporaryDir folder;
        // The save path's folder is a file: nothing can be created there.
        QFile blocker(folder.filePath(u"blocked"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QImage capture(10, 10, QImage::Format_ARGB32_Premultiplied);
        capture.fill(Qt::red);
        const QString path = folder.filePath(u"blocked/edited.png"_s);
        QVERIFY(!EditorExport::write(capture, path).isEmpty());
        QVERIFY(!QFile::exists(path));
        // A null image must be refused as well. The listing below shows that this attempt left no
        // empty.png behind.
        QVERIFY(!EditorExport::write(QImage(), folder.filePath(u"empty.png"_s)).isEmpty());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"blocked"_s});
    }
};

TW_TEST_MAIN_IMPL(ImageEditorStateTest, QGuiApplication, (void)0)
#include "tst_imageEditorState.moc"
