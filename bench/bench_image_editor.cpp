// The image editor on a 6000 × 4000 JPEG in a 1000 × 600 window, offscreen.
//
// Reports: the time from showing the editor to its first frame with the picture (decoded once,
// at display size, on a worker thread) and the longest stall of the UI thread meanwhile; the
// cost of each frame while a stroke is drawn with the mouse over 200 finished strokes in five
// frozen layers and 20 notes (the mouse move, the stroke's growth and the repaint it causes);
// the memory in use; and the export of the 1000 × 667 canvas at pixel ratio 2 (the capture on
// the UI thread, then PNG encoding and the atomic write). Run from the build folder:
//   bench/bench_image_editor [--frames 400] [--scale 1]
#include "benchSupport.h"

#include "controls/assets.h"
#include "controls/image_editor/customImageEditor.h"
#include "controls/image_editor/editorCanvas.h"
#include "controls/theme.h"
#include "provider/editor/customImageEditorState.h"
#include "provider/editor/editorExport.h"
#include "provider/editor/floatTextModel.h"
#include "provider/editor/signatureController.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

// A photograph-like picture: gradients with fine noise, so that the JPEG is as large and as
// slow to decode as a camera's.
bool writePhotograph(const QString &path) {
    QImage picture(6000, 4000, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 6000, 4000);
    sky.setColorAt(0, QColor(0x5A, 0x8F, 0xC8));
    sky.setColorAt(0.6, QColor(0xE8, 0xC9, 0x9B));
    sky.setColorAt(1, QColor(0x3E, 0x6B, 0x3C));
    painter.fillRect(picture.rect(), sky);
    painter.end();
    QRandomGenerator noise(7);
    for (int y = 0; y < picture.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int grain = int(noise.bounded(24)) - 12;
            const QRgb pixel = row[x];
            row[x] = qRgb(std::clamp(qRed(pixel) + grain, 0, 255), std::clamp(qGreen(pixel) + grain, 0, 255),
                          std::clamp(qBlue(pixel) + grain, 0, 255));
        }
    }
    return picture.save(path, "JPG", 90);
}

struct Spread {
    double median = 0;
    double p95 = 0;
    double max = 0;
};

Spread spread(QList<double> values) {
    if (values.isEmpty())
        return {};
    std::sort(values.begin(), values.end());
    const auto at = [&values](double share) {
        return values.at(
            std::min<qsizetype>(values.size() - 1, qsizetype(std::ceil(share * values.size())) - 1));
    };
    return {at(0.5), at(0.95), values.constLast()};
}

