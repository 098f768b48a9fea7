// Cloud-disk pictures in a grid of 2,000 cells painted by a delegate through the image cache over
// CloudDiskImageSource: a fast scroll over the whole grid, then a stop in the middle. Every
// picture is found through a record of the ordinary box; a download is stood in for by a shared
// link that passes one picture per `--link-ms` (default 40 ms, about 200 KiB at 5 MB/s), so what
// is measured is the cache's own scheduling: how many pictures it fetched for cells that were
// only scrolled past, how long the cells on screen wait after the stop, the frames, the memory.
#include "benchSupport.h"

#include "globalData.h"
#include "imagecache/networkImageCache.h"
#include "models/hiveAdapter/cachedImage.h"
#include "provider/common/cloudDiskPictures.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/baiduImageCache.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/baiduDisk/cloudDiskImageSource.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/hiveServe.h"

#include "imagecache/imagePlaceholders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCells = 2000;
constexpr int kDistinctFiles = 60;
const QSize kCell(180, 135);

// The cloud-disk source behind a link of limited bandwidth: fetches pass it one after another,
// `linkMs` each, in the order they were asked for (as downloads sharing one connection would).
class LinkedSource : public ImageByteSource {
public:
    LinkedSource(std::shared_ptr<BaiduDiskManager> manager, int linkMs)
        : m_inner(std::move(manager))
        , m_linkMs(linkMs) {}
    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) override {
        static qint64 linkFreeAt = 0;
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        const qint64 done = std::max(clock.elapsed(), linkFreeAt) + m_linkMs;
        linkFreeAt = done;
        auto bytesTask = m_inner.fetch(url);
        std::optional<QByteArray> bytes = co_await bytesTask;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(int(std::max<qint64>(0, done - clock.elapsed())));
        auto passed = qCoro(&timer, &QTimer::timeout);
        co_await passed;
        co_return bytes;
    }
    bool keepsLocalCopies() const override { return true; }

private:
    CloudDiskImageSource m_inner;
    int m_linkMs;
};

class PictureDelegate : public QStyledItemDelegate {
public:
    PictureDelegate(NetworkImageCache &cache, const QList<CloudDiskFile> &entries)
        : m_cache(cache)
        , m_entries(entries) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const QRect box = option.rect.adjusted(4, 4, -4, -4);
        const ImageRequest request{CloudDiskImageSource::urlFor(m_entries.at(index.row())), box.size()};
        const QImage image = m_cache.imageOrRequest(request);
        if (!image.isNull())
            painter->drawImage(box.topLeft(), image);
        else
            painter->drawImage(box.topLeft(),
                               ImagePlaceholders::placeholder(PlaceholderKind::Picture, box.size()));
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return kCell; }

private:
    NetworkImageCache &m_cache;
    const QList<CloudDiskFile> &m_entries;
};

// Runs the event loop for `ms` (the frame interval), as a running client would between frames.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

struct Run {
    int loadsStarted = 0;
    double frameMedianMs = 0;
    double frameMaxMs = 0;
    double visibleAfterStopMs = -1;
    qint64 memoryKiB = 0;
};

