#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QSqlDatabase;

// What opening one of the client's SQLite files may find, and what is done with a damaged one:
// it is moved aside, never deleted, so that nothing the user had is destroyed by a recovery.
namespace SqliteFile {

enum class Health {
    Healthy,
    // Not a database, or its integrity check reports problems: only a fresh file helps.
    Damaged,
    // Anything else (locked by another process, no rights, an I/O error): says nothing about
    // the file's content, which must then be left alone.
    Unreadable,
};

struct Check {
    Health health = Health::Unreadable;
    QString detail; // the first problem found, short
};

// Runs SQLite's read-only quick check on an open connection.
Check check(QSqlDatabase &database);

// Closes and forgets the named connection, if there is one.
void removeConnection(const QString &connectionName);

// The database file followed by the write-ahead log and shared-memory files SQLite keeps
// beside it.
QStringList withCompanions(const QString &path);

// Prepares `path` before SQLite opens it: the file exists owner-only (SQLite gives the log
// files it creates the database file's rights) and existing companions are narrowed.
bool makePrivate(const QString &path);

// Moves the database, its companions and the files named `path` + each of `extraSuffixes` to
// "<path>.damaged-<yyyyMMdd-HHmmss>" (+ the same suffixes). Answers the new path of the
// database; nullopt when it could not be moved (nothing else is moved then).
std::optional<QString> moveAside(const QString &path, const QStringList &extraSuffixes = {});

// Moves a database with its companions to `to` (a missing companion is no failure). False
// when the database itself could not be moved; `to` must not exist.
bool move(const QString &from, const QString &to);

} // namespace SqliteFile
