#include "netdiskAssembly.h"

#include "core/apiError.h"
#include "core/database.h"
#include "netdiskStore.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 hashBlock = 1024 * 1024;
constexpr qint64 sliceBytes = 256 * 1024;

QString assembledFile(const SandboxContext &context, const QString &uploadId) {
    return NetdiskAssembly::uploadDir(context, uploadId) + u"/assembled"_s;
}

QString waitingFile(const SandboxContext &context, const QString &uploadId, qint64 partseq) {
    return NetdiskAssembly::uploadDir(context, uploadId) + u'/' + QString::number(partseq);
}

QString hex(const QByteArray &digest) {
    return QString::fromLatin1(digest.toHex());
}
} // namespace

GrowingFileDigest::~GrowingFileDigest() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_running; });
}

void GrowingFileDigest::extendTo(qint64 bytes) {
    std::lock_guard lock(m_mutex);
    m_target = std::max(m_target, bytes);
    if (m_running || m_failed || m_hashed >= m_target)
        return;
    m_running = true;
    m_pool.start([this] { run(); });
}

void GrowingFileDigest::run() {
    QFile file(m_path);
    qint64 from = 0;
    {
        std::lock_guard lock(m_mutex);
        from = m_hashed;
    }
    const bool opened = file.open(QIODevice::ReadOnly) && file.seek(from);
    while (true) {
        qint64 to = 0;
        {
            std::lock_guard lock(m_mutex);
            if (!opened)
                m_failed = true;
            if (m_failed || m_hashed >= m_target) {
                m_running = false;
                m_idle.notify_all();
                return;
            }
            to = m_target;
        }
        const QByteArray block = file.read(std::min(hashBlock, to - from));
        if (!block.isEmpty())
            m_hash.addData(block);
        std::lock_guard lock(m_mutex);
        if (block.isEmpty())
            m_failed = true;
        m_hashed = from += block.size();
    }
}

std::optional<QByteArray> GrowingFileDigest::md5Of(qint64 bytes) {
    extendTo(bytes);
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_running; });
    if (m_failed || m_hashed != bytes)
        return std::nullopt;
    return m_hash.result();
}

NetdiskAssembly::NetdiskAssembly() {
    // Hashing keeps up with a whole HTTPS connection's worth of parts on one thread.
    m_pool.setMaxThreadCount(2);
}

QString NetdiskAssembly::uploadDir(const SandboxContext &context, const QString &uploadId) {
    return NetdiskStore::partsDir(context) + u'/' + uploadId;
}

GrowingFileDigest &NetdiskAssembly::digestOf(SandboxContext &context, const QString &uploadId) {
    std::shared_ptr<GrowingFileDigest> &digest = m_digests[uploadId];
    if (!digest)
        digest = std::make_shared<GrowingFileDigest>(assembledFile(context, uploadId), m_pool);
    return *digest;
}

void NetdiskAssembly::addPart(SandboxContext &context, const QString &uploadId, const QStringList &blocks,
                              qint64 partseq, const QByteArray &bytes) {
    QSqlQuery row = runSql(
        context.db(), u"SELECT assembled_parts, assembled_bytes FROM netdisk_uploads WHERE upload_id = ?"_s,
        {uploadId});
    if (!row.next())
        return;
    qint64 parts = row.value(0).toLongLong();
    qint64 size = row.value(1).toLongLong();
    // Same digest as the copy already in place: nothing to change.
    if (partseq < parts)
        return;
    QDir().mkpath(uploadDir(context, uploadId));
    if (partseq > parts) {
        QFile waiting(waitingFile(context, uploadId, partseq));
        if (!waiting.open(QIODevice::WriteOnly | QIODevice::Truncate) || waiting.write(bytes) != bytes.size())
            throw ApiError::internal(u"cannot store part"_s);
        return;
    }
    QFile assembled(assembledFile(context, uploadId));
    // Written at its offset: whatever an interrupted earlier write left beyond it is cut off.
    const auto append = [&](const QByteArray &part) {
        if (!assembled.seek(size) || assembled.write(part) != part.size() ||
            !assembled.resize(size + part.size()))
            throw ApiError::internal(u"cannot store part"_s);
        size += part.size();
        ++parts;
    };
    if (!assembled.open(QIODevice::ReadWrite))
        throw ApiError::internal(u"cannot store part"_s);
    append(bytes);
    QFile::remove(waitingFile(context, uploadId, partseq));
    // Parts that came early follow, unless a later upload of one replaced its digest.
    while (parts < blocks.size()) {
        QFile waiting(waitingFile(context, uploadId, parts));
        QSqlQuery stored =
            runSql(context.db(), u"SELECT md5 FROM netdisk_parts WHERE upload_id = ? AND partseq = ?"_s,
                   {uploadId, parts});
        if (!stored.next() || stored.value(0).toString() != blocks[parts] ||
            !waiting.open(QIODevice::ReadOnly))
            break;
        append(waiting.readAll());
        waiting.remove();
    }
    assembled.close();
    runSql(context.db(),
           u"UPDATE netdisk_uploads SET assembled_parts = ?, assembled_bytes = ? WHERE upload_id = ?"_s,
           {parts, size, uploadId});
    digestOf(context, uploadId).extendTo(size);
}

std::optional<NetdiskAssembly::Completed>
NetdiskAssembly::complete(SandboxContext &context, const QString &uploadId, qint64 partCount) {
    QSqlQuery row = runSql(
        context.db(), u"SELECT assembled_parts, assembled_bytes FROM netdisk_uploads WHERE upload_id = ?"_s,
        {uploadId});
    if (!row.next() || row.value(0).toLongLong() != partCount)
        return std::nullopt;
    Completed completed{assembledFile(context, uploadId), row.value(1).toLongLong(), {}, {}};
    QFile assembled(completed.path);
    if (!assembled.open(QIODevice::ReadOnly) || assembled.size() != completed.size)
        return std::nullopt;
    completed.sliceMd5 = hex(QCryptographicHash::hash(assembled.read(sliceBytes), QCryptographicHash::Md5));
    const std::optional<QByteArray> md5 = digestOf(context, uploadId).md5Of(completed.size);
    if (!md5)
        return std::nullopt;
    completed.md5 = hex(*md5);
    return completed;
}

void NetdiskAssembly::drop(SandboxContext &context, const QString &uploadId) {
    m_digests.remove(uploadId);
    QDir(uploadDir(context, uploadId)).removeRecursively();
}
