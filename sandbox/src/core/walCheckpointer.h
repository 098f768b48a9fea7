#pragma once

#include <QSemaphore>
#include <QString>
#include <QThread>

// Copies a WAL database's committed pages back into the database file from a thread of its own,
// every `intervalMs`. A checkpoint syncs the file twice, which can take a disk tens of
// milliseconds; done on the connection that writes (SQLite's automatic checkpoint after a commit),
// that time stalls every event of the thread. A writer that leaves checkpoints to this class turns
// its own off (PRAGMA wal_autocheckpoint=0). Passive checkpoints never block the writer, and
// durability stays as it was: a commit is in the WAL before it returns either way.
class WalCheckpointer : public QThread {
    Q_OBJECT
public:
    WalCheckpointer(QString databasePath, int intervalMs, QObject *parent = nullptr);
    // Stops after the checkpoint under way, if any.
    ~WalCheckpointer() override;

protected:
    void run() override;

private:
    const QString m_databasePath;
    const int m_intervalMs;
    const QString m_connectionName;
    QSemaphore m_stop;
};
