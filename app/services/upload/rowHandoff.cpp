/*
 * Moves rows from a producing thread to a consuming one through a ring of batches. The producer
 * fills a batch through nextRow, handOver marks it full, and consumeBatches drains it and clears
 * the mark. The full flag decides which side may touch a batch, and it changes only under m_mutex.
 * finish must follow the last row, since the destructor drops what is still waiting.
 */
#include "services/upload/rowHandoff.h"

#include <system_error>
#include <utility>

RowHandoff::RowHandoff(size_t rowBytes, std::function<void(const uchar *)> consume)
    : m_rowBytes(rowBytes)
    , m_consume(std::move(consume)) {
    for (Batch &batch : m_batches)
        batch.bytes.resize(rowBytes * rowsPerBatch);
    // A failed start leaves m_thread not joinable, which handOver and finish take as the sign to
    // work without it.
    try {
        m_thread = std::thread([this] { consumeBatches(); });
    } catch (const std::system_error &) {
    }
}

RowHandoff::~RowHandoff() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

uchar *RowHandoff::nextRow() {
    // The 17th call hands over the first 16 rows: the batch cannot go earlier, because the caller
    // writes its last row after nextRow has returned.
    if (m_batches[m_filling].rows == rowsPerBatch)
        handOver();
    Batch &batch = m_batches[m_filling];
    return &batch.bytes[m_rowBytes * size_t(batch.rows++)];
}

void RowHandoff::finish() {
    if (m_batches[m_filling].rows > 0)
        handOver();
    if (!m_thread.joinable())
        return;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] {
        for (const Batch &batch : m_batches)
            if (batch.full)
                return false;
        return true;
    });
}

// Hands the producer's batch over and moves on to the next one once it is free.
void RowHandoff::handOver() {
    Batch &batch = m_batches[m_filling];
    if (!m_thread.joinable()) {
        for (int row = 0; row < batch.rows; ++row)
            m_consume(&batch.bytes[m_rowBytes * size_t(row)]);
        batch.rows = 0;
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        batch.full = true;
    }
    m_changed.notify_all();
    m_filling = (m_filling + 1) % m_batches.size();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_batches[m_filling].full; });
}

void RowHandoff::consumeBatches() {
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopping || m_batches[m_consuming].full; });
        if (m_stopping)
            return;
        Batch &batch = m_batches[m_consuming];
        // Consuming without the lock lets the producer fill other batches meanwhile; full stays
        // true, which keeps it off this one.
        lock.unlock();
        for (int row = 0; row < batch.rows; ++row)
            m_consume(&batch.bytes[m_rowBytes * size_t(row)]);
        lock.lock();
        batch.rows = 0;
        batch.full = false;
        m_consuming = (m_consuming + 1) % m_batches.size();
        lock.unlock();
        m_changed.notify_all();
    }
}
