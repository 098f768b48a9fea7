#include "imagecache/networkImageCache.h"

#include "imagecache/imageCacheLog.h"
#include "imagecache/networkImageSource.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <algorithm>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcImageCache, "tarnwick.imagecache", QtInfoMsg)

// One fetch in flight; everybody who wants the URL waits for its finished().
class PendingFetch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QByteArray bytes;
    bool ok = false;
signals:
    void finished();
};

// One decode (URL at one size) in flight.
class PendingDecode : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QImage image;
signals:
    void finished();
};

namespace {

QString defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/images"_s;
}

// URLs of pictures may carry access tokens: never log the query.
QString loggable(const QUrl &url) {
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

bool looksLikePicture(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).canRead();
}

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Worker-thread jobs. They are plain functions handed to QtConcurrent with copied arguments, and
// their futures are awaited from named locals: GCC 12 destroys lambda temporaries inside a
// co_await full-expression twice.
std::optional<QImage> decodeStored(const QString &path, const ImageRequest &request) {
    const auto stored = DiskImageStore::read(path);
    if (!stored)
        return std::nullopt;
    QImage image = ImageDecoding::decode(*stored, request);
    if (image.isNull()) {
        // A damaged file: forget it and fetch the picture again.
        DiskImageStore::remove(path);
        return std::nullopt;
    }
    return image;
}

QImage decodeBytes(const QByteArray &bytes, const ImageRequest &request) {
    return ImageDecoding::decode(bytes, request);
}

} // namespace

NetworkImageCache::NetworkImageCache(QNetworkAccessManager *transport, QString diskFolder, Limits limits,
                                     QObject *parent)
    : NetworkImageCache(
          std::make_unique<NetworkImageSource>(transport, limits.maxDownloadBytes, limits.transferTimeoutMs),
          std::move(diskFolder), limits, parent) {}

