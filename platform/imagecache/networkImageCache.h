#pragma once

#include "imagecache/diskImageStore.h"
#include "imagecache/imageDecoding.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class ImageByteSource;
class QNetworkAccessManager;
class PendingFetch;
class PendingDecode;

struct ImageCacheLimits {
    qsizetype memoryBytes = 64LL * 1024 * 1024;
    qint64 diskBytes = 256LL * 1024 * 1024;
    qint64 maxDownloadBytes = 20LL * 1024 * 1024; // a bigger answer is no avatar or cover
    int transferTimeoutMs = 20'000;
    int failureRetryMs = 30'000; // a failed URL is not asked for again before this
    // How many pictures the painting path (imageOrRequest) loads at once; 0: no limit. Beyond it
    // the requests wait, the most recently asked first, so the cells on screen come before the
    // ones scrolled past; of more than `maxWaiting` the longest unasked are dropped (a cell asks
    // again when it is painted again).
    int concurrentLoads = 0;
    int maxWaiting = 256;
};

// Pictures for the views (avatars, covers, cloud-disk pictures): a bounded memory cache of
// pictures decoded at the size they are shown, over a bounded disk cache of the fetched bytes,
// over a byte source (the network unless the owner gives another). One URL is fetched at most
// once at a time however many views ask for it, and one decoded size is produced once however
// many cells show it. Decoding runs on worker threads.
//
// The network transport belongs to the owner: the cache uses it and never creates one, so
// requests share the owner's TLS trust, proxy and connection pool.
class NetworkImageCache : public QObject {
    Q_OBJECT
public:
    using Limits = ImageCacheLimits;

    // Pictures from the network through `transport`. An empty `diskFolder` means "images" in the
    // application's standard cache location.
    explicit NetworkImageCache(QNetworkAccessManager *transport, QString diskFolder = {},
                               Limits limits = Limits(), QObject *parent = nullptr);
    // Pictures from `source`; a source that keeps local copies of its own gets no disk folder.
    NetworkImageCache(std::unique_ptr<ImageByteSource> source, QString diskFolder = {},
                      Limits limits = Limits(), QObject *parent = nullptr);
    ~NetworkImageCache() override;

    // The decoded picture if it is in memory, else a null image. Cheap; for painting.
    QImage cached(const ImageRequest &request) const;
    // The picture decoded at the request's size, from memory, disk or network; a null image when
    // it cannot be had.
    QCoro::Task<QImage> load(ImageRequest request);
    // For delegates: the picture if it is in memory; otherwise starts loading it, or queues it
    // within Limits::concurrentLoads, (imageReady or imageFailed follows) and returns a null image.
    // A picture that needs no waiting (its bytes at hand, its decoding done by the time it is
    // awaited) is ready, and told, before this returns: note who waits before asking.
    QImage imageOrRequest(const ImageRequest &request);
    // True while a failed URL waits for its retry time; views draw the broken placeholder.
    bool hasFailed(const QUrl &url) const;

    void clearMemory();
    QString diskFolder() const { return m_disk.folder(); }

    // Figures for diagnostics and benchmarks.
    qsizetype memoryBytes() const { return m_memory.totalCost(); }
    int memoryCount() const { return int(m_memory.count()); }
    int downloadsStarted() const { return m_downloadsStarted; }
    int downloadsRunning() const { return int(m_fetches.size()); }
    int requestsWaiting() const { return int(m_waiting.size()); }

signals:
    void imageReady(const QUrl &url);
    void imageFailed(const QUrl &url);

private:
    QCoro::Task<QImage> produce(ImageRequest request);
    QCoro::Task<std::optional<QByteArray>> fetchBytes(QUrl url);
    QCoro::Task<> loadForView(ImageRequest request);
    void startWaiting();
    void store(const QUrl &url, const QByteArray &bytes);
    QCoro::Task<> writeToDisk(QUrl url, QByteArray bytes);
    QCoro::Task<> trimDisk();
    void markFailed(const QUrl &url);

    std::unique_ptr<ImageByteSource> m_source;
    bool m_useDisk;
    DiskImageStore m_disk;
    Limits m_limits;
    QCache<QString, QImage> m_memory;
    QHash<QUrl, PendingFetch *> m_fetches;
    QHash<QString, PendingDecode *> m_decodes;
    QHash<QUrl, QByteArray> m_writing; // downloaded, not yet on disk
    struct Waiting {
        ImageRequest request;
        quint64 askedAt;
        static bool askedBefore(const Waiting &a, const Waiting &b) { return a.askedAt < b.askedAt; }
    };
    QHash<QString, Waiting> m_waiting; // by cache key
    quint64 m_asks = 0;
    int m_viewLoads = 0;
    mutable QHash<QUrl, qint64> m_failedAt;
    qint64 m_diskBytesEstimate = -1; // unknown until the first trim has scanned the folder
    bool m_trimming = false;
    bool m_trimAgain = false;
    int m_downloadsStarted = 0;
};
