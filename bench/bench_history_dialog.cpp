// The history dialog of one retouched picture with ten earlier versions: compressed copies
// (1620 × 1080 JPEGs, what the workspace makes of 6000 × 4000 originals), every one found through
// a record of the ordinary box, as after the workspace has shown them once. Measured in a
// 1280 × 800 window, offscreen:
// - open: from creating the dialog to the first version's view painted with both pictures, cold
//   (the local copies decoded for the first time) and warm (the decoded pictures in memory);
// - drag: one slider step and the synchronous repaint of that view, over 200 steps;
// - memory: the decoded pictures the cache holds and the views that hold any.
#include "benchSupport.h"

#include "controls/assets.h"
#include "controls/beforeAfter.h"
#include "globalData.h"
#include "imagecache/networkImageCache.h"
#include "models/hiveAdapter/cachedImage.h"
#include "pages/orderPages/refinedHistoryDialog.h"
#include "provider/common/cloudDiskPictures.h"
#include "provider/workspace/refinedHistory.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/baiduImageCache.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/baiduDisk/cloudDiskImageSource.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/hiveServe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSlider>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEarlierVersions = 10;
const QSize kCompressed(1620, 1080);
const QString kRefined = u"/apps/Tarnwick/9001_林小满/压缩/已精修"_s;

// A photograph-like compressed copy: a gradient, soft shapes and noise, so decoding costs what a
// real picture costs.
QImage photograph(int seed) {
    QImage image(kCompressed, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kCompressed.width(), kCompressed.height());
    gradient.setColorAt(0, QColor::fromHsv(seed * 31 % 360, 180, 220));
    gradient.setColorAt(1, QColor::fromHsv((seed * 31 + 140) % 360, 150, 80));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(quint32(seed + 1));
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 120, 200, 90));
        painter.drawEllipse(QPoint(random.bounded(kCompressed.width()), random.bounded(kCompressed.height())),
                            random.bounded(40, 300), random.bounded(40, 300));
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + noise, 0, 255), std::clamp(qGreen(p) + noise, 0, 255),
                           std::clamp(qBlue(p) + noise, 0, 255));
        }
    }
    return image;
}

double percentile(QList<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values.isEmpty()
               ? 0
               : values.at(std::min<qsizetype>(values.size() - 1, qsizetype(values.size() * share)));
}

// Counts the paint events a widget receives: a step counts only when it was drawn.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct Opened {
    double firstPaintMs = 0;
    double dragMedianMs = 0;
    double dragP95Ms = 0;
    double dragMaxMs = 0;
    int dragPaints = 0;
    int viewsHolding = 0;
    qsizetype cacheBytes = 0;
};

Opened openAndDrag(QWidget &window, NetworkImageCache &cache, RefinedHistoryState &state) {
    Opened result;
    QElapsedTimer clock;
    clock.start();
    auto *dialog = new RefinedHistoryDialog(&window, cache, state, 3);
    auto running = OverlayDialog::run(dialog);
    BeforeAfter *first = dialog->view(0);
    while (!first->isLoaded() && clock.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    first->repaint();
    result.firstPaintMs = double(clock.nsecsElapsed()) / 1e6;

    auto *slider = first->findChild<QSlider *>(u"beforeAfterSlider"_s);
    PaintCounter counter;
    first->installEventFilter(&counter);
    QList<double> steps;
    for (int step = 0; step < 200; ++step) {
        const int value = slider->maximum() - (step * slider->maximum() / 199);
        QElapsedTimer paint;
        paint.start();
        slider->setValue(value);
        first->repaint();
        steps << double(paint.nsecsElapsed()) / 1e6;
    }
    first->removeEventFilter(&counter);
    result.dragPaints = counter.paints;
    result.dragMedianMs = percentile(steps, 0.5);
    result.dragP95Ms = percentile(steps, 0.95);
    result.dragMaxMs = percentile(steps, 1.0);
    for (int row = 0; row < dialog->entryCount(); ++row)
        result.viewsHolding += dialog->view(row)->isLoaded() ? 1 : 0;
    result.cacheBytes = cache.memoryBytes();
    dialog->finishWith(std::nullopt);
    while (!running.isReady())
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir home;
    BenchSupport::usePrivateHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Assets::setDirectory(QStringLiteral(TW_SOURCE_ASSETS));
    DeploymentSettings::reset();
    HiveServe hive(500);
    if (!QCoro::waitFor(hive.init())) {
        std::fprintf(stderr, "object store did not open\n");
        return 1;
    }

    // The current version and ten earlier ones, each a local copy recorded in the ordinary box.
    QList<CloudDiskFile> versions;
    for (int i = 0; i <= kEarlierVersions; ++i) {
        const QString file = home.filePath(u"version-%1.jpg"_s.arg(i));
        photograph(i).save(file, "JPG", 85);
        CloudDiskFile entry;
        entry.fsId = 500 + i;
        entry.serverFilename = i == 0 ? u"IMG_0001_edit_reload.jpg"_s : u"IMG_0001_v%1.jpg"_s.arg(i);
        entry.path = (i == 0 ? kRefined + u"/"_s : kRefined + u"/IMG_0001历史修改/"_s) + entry.serverFilename;
        entry.serverCtime = 1'767'000'000 - i * 3600;
        const QString key = BaiduImageCache::cacheKey(entry.path);
        GlobalData::instance().ordinaryimageBox->put(key, CachedImage{key, file});
        versions << entry;
    }
    const qint64 rssBefore = BenchSupport::rssKb("VmRSS:");

    RefinedHistoryState state;
    state.setVersions(versions.first(), versions.mid(1));
    QWidget window;
    window.resize(1280, 800);
    window.show();
    QCoreApplication::processEvents();

    CloudDiskClients clients;
    NetworkImageCache cache(
        std::make_unique<CloudDiskImageSource>(std::make_shared<BaiduDiskManager>(clients, u"no-network"_s)),
        {}, CloudDiskPictures::defaultLimits());
    std::printf("%d earlier versions, compressed copies %dx%d, window 1280x800\n", kEarlierVersions,
                kCompressed.width(), kCompressed.height());
    std::printf("%-6s %14s %14s %12s %12s %8s %8s %12s\n", "cache", "first painted", "drag median",
                "drag p95", "drag max", "paints", "views", "decoded");
    for (const char *label : {"cold", "warm", "warm"}) {
        const Opened run = openAndDrag(window, cache, state);
        std::printf("%-6s %11.1f ms %11.2f ms %9.2f ms %9.2f ms %8d %8d %8lld KiB\n", label, run.firstPaintMs,
                    run.dragMedianMs, run.dragP95Ms, run.dragMaxMs, run.dragPaints, run.viewsHolding,
                    qlonglong(run.cacheBytes / 1024));
    }
    std::printf("RSS before the dialog %lld KiB, after %lld KiB, peak %lld KiB\n", rssBefore,
                BenchSupport::rssKb("VmRSS:"), BenchSupport::rssKb("VmHWM:"));
    return 0;
}