NetworkImageCache::NetworkImageCache(std::unique_ptr<ImageByteSource> source, QString diskFolder,
                                     Limits limits, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_useDisk(!m_source->keepsLocalCopies())
    , m_disk(diskFolder.isEmpty() ? defaultFolder() : std::move(diskFolder))
    , m_limits(limits)
    , m_memory(limits.memoryBytes) {}

// Coroutines still waiting on a pending child of this object are never resumed once it is gone;
// the ones waiting on worker threads check a QPointer to it first.
NetworkImageCache::~NetworkImageCache() = default;

QImage NetworkImageCache::cached(const ImageRequest &request) const {
    if (const QImage *image = m_memory.object(request.cacheKey()))
        return *image;
    return {};
}

QImage NetworkImageCache::imageOrRequest(const ImageRequest &request) {
    if (const QImage *image = m_memory.object(request.cacheKey()))
        return *image;
    const QString key = request.cacheKey();
    if (request.url.isEmpty() || hasFailed(request.url) || m_decodes.contains(key))
        return {};
    if (m_limits.concurrentLoads > 0 && m_viewLoads >= m_limits.concurrentLoads) {
        // Asked again: it is on screen now, so it moves to the front.
        m_waiting.insert(key, Waiting{request, ++m_asks});
        if (m_waiting.size() > qMax(1, m_limits.maxWaiting)) {
            const auto oldest = std::min_element(m_waiting.cbegin(), m_waiting.cend(), &Waiting::askedBefore);
            m_waiting.erase(oldest);
        }
        return {};
    }
    // Fire and forget: the task frees itself when it ends; imageReady tells the view.
    auto task = loadForView(request);
    Q_UNUSED(task);
    return {};
}

QCoro::Task<> NetworkImageCache::loadForView(ImageRequest request) {
    QPointer<NetworkImageCache> self(this);
    ++m_viewLoads;
    auto task = load(request);
    co_await task;
    if (!self)
        co_return;
    --m_viewLoads;
    startWaiting();
}

void NetworkImageCache::startWaiting() {
    while (!m_waiting.isEmpty() &&
           (m_limits.concurrentLoads <= 0 || m_viewLoads < m_limits.concurrentLoads)) {
        const auto newest = std::max_element(m_waiting.cbegin(), m_waiting.cend(), &Waiting::askedBefore);
        const ImageRequest request = newest->request;
        m_waiting.erase(newest);
        if (m_memory.contains(request.cacheKey()) || m_decodes.contains(request.cacheKey()) ||
            hasFailed(request.url))
            continue;
        auto task = loadForView(request); // fire and forget, as in imageOrRequest()
        Q_UNUSED(task);
    }
}

bool NetworkImageCache::hasFailed(const QUrl &url) const {
    auto it = m_failedAt.constFind(url);
    if (it == m_failedAt.constEnd())
        return false;
    if (nowMs() - *it < m_limits.failureRetryMs)
        return true;
    m_failedAt.remove(url);
    return false;
}

void NetworkImageCache::markFailed(const QUrl &url) {
    if (m_failedAt.size() > 4096)
        m_failedAt.clear();
    m_failedAt.insert(url, nowMs());
}

void NetworkImageCache::clearMemory() {
    m_memory.clear();
}

QCoro::Task<QImage> NetworkImageCache::load(ImageRequest request) {
    const QString key = request.cacheKey();
    if (const QImage *image = m_memory.object(key))
        co_return *image;
    if (!request.url.isValid() || request.url.isEmpty() || hasFailed(request.url))
        co_return QImage();

    if (PendingDecode *running = m_decodes.value(key)) {
        auto finished = qCoro(running, &PendingDecode::finished);
        co_await finished;
        // A copy: QCoro 0.8's return_value() moves from any lvalue handed to co_return, which
        // would empty the result for the next awaiter.
        co_return QImage(running->image);
    }

    QPointer<NetworkImageCache> self(this);
    auto *pending = new PendingDecode(this);
    m_decodes.insert(key, pending);
    QImage image = co_await produce(request);
    if (!self)
        co_return image;

    m_decodes.remove(key);
    if (image.isNull()) {
        markFailed(request.url);
        emit imageFailed(request.url);
    } else {
        m_memory.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
        emit imageReady(request.url);
    }
    pending->image = image;
    emit pending->finished();
    pending->deleteLater();
    co_return image;
}

QCoro::Task<QImage> NetworkImageCache::produce(ImageRequest request) {
    QPointer<NetworkImageCache> self(this);

    std::optional<QByteArray> bytes;
    if (auto it = m_writing.constFind(request.url); it != m_writing.constEnd())
        bytes = *it;
    if (!bytes) {
        if (m_useDisk) {
            const QString path = m_disk.pathFor(request.url);
            QFuture<std::optional<QImage>> diskJob = QtConcurrent::run(&decodeStored, path, request);
            const std::optional<QImage> fromDisk = co_await diskJob;
            if (!self)
                co_return QImage();
            if (fromDisk)
                co_return *fromDisk;
        }
        bytes = co_await fetchBytes(request.url);
        if (!self || !bytes)
            co_return QImage();
    }

    QFuture<QImage> decodeJob = QtConcurrent::run(&decodeBytes, *bytes, request);
    QImage image = co_await decodeJob;
    co_return image;
}

QCoro::Task<std::optional<QByteArray>> NetworkImageCache::fetchBytes(QUrl url) {
    if (PendingFetch *running = m_fetches.value(url)) {
        auto finished = qCoro(running, &PendingFetch::finished);
        co_await finished;
        if (!running->ok)
            co_return std::nullopt;
        co_return std::optional<QByteArray>(running->bytes); // a copy, see load()
    }

    QPointer<NetworkImageCache> self(this);
    auto *pending = new PendingFetch(this);
    m_fetches.insert(url, pending);
    ++m_downloadsStarted;
    auto fetchTask = m_source->fetch(url);
    std::optional<QByteArray> bytes = co_await fetchTask;
    if (!self)
        co_return std::nullopt;
    m_fetches.remove(url);
    if (bytes && !looksLikePicture(*bytes)) {
        qCWarning(lcImageCache) << "图片内容无法识别:" << loggable(url);
        bytes.reset();
    }
    if (bytes) {
        pending->ok = true;
        pending->bytes = *bytes;
        if (m_useDisk)
            store(url, *bytes);
    }
    emit pending->finished();
    pending->deleteLater();
    co_return bytes;
}

void NetworkImageCache::store(const QUrl &url, const QByteArray &bytes) {
    // Fire and forget: the coroutine frees itself when it ends. (QCoro::connect and then() on a
    // temporary task are not safe in QCoro 0.8: they await the destroyed task object.)
    auto task = writeToDisk(url, bytes);
    Q_UNUSED(task);
}

QCoro::Task<> NetworkImageCache::writeToDisk(QUrl url, QByteArray bytes) {
    QPointer<NetworkImageCache> self(this);
    m_writing.insert(url, bytes);
    const QString path = m_disk.pathFor(url);
    QFuture<bool> writeJob = QtConcurrent::run(&DiskImageStore::write, path, bytes);
    const bool written = co_await writeJob;
    if (!self)
        co_return;
    m_writing.remove(url);
    if (!written)
        co_return;
    if (m_diskBytesEstimate >= 0)
        m_diskBytesEstimate += bytes.size();
    if (m_diskBytesEstimate < 0 || m_diskBytesEstimate > m_limits.diskBytes)
        co_await trimDisk();
}

QCoro::Task<> NetworkImageCache::trimDisk() {
    // A file written while a scan runs may not be in that scan: the running trim scans again.
    if (m_trimming) {
        m_trimAgain = true;
        co_return;
    }
    m_trimming = true;
    QPointer<NetworkImageCache> self(this);
    const QString folder = m_disk.folder();
    // Trim below the limit so that the next few pictures do not trigger another scan at once.
    const qint64 target = m_limits.diskBytes * 3 / 4;
    const qint64 limit = m_limits.diskBytes;
    do {
        m_trimAgain = false;
        QFuture<qint64> trimJob = QtConcurrent::run(&DiskImageStore::trim, folder, limit, target);
        const qint64 left = co_await trimJob;
        if (!self)
            co_return;
        m_diskBytesEstimate = left;
    } while (m_trimAgain);
    m_trimming = false;
}

#include "networkImageCache.moc"
