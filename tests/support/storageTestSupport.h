#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Looks into a preferences database from outside the Storage class, the way a curious user or an
// attacker with the file would.
namespace StorageTestSupport {

struct VaultRow {
    QString id;
    QString location; // "keyring" or "file"
};

// The vault description of the database at `path`, read through a separate connection.
std::optional<VaultRow> vaultRow(const QString &path);
// Every byte of the database and its write-ahead log.
QByteArray databaseBytes(const QString &path);
// Writes a row straight into the plain table, as an older client did.
bool writePlainRow(const QString &path, const QString &key, const QString &jsonText);
// The plain table's value for `key`, if any.
std::optional<QString> plainRow(const QString &path, const QString &key);
// Runs one SQL statement on the database through a connection of its own (to sabotage it).
bool execute(const QString &path, const QString &statement);

// True when the desktop keyring answers (a probe entry is written and deleted).
bool keyringAnswers();
// Deletes the keyring entry of the database's vault, so test runs leave no keys behind.
void forgetKeyringEntry(const QString &path);

// A file's bytes (empty when it cannot be read), and writing them (true when all were written).
QByteArray fileBytes(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);
// The permission bits of a file or folder (0600, 0700, …); -1 when it does not exist.
int modeOf(const QString &path);

} // namespace StorageTestSupport