// A wavy stroke across the canvas, `points` long.
void drawStroke(SignatureController &layer, QPointF from, int points) {
    layer.pointerDown(0, from);
    for (int i = 1; i < points; ++i)
        layer.pointerMove(0, from + QPointF(i * 4.0, 25 * std::sin(i / 6.0)));
    layer.pointerUp(0, from + QPointF(points * 4.0, 0));
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir home;
    BenchSupport::usePrivateHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The scale factor must be known before the application exists.
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--scale") == 0)
            qputenv("QT_SCALE_FACTOR", argv[i + 1]);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({u"frames"_s, u"Mouse moves of the stroke drawn while timing."_s, u"N"_s, u"400"_s});
    parser.addOption({u"scale"_s, u"Device pixels per logical pixel of the window."_s, u"R"_s, u"1"_s});
    parser.process(app);
    Theme::apply(app);
    Assets::setDirectory(QStringLiteral(TW_SOURCE_ASSETS));
    const int frames = parser.value(u"frames"_s).toInt();

    QTemporaryDir work;
    const QString photo = work.filePath(u"photo.jpg"_s);
    if (!writePhotograph(photo)) {
        out << "cannot write the picture\n";
        return 1;
    }
    out << "picture: 6000 x 4000 JPEG, " << QFileInfo(photo).size() / 1024
        << " KiB; window 1000 x 600 at ratio " << parser.value(u"scale"_s) << Qt::endl;
    // The peak from here on is the editor's, not that of drawing the test picture.
    QFile peak(u"/proc/self/clear_refs"_s);
    if (peak.open(QIODevice::WriteOnly))
        peak.write("5");
    peak.close();
    const qint64 rssBefore = BenchSupport::rssKb("VmRSS:");

    // 1. First frame with the picture, and how long the UI thread stood still meanwhile.
    CustomImageEditor editor(
        photo, [](const QString &) {}, work.filePath(u"edited.png"_s));
    editor.resize(1000, 600);
    QElapsedTimer clock;
    double longestStallMs = 0;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestStallMs = std::max(longestStallMs, double(now - lastTick) / 1e6);
        lastTick = now;
    });
    clock.start();
    ticker.start();
    editor.show();
    if (!QTest::qWaitFor([&editor] { return editor.isPictureReady(); }, 30'000)) {
        out << "the picture did not load\n";
        return 1;
    }
    editor.canvas()->viewport()->repaint();
    const double firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
    ticker.stop();
    out << "first frame with the picture: " << firstFrameMs << " ms; longest UI stall meanwhile "
        << longestStallMs << " ms" << Qt::endl;

    // 2. 200 finished strokes in five frozen layers, 20 notes, then a live stroke.
    CustomImageEditorState &state = editor.state();
    for (int layer = 0; layer < 5; ++layer) {
        state.selectColor(ImageEditorPalette::colors[std::size_t(layer)]);
        for (int stroke = 0; stroke < 40; ++stroke)
            drawStroke(state.painterController(),
                       QPointF(20 + (stroke % 4) * 40, 40 + layer * 100 + stroke * 2.2), 60);
    }
    state.selectColor(ImageEditorPalette::colors[5]);
    for (int note = 0; note < 20; ++note)
        state.notePageClosed(new FloatTextModel(u"批注 %1：这里再调亮一点"_s.arg(note),
                                                {Qt::red, 18, note % 2 == 0}, 40 + (note % 4) * 230,
                                                60 + (note / 4) * 100));
    state.tapBrush();
    QTest::qWait(50);

    // Counts the canvas' paints, so that every timed frame is known to have painted.
    class PaintCounter : public QObject {
    public:
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    editor.canvas()->viewport()->installEventFilter(&counter);

    QWindow *window = editor.windowHandle();
    QList<double> frameMs;
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(100, 300));
    QCoreApplication::processEvents();
    for (int frame = 0; frame < frames; ++frame) {
        // Every position differs from the last: Qt drops a move that goes nowhere.
        const int step = frame + 1;
        const QPoint position(100 + (step * 2) % 800, 300 + int(120 * std::sin(step / 15.0)));
        QElapsedTimer timer;
        timer.start();
        const int paintsBefore = counter.paints;
        QTest::mouseMove(window, position);
        // The scene collects the change and asks the viewport to repaint in turns of its own.
        while (counter.paints == paintsBefore && timer.elapsed() < 100)
            QCoreApplication::processEvents();
        frameMs.append(double(timer.nsecsElapsed()) / 1e6);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(100, 300));
    const Spread frameSpread = spread(frameMs);
    out << "frame while drawing (" << frames
        << " moves over 200 strokes in 5 frozen layers, 20 notes): median " << frameSpread.median
        << " ms, p95 " << frameSpread.p95 << " ms, max " << frameSpread.max << " ms (" << counter.paints
        << " paints)" << Qt::endl;

    // The heaviest frames: panning the zoomed picture repaints the whole canvas every move.
    state.tapBrush();
    QWheelEvent zoom(QPointF(500, 300), editor.mapToGlobal(QPointF(500, 300)), {}, QPoint(0, 480),
                     Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.canvas()->viewport(), &zoom);
    QList<double> panMs;
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(300, 300));
    for (int frame = 0; frame < 100; ++frame) {
        QElapsedTimer timer;
        timer.start();
        const int paintsBefore = counter.paints;
        QTest::mouseMove(window, QPoint(300 + (frame % 2 ? 3 : -3) * (frame + 1), 300));
        while (counter.paints == paintsBefore && timer.elapsed() < 100)
            QCoreApplication::processEvents();
        panMs.append(double(timer.nsecsElapsed()) / 1e6);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 300));
    const Spread panSpread = spread(panMs);
    out << "frame while panning the zoomed picture (whole canvas repainted): median " << panSpread.median
        << " ms, p95 " << panSpread.p95 << " ms, max " << panSpread.max << " ms" << Qt::endl;

    // 3. Memory.
    out << "memory: VmRSS " << BenchSupport::rssKb("VmRSS:") / 1024 << " MiB (" << rssBefore / 1024
        << " MiB before the editor), peak VmHWM " << BenchSupport::rssKb("VmHWM:") / 1024 << " MiB"
        << Qt::endl;

    // 4. Export of the canvas at ratio 2.
    QList<double> captureMs;
    QList<double> writeMs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QImage capture = editor.canvas()->capture(2);
        captureMs.append(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        const QString error = EditorExport::write(capture, work.filePath(u"edited.png"_s));
        writeMs.append(double(timer.nsecsElapsed()) / 1e6);
        if (!error.isEmpty()) {
            out << "export failed: " << error << Qt::endl;
            return 1;
        }
        if (run == 0)
            out << "export: " << capture.width() << " x " << capture.height() << " px, "
                << QFileInfo(work.filePath(u"edited.png"_s)).size() / 1024 << " KiB" << Qt::endl;
    }
    const Spread capture = spread(captureMs);
    const Spread write = spread(writeMs);
    out << "export of 5: capture median " << capture.median << " ms (max " << capture.max
        << "), encode + write median " << write.median << " ms (max " << write.max << "), total median "
        << capture.median + write.median << " ms" << Qt::endl;
    return 0;
}
