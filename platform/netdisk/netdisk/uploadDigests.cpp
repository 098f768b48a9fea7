/*
 * Reads a device once and derives the MD5 of each part, of the leading slice and of the whole
 * content. The calling thread reads and hashes parts and slice, then passes each block through a
 * bounded queue to a second thread that hashes the whole. The queue must be closed before the
 * join, and the whole digest read only after it, because no lock guards that context.
 */
#include "netdisk/uploadDigests.h"

#include <QByteArray>
#include <QFile>

#include <openssl/evp.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace netdisk {

namespace {
constexpr qint64 readBlock = 1024 * 1024;
// At up to 1 MiB a block, no more than 8 MiB wait in the queue.
constexpr size_t queueDepth = 8;

// Ready for new input after construction and again after hex(), so one object serves consecutive
// parts.
struct Md5 {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    Md5() { reset(); }
    void reset() { EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr); }
    void add(const char *data, qint64 length) { EVP_DigestUpdate(context.get(), data, size_t(length)); }
    QString hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context.get(), digest, &length);
        reset();
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
    }
};

// Hands read blocks to the whole-file hashing thread; bounded so memory does not grow with speed
// differences between reading and hashing.
class BlockQueue {
public:
    // Waits while the queue is full, which holds a fast reader back to the pace of the hashing.
    void push(QByteArray block) {
        std::unique_lock lock(m_mutex);
        m_notFull.wait(lock, [this] { return m_blocks.size() < queueDepth; });
        m_blocks.push_back(std::move(block));
        m_notEmpty.notify_one();
    }
    void close() {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_notEmpty.notify_one();
    }
    // Blocks still queued at close() are handed out first; nullopt comes only once the queue is
    // both closed and empty, and ends the hashing loop.
    std::optional<QByteArray> pop() {
        std::unique_lock lock(m_mutex);
        m_notEmpty.wait(lock, [this] { return !m_blocks.empty() || m_closed; });
        if (m_blocks.empty())
            return std::nullopt;
        QByteArray block = std::move(m_blocks.front());
        m_blocks.pop_front();
        m_notFull.notify_one();
        return block;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    std::deque<QByteArray> m_blocks;
    bool m_closed = false;
};
} // namespace

std::optional<UploadDigests> computeUploadDigests(QIODevice &device, qint64 partSize) {
    // Tested before the thread starts: leaving the scope with an unjoined std::thread would end
    // the program.
    if (partSize <= 0 || !device.isReadable())
        return std::nullopt;
    UploadDigests digests;
    digests.partSize = partSize;

    BlockQueue queue;
    Md5 whole;
    std::thread wholeHasher([&] {
        while (std::optional<QByteArray> block = queue.pop())
            whole.add(block->constData(), block->size());
    });

    Md5 part;
    Md5 slice;
    qint64 inPart = 0;
    bool failed = false;
    while (true) {
        // Blocks never straddle a part boundary, so each part's digest closes on a block edge.
        QByteArray block = device.read(std::min(readBlock, partSize - inPart));
        if (block.isEmpty()) {
            // An empty read before the end of a random-access device is a read error.
            failed = !device.isSequential() && device.pos() < device.size();
            break;
        }
        part.add(block.constData(), block.size());
        // Must run before size grows, as it needs the count of bytes ahead of this block. A first
        // block of 1 MiB gives the slice min(1048576, 262144 - 0) = 262144 bytes, and later blocks
        // give none.
        if (digests.size < sliceBytes)
            slice.add(block.constData(), std::min<qint64>(block.size(), sliceBytes - digests.size));
        digests.size += block.size();
        inPart += block.size();
        if (inPart == partSize) {
            digests.partMd5s << part.hex();
            inPart = 0;
        }
        // Comes last because the move takes the block's bytes away from this thread.
        queue.push(std::move(block));
    }
    // Needed after a read error too, so the failure is answered only after the join.
    queue.close();
    wholeHasher.join();
    if (failed)
        return std::nullopt;
    // Closes a short last part: 10 MiB in 4 MiB parts gives two digests in the loop and a third
    // here for 2 MiB, while 8 MiB gives just two. Empty input gets the digest of no bytes.
    if (inPart > 0 || digests.partMd5s.isEmpty())
        digests.partMd5s << part.hex();
    digests.contentMd5 = whole.hex();
    digests.sliceMd5 = slice.hex();
    return digests;
}

std::optional<UploadDigests> computeUploadDigests(const QString &filePath, qint64 partSize) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<UploadDigests> digests = computeUploadDigests(file, partSize);
    if (digests && digests->size != file.size())
        return std::nullopt; // the file changed or a read failed part-way
    return digests;
}

} // namespace netdisk
