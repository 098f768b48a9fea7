#pragma once

#include "imagecache/diskImageStore.h"
#include "imagecache/imageDecoding.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class PendingFetch;
class PendingDecode;

struct ImageCacheLimits {
    qsizetype memoryBytes = 64LL * 1024 * 1024;
    qint64 diskBytes = 256LL * 1024 * 1024;
    qint64 maxDownloadBytes = 20LL * 1024 * 1024; // a bigger answer is no avatar or cover
    int transferTimeoutMs = 20'000;
    int failureRetryMs = 30'000; // a failed URL is not asked for again before this
};

// Network pictures (avatars, covers) for the views: a bounded memory cache of pictures decoded
// at the size they are shown, over a bounded disk cache of the downloaded bytes, over the
// network. One URL is downloaded at most once at a time however many views ask for it, and one
// decoded size is produced once however many cells show it. Decoding runs on worker threads.
//
// The transport belongs to the owner: the cache uses it and never creates one, so requests share
// the owner's TLS trust, proxy and connection pool.
class NetworkImageCache : public QObject {
    Q_OBJECT
public:
    using Limits = ImageCacheLimits;

    // An empty `diskFolder` means "images" in the application's standard cache location.
    explicit NetworkImageCache(QNetworkAccessManager *transport, QString diskFolder = {},
                               Limits limits = Limits(), QObject *parent = nullptr);
    ~NetworkImageCache() override;

    // The decoded picture if it is in memory, else a null image. Cheap; for painting.
    QImage cached(const ImageRequest &request) const;
    // The picture decoded at the request's size, from memory, disk or network; a null image when
    // it cannot be had.
    QCoro::Task<QImage> load(ImageRequest request);
    // For delegates: the picture if it is in memory; otherwise starts loading it (imageReady or
    // imageFailed follows) and returns a null image.
    QImage imageOrRequest(const ImageRequest &request);
    // True while a failed URL waits for its retry time; views draw the broken placeholder.
    bool hasFailed(const QUrl &url) const;

    // The TLS trust of a picture request, chosen per address by the owner (e.g. a private CA added
    // only for its own hosts). Unset: Qt's default configuration.
    using TlsForUrl = std::function<QSslConfiguration(const QUrl &)>;
    void setSslConfigurationFor(TlsForUrl tlsForUrl) { m_tls = std::move(tlsForUrl); }

    void clearMemory();
    QString diskFolder() const { return m_disk.folder(); }

    // Figures for diagnostics and benchmarks.
    qsizetype memoryBytes() const { return m_memory.totalCost(); }
    int memoryCount() const { return int(m_memory.count()); }
    int downloadsStarted() const { return m_downloadsStarted; }
    int downloadsRunning() const { return int(m_fetches.size()); }

signals:
    void imageReady(const QUrl &url);
    void imageFailed(const QUrl &url);

private:
    QCoro::Task<QImage> produce(ImageRequest request);
    QCoro::Task<std::optional<QByteArray>> download(QUrl url);
    PendingFetch *startDownload(const QUrl &url);
    void store(const QUrl &url, const QByteArray &bytes);
    QCoro::Task<> writeToDisk(QUrl url, QByteArray bytes);
    QCoro::Task<> trimDisk();
    void markFailed(const QUrl &url);

    QPointer<QNetworkAccessManager> m_transport;
    TlsForUrl m_tls;
    DiskImageStore m_disk;
    Limits m_limits;
    QCache<QString, QImage> m_memory;
    QHash<QUrl, PendingFetch *> m_fetches;
    QHash<QString, PendingDecode *> m_decodes;
    QHash<QUrl, QByteArray> m_writing; // downloaded, not yet on disk
    mutable QHash<QUrl, qint64> m_failedAt;
    qint64 m_diskBytesEstimate = -1; // unknown until the first trim has scanned the folder
    bool m_trimming = false;
    bool m_trimAgain = false;
    int m_downloadsStarted = 0;
};
