#pragma once

#include <QtGlobal>

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Passes rows made on one thread to a consumer on a thread of its own, a batch at a time, so that
// making the next rows and consuming the last ones overlap (a picture's decoding and its scaling).
// Rows are consumed in the order they were made. When no thread can be started, each batch is
// consumed as it is handed over.
class RowHandoff {
public:
    RowHandoff(size_t rowBytes, std::function<void(const uchar *)> consume);
    // Rows not yet consumed are dropped.
    ~RowHandoff();
    RowHandoff(const RowHandoff &) = delete;
    RowHandoff &operator=(const RowHandoff &) = delete;

    // Where the next row is to be written; it is handed over by a later call or by finish().
    uchar *nextRow();
    // Hands over the rows left and waits until every row is consumed.
    void finish();

private:
    static constexpr int rowsPerBatch = 16;

    struct Batch {
        std::vector<uchar> bytes;
        int rows = 0;
        bool full = false; // handed over, not yet consumed
    };

    void handOver();
    void consumeBatches();

    size_t m_rowBytes;
    std::function<void(const uchar *)> m_consume;
    std::array<Batch, 3> m_batches;
    size_t m_filling = 0;   // the producer's batch
    size_t m_consuming = 0; // the consumer's
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::thread m_thread; // last: it starts once the rest is there
};
