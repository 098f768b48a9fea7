#pragma once

#include <QJsonValue>
#include <QObject>
#include <QTimer>

#include <functional>

// Stores a value that changes often without storing it on every change: the first change after
// a write schedules one write `delayMs` later, and that write stores the value as it is then, so
// the stored value is never more than `delayMs` behind. What is pending is written at once by
// flush(), when the application quits and when the writer is destroyed. Each write replaces the
// whole value in one storage transaction, so a killed process leaves the previous value or the
// new one, never a mix.
class TransferListWriter : public QObject {
    Q_OBJECT
public:
    using Snapshot = std::function<QJsonValue()>;
    using Store = std::function<void(const QJsonValue &)>;

    // `snapshot` gives the value to store; `store` stores it.
    TransferListWriter(Snapshot snapshot, Store store, int delayMs, QObject *parent = nullptr);
    ~TransferListWriter() override;

    // The value changed: a write is due within `delayMs`.
    void markChanged();
    // Writes now when a change is pending.
    void flush();
    bool pending() const { return m_pending; }
    // Writes done so far.
    qint64 writes() const { return m_writes; }

private:
    Snapshot m_snapshot;
    Store m_store;
    QTimer m_timer;
    bool m_pending = false;
    qint64 m_writes = 0;
};