Run scrollOnce(const QList<CloudDiskFile> &entries, int concurrentLoads, int linkMs) {
    ImageCacheLimits limits = CloudDiskPictures::defaultLimits();
    limits.concurrentLoads = concurrentLoads;
    CloudDiskClients clients;
    NetworkImageCache cache(
        std::make_unique<LinkedSource>(std::make_shared<BaiduDiskManager>(clients, u"no-network"_s), linkMs),
        {}, limits);
    QStringList ids;
    for (int i = 0; i < kCells; ++i)
        ids << QString::number(i);
    QStringListModel model(ids);
    QListView view;
    PictureDelegate delegate(cache, entries);
    view.setViewMode(QListView::IconMode);
    view.setResizeMode(QListView::Adjust);
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(1280, 800);
    QObject::connect(&cache, &NetworkImageCache::imageReady, view.viewport(), qOverload<>(&QWidget::update));
    view.show();
    QCoreApplication::processEvents();

    QScrollBar *bar = view.verticalScrollBar();
    QList<double> frames;
    QElapsedTimer clock;
    const int middle = bar->maximum() / 2;
    // Down the whole grid at 480 px a frame, then back up to the middle.
    const auto step = [&](int to) {
        clock.start();
        bar->setValue(to);
        view.viewport()->repaint();
        frames << clock.nsecsElapsed() / 1e6;
        spin(16);
    };
    for (int y = 0; y < bar->maximum(); y += 480)
        step(y);
    for (int y = bar->maximum(); y > middle; y -= 480)
        step(y);
    step(middle);

    // The stop: until every cell on screen has its picture.
    clock.start();
    const auto allVisibleShown = [&] {
        for (int row = 0; row < kCells; ++row) {
            const QRect cell = view.visualRect(model.index(row));
            if (!cell.intersects(view.viewport()->rect()))
                continue;
            const QSize size = cell.adjusted(4, 4, -4, -4).size();
            if (cache.cached({CloudDiskImageSource::urlFor(entries.at(row)), size}).isNull())
                return false;
        }
        return true;
    };
    while (!allVisibleShown() && clock.elapsed() < 60'000)
        spin(2);
    Run run;
    run.visibleAfterStopMs = clock.nsecsElapsed() / 1e6;
    run.loadsStarted = cache.downloadsStarted();
    run.frameMedianMs = median(frames);
    run.frameMaxMs = *std::max_element(frames.cbegin(), frames.cend());
    run.memoryKiB = cache.memoryBytes() / 1024;
    return run;
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir home;
    BenchSupport::usePrivateHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DeploymentSettings::reset();
    HiveServe hive(500);
    if (!QCoro::waitFor(hive.init())) {
        std::fprintf(stderr, "object store did not open\n");
        return 1;
    }

    // Compressed copies as the workspace shows them: 1440 × 1080 JPEGs, a few dozen distinct.
    QStringList files;
    for (int i = 0; i < kDistinctFiles; ++i) {
        QImage image(1440, 1080, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1440, 1080);
        gradient.setColorAt(0, QColor::fromHsv(i * 6 % 360, 200, 220));
        gradient.setColorAt(1, QColor::fromHsv((i * 6 + 120) % 360, 160, 90));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        files << home.filePath(u"picture-%1.jpg"_s.arg(i));
        image.save(files.last(), "JPG", 85);
    }
    QList<CloudDiskFile> entries;
    for (int i = 0; i < kCells; ++i) {
        CloudDiskFile entry;
        entry.fsId = 100000 + i;
        entry.path = u"/apps/Tarnwick/9001_林小满/压缩/未处理原图/IMG_%1.jpg"_s.arg(i, 4, 10, QChar(u'0'));
        const QString key = BaiduImageCache::cacheKey(entry.path);
        GlobalData::instance().ordinaryimageBox->put(key, CachedImage{key, files.at(i % kDistinctFiles)});
        entries << entry;
    }

    int linkMs = 40;
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(u"--link-ms"_s); at >= 0 && at + 1 < arguments.size())
        linkMs = arguments.at(at + 1).toInt();
    std::printf("link %d ms a picture\n", linkMs);
    std::printf("%-26s %8s %12s %10s %14s %10s\n", "loads at once", "loaded", "frame med", "frame max",
                "visible after", "memory");
    for (int concurrent : {4, 0}) {
        const Run run = scrollOnce(entries, concurrent, linkMs);
        std::printf("%-26s %8d %9.1f ms %7.1f ms %11.0f ms %7lld KiB\n",
                    concurrent ? qPrintable(QString::number(concurrent)) : "no limit", run.loadsStarted,
                    run.frameMedianMs, run.frameMaxMs, run.visibleAfterStopMs, run.memoryKiB);
    }
    std::printf("peak RSS %lld KiB\n", BenchSupport::rssKb("VmHWM:"));
    return 0;
}
