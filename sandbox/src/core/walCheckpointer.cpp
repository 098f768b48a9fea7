/*
 * Runs periodic checkpoints on a connection of its own until the destructor releases the
 * semaphore. Constructing the object starts nothing: the owner has to call start().
 */
#include "walCheckpointer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

WalCheckpointer::WalCheckpointer(QString databasePath, int intervalMs, QObject *parent)
    : QThread(parent)
    , m_databasePath(std::move(databasePath))
    , m_intervalMs(intervalMs)
    , m_connectionName(u"wal-checkpointer-%1"_s.arg(quintptr(this), 0, 16)) {}

WalCheckpointer::~WalCheckpointer() {
    m_stop.release();
    wait();
}

void WalCheckpointer::run() {
    {
        // A connection belongs to the thread that opened it.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
        db.setDatabaseName(m_databasePath);
        if (db.open()) {
            QSqlQuery checkpoint(db);
            // The semaphore is timer and stop signal in one: a timeout means another checkpoint,
            // while a release ends the wait at once.
            while (!m_stop.tryAcquire(1, m_intervalMs)) {
                if (!checkpoint.exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s))
                    qWarning("checkpoint: %s", qPrintable(checkpoint.lastError().text()));
                checkpoint.finish();
            }
        } else {
            qWarning("checkpoint: cannot open the database: %s", qPrintable(db.lastError().text()));
        }
        db.close();
    }
    // Qt wants the connection's handles and queries gone before removal, hence the inner scope.
    QSqlDatabase::removeDatabase(m_connectionName);
}
