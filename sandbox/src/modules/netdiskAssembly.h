#pragma once

#include "core/sandboxContext.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

// The MD5 of a file's first bytes, computed on a worker thread while the file grows. The bytes
// below what extendTo() was told must not change any more.
class GrowingFileDigest {
public:
    GrowingFileDigest(QString path, QThreadPool &pool)
        : m_path(std::move(path))
        , m_pool(pool) {}
    ~GrowingFileDigest(); // waits for the worker
    GrowingFileDigest(const GrowingFileDigest &) = delete;
    GrowingFileDigest &operator=(const GrowingFileDigest &) = delete;

    // The file now holds at least `bytes` final bytes.
    void extendTo(qint64 bytes);
    // The MD5 of exactly the first `bytes`, once hashed that far; nullopt when the file could not
    // be read that far.
    std::optional<QByteArray> md5Of(qint64 bytes);

private:
    void run();

    const QString m_path;
    QThreadPool &m_pool;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    QCryptographicHash m_hash{QCryptographicHash::Md5}; // touched by the worker while it runs
    qint64 m_target = 0;
    qint64 m_hashed = 0;
    bool m_running = false;
    bool m_failed = false;
};

// Puts the parts of each open upload together while they arrive, so that completing it reads
// nothing a second time. DIR/netdisk/parts/<uploadid>/assembled holds parts 0…k-1, each one with
// the digest precreate announced for it (netdisk_uploads.assembled_parts/assembled_bytes say how
// far it goes); a part that arrives before one ahead of it waits in its own file until the gap
// closes. The whole-file digest follows the assembled bytes on a worker thread.
class NetdiskAssembly {
public:
    struct Completed {
        QString path; // the assembled file
        qint64 size = 0;
        QString md5;
        QString sliceMd5; // of the first 256 KiB
    };

    NetdiskAssembly();

    static QString uploadDir(const SandboxContext &context, const QString &uploadId);

    // Takes part `partseq` of the upload, whose bytes have the digest announced for it at
    // precreate (`blocks`); the disk has already recorded the part.
    void addPart(SandboxContext &context, const QString &uploadId, const QStringList &blocks, qint64 partseq,
                 const QByteArray &bytes);
    // The assembled file when all `partCount` parts are in place, else nullopt. After a restart of
    // the sandbox the digest is computed here, from the assembled file.
    std::optional<Completed> complete(SandboxContext &context, const QString &uploadId, qint64 partCount);
    // Forgets the upload and removes its files.
    void drop(SandboxContext &context, const QString &uploadId);

private:
    GrowingFileDigest &digestOf(SandboxContext &context, const QString &uploadId);

    QThreadPool m_pool; // destroyed after the digests, which wait for their workers
    QHash<QString, std::shared_ptr<GrowingFileDigest>> m_digests;
};
