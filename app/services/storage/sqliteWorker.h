#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include <functional>

// A thread of its own with its own connection to one SQLite file, so that long writes leave the
// UI thread free. Jobs run there one after another, in the order they were handed over.
// Destroying the worker waits for every job handed over so far, then closes the connection and
// ends the thread.
class SqliteWorker {
public:
    // Opens the connection named `connectionName`; called on the worker's thread before a job
    // whenever the connection is not open (a failed opening is tried again for the next job,
    // which meanwhile gets the closed connection and its error).
    using Open = std::function<QSqlDatabase(const QString &connectionName)>;
    // Runs on the worker's thread. It must not wait for the thread that handed it over: that
    // thread may be waiting for it.
    using Job = std::function<void(QSqlDatabase &database)>;

    SqliteWorker(QString connectionName, Open open);
    ~SqliteWorker();
    SqliteWorker(const SqliteWorker &) = delete;
    SqliteWorker &operator=(const SqliteWorker &) = delete;

    void post(Job job);

private:
    QSqlDatabase &connection();

    const QString m_connectionName;
    const Open m_open;
    QThread m_thread;
    // Lives in m_thread: jobs are queued calls on it, which keeps them in order.
    QObject m_context;
    // Used on m_thread only.
    QSqlDatabase m_database;
};
