#pragma once

#include "services/storage/storage.h"
#include "utils/clockTimer.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <functional>
#include <optional>

// Stores a value that changes often without storing it on every change, and without holding
// the UI thread for the write: the first change after a write was started schedules one write
// `delayMs` later, and that write stores the value as it is then. The write itself runs
// elsewhere (a storage thread); one is in flight at a time, and changes that arrive meanwhile
// are written as soon as it ends when their delay has passed, so writes keep their order and
// the stored value is never more than about `delayMs` plus one write behind. flush(), the
// application's quit and the writer's destruction write what is pending and wait until it is
// stored. A failed write is logged; the next change writes the whole value again.
class TransferListWriter : public QObject {
    Q_OBJECT
public:
    // Called on the UI thread when a write is due: takes the value as it is now (cheaply) and
    // hands it over to be stored; the future ends when it is.
    using StartWrite = std::function<QFuture<Storage::WriteOutcome>()>;

    TransferListWriter(StartWrite handOver, int delayMs, QObject *parent = nullptr);
    ~TransferListWriter() override;

    // The value changed: a write is due within `delayMs`.
    void markChanged();
    // Writes now when a change is pending, and waits until every write is stored.
    void flush();
    bool pending() const { return m_pending; }
    // Writes started so far.
    qint64 writes() const { return m_writes; }

private:
    void startWrite();
    void writeEnded();
    // Waits for the write in flight, if any, and takes its outcome.
    void finishWrite();

    StartWrite m_startWrite;
    ClockTimer m_timer;
    std::optional<QFuture<Storage::WriteOutcome>> m_inFlight;
    QFutureWatcher<Storage::WriteOutcome> m_watcher;
    bool m_pending = false;
    qint64 m_writes = 0;
};
