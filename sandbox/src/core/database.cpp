/*
 * Opens the SQLite file, brings each module's schema up to date and runs SQL for the rest of the
 * program. open() must succeed before connection() or migrate() is used, since it registers the
 * named connection and creates the table that migrate() reads and writes. Statement failures
 * become ApiError exceptions, and the transaction and savepoint guards undo their work while such
 * an exception unwinds.
 */
#include "database.h"

#include "apiError.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

bool Database::open(const QString &path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    if (!db.open()) {
        m_error = db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    // SQLite keeps foreign_keys and busy_timeout per connection, so they must be set on every
    // open; a locked database is retried for up to 5000 ms.
    for (const char *pragma :
         {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON", "PRAGMA busy_timeout=5000"}) {
        if (!query.exec(QString::fromLatin1(pragma))) {
            m_error = query.lastError().text();
            return false;
        }
    }
    if (!query.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS schema_migrations ("
                           " module TEXT NOT NULL, version INTEGER NOT NULL, applied_ms INTEGER NOT NULL,"
                           " PRIMARY KEY (module, version))"))) {
        m_error = query.lastError().text();
        return false;
    }
    return true;
}

QSqlDatabase Database::connection() const {
    return QSqlDatabase::database(m_connectionName);
}

int Database::schemaVersion(const QString &module) const {
    QSqlQuery query(connection());
    // MAX over no rows is NULL; COALESCE turns it into 0, so a new module starts with its first
    // migration.
    query.prepare(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM schema_migrations WHERE module = ?"));
    query.addBindValue(module);
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

bool Database::migrate(const QString &module, const QList<Migration> &migrations) {
    QSqlDatabase db = connection();
    const int current = schemaVersion(module);
    // Versions count from 1 and list indexes from 0. With version 2 stored and four migrations
    // given, indexes 2 and 3 run as versions 3 and 4.
    for (int index = current; index < migrations.size(); ++index) {
        const int version = index + 1;
        try {
            Transaction transaction(db);
            for (const QString &statement : migrations[index])
                runSql(db, statement);
            // The version row is written in the same transaction as the schema change, so both are
            // kept or neither is.
            runSql(db,
                   QStringLiteral(
                       "INSERT INTO schema_migrations (module, version, applied_ms) VALUES (?, ?, ?)"),
                   {module, version, QDateTime::currentMSecsSinceEpoch()});
            transaction.commit();
        } catch (const ApiError &error) {
            // The guard has already rolled back here, because it is destroyed before the handler
            // runs. Earlier steps stay committed.
            m_error =
                QStringLiteral("module %1, migration %2: %3").arg(module).arg(version).arg(error.detail);
            return false;
        }
    }
    return true;
}

QSqlQuery runSql(const QSqlDatabase &db, const QString &sql, const QVariantList &values) {
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw ApiError::internal(query.lastError().text());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw ApiError::internal(query.lastError().text());
    return query;
}

PreparedStatements::PreparedStatements(QSqlDatabase db)
    : m_db(std::move(db)) {}

QSqlQuery &PreparedStatements::run(const QString &sql, const QVariantList &values) {
    auto it = m_queries.find(sql);
    if (it == m_queries.end()) {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        // A statement that fails to prepare throws before it is stored, so the map holds prepared
        // queries only.
        if (!query.prepare(sql))
            throw ApiError::internal(query.lastError().text());
        it = m_queries.emplace(sql, std::move(query)).first;
    }
    QSqlQuery &query = it->second;
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (!query.exec())
        throw ApiError::internal(query.lastError().text());
    return query;
}

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db)) {
    if (!m_db.transaction())
        throw ApiError::internal(QStringLiteral("cannot begin a transaction: ") + m_db.lastError().text());
    m_open = true;
}

Transaction::~Transaction() {
    if (m_open)
        m_db.rollback();
}

void Transaction::commit() {
    // When the commit fails, m_open stays true and the destructor still rolls back.
    if (!m_db.commit())
        throw ApiError::internal(QStringLiteral("cannot commit: ") + m_db.lastError().text());
    m_open = false;
}

Savepoint::Savepoint(QSqlDatabase db)
    : m_db(std::move(db)) {
    // The counter gives nested savepoints distinct names, such as sp1 and sp2, so that each guard
    // addresses its own.
    static quint64 next = 0;
    m_name = QStringLiteral("sp%1").arg(++next);
    runSql(m_db, QStringLiteral("SAVEPOINT ") + m_name);
    m_open = true;
}

Savepoint::~Savepoint() {
    if (!m_open)
        return;
    // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; RELEASE then
    // removes it. Plain exec() is used because a destructor must not throw.
    QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK TO ") + m_name);
    QSqlQuery(m_db).exec(QStringLiteral("RELEASE ") + m_name);
}

void Savepoint::commit() {
    runSql(m_db, QStringLiteral("RELEASE ") + m_name);
    m_open = false;
}
