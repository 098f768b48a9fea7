/*
 * Runs database jobs on one thread by queuing them as calls to an object living there, and opens
 * or reopens the connection when a job needs it.
 */
#include "services/storage/sqliteWorker.h"

#include "services/storage/sqliteFile.h"

SqliteWorker::SqliteWorker(QString connectionName, Open open)
    : m_connectionName(std::move(connectionName))
    , m_open(std::move(open)) {
    m_thread.setObjectName(m_connectionName);
    m_context.moveToThread(&m_thread);
    m_thread.start();
}

SqliteWorker::~SqliteWorker() {
    // Queued after every job handed over, so they have all run when the thread ends.
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            m_database = QSqlDatabase();
            SqliteFile::removeConnection(m_connectionName);
            m_thread.quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
}

void SqliteWorker::post(Job job) {
    QMetaObject::invokeMethod(
        &m_context, [this, job = std::move(job)] { job(connection()); }, Qt::QueuedConnection);
}

QSqlDatabase &SqliteWorker::connection() {
    if (!m_database.isOpen()) {
        // The member handle is dropped first, because Qt warns that a connection is still in use
        // when it is removed while a QSqlDatabase copy of it exists.
        m_database = QSqlDatabase();
        SqliteFile::removeConnection(m_connectionName);
        m_database = m_open(m_connectionName);
    }
    return m_database;
}
