#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <unordered_map>

// One schema step of a module: its SQL statements, run together in one transaction.
using Migration = QStringList;

// The sandbox's SQLite database (WAL). Each module owns a numbered list of migrations; the table
// schema_migrations remembers per module name which of them ran, so a module only ever appends
// new steps and an old data folder is brought up to date at start.
class Database {
public:
    // Opens (or creates) the file; false with errorString() on failure.
    bool open(const QString &path);
    QString errorString() const { return m_error; }
    QSqlDatabase connection() const;

    // Runs the migrations of `module` that have not run yet, in order. On failure nothing of the
    // failing step stays and errorString() names the step.
    bool migrate(const QString &module, const QList<Migration> &migrations);
    int schemaVersion(const QString &module) const;

private:
    QString m_connectionName = QStringLiteral("sandbox");
    QString m_error;
};

// Runs `sql` with positional `values`; throws ApiError (internal error) when it fails so a broken
// statement surfaces as a clean 500 reply instead of being ignored.
QSqlQuery runSql(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Statements of a connection's busiest paths, each prepared once and kept: parsing a statement
// costs more than running it. A query that returned rows must be finish()ed before its next run
// if the caller did not read them all.
class PreparedStatements {
public:
    explicit PreparedStatements(QSqlDatabase db);

    // Binds `values` in order and runs the statement; throws ApiError (internal error) on failure.
    QSqlQuery &run(const QString &sql, const QVariantList &values = {});

private:
    QSqlDatabase m_db;
    // Node-based, so that a query handed out stays in place while further statements are added.
    std::unordered_map<QString, QSqlQuery> m_queries;
};

// One transaction on `db`: begun by the constructor, kept only by commit(), rolled back by the
// destructor otherwise, so an exception between the two can never leave the connection inside
// a transaction (where every later write would wait for a commit that never comes). Both the
// constructor and commit() throw ApiError (internal error) when SQLite refuses.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

// Like Transaction, but also inside one already open (a seed runs in one): a savepoint, released
// by commit(), rolled back to by the destructor otherwise. Outside a transaction it is one.
class Savepoint {
public:
    explicit Savepoint(QSqlDatabase db);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    void commit();

private:
    QSqlDatabase m_db;
    QString m_name;
    bool m_open = false;
};
