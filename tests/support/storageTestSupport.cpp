/*
 * Reads and changes a preferences database through short-lived SQLite connections of its own, and
 * looks at the files and keyring entries around it. The SQL helpers pass a callable to
 * withConnection, which opens, runs and tears down; the keyring helpers block until SecretStore's
 * coroutines finish.
 */
#include "storageTestSupport.h"

#include "services/storage/secretStore.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// Connection names are global to the process, so a fresh UUID keeps this one apart from those in
// use. `use` must return a value that no longer depends on the connection. If opening fails, the
// callers' queries fail too and they answer false or nullopt.
template <typename Fn> auto withConnection(const QString &path, Fn &&use) {
    const QString name = u"storage-test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The inner lambda ends the life of `db` before removeDatabase runs; Qt warns that a
    // connection is still in use while a handle to it exists.
    auto result = [&] {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        db.open();
        auto value = use(db);
        db.close();
        return value;
    }();
    QSqlDatabase::removeDatabase(name);
    return result;
}
} // namespace

std::optional<StorageTestSupport::VaultRow> StorageTestSupport::vaultRow(const QString &path) {
    return withConnection(path, [](QSqlDatabase &db) -> std::optional<VaultRow> {
        QSqlQuery query(db);
        if (!query.exec(u"SELECT id, location FROM vault"_s) || !query.next())
            return std::nullopt;
        return VaultRow{query.value(0).toString(), query.value(1).toString()};
    });
}

QByteArray StorageTestSupport::databaseBytes(const QString &path) {
    QByteArray all;
    // In write-ahead mode recent changes may sit only in the "-wal" file, so both are read; one
    // that cannot be opened adds nothing.
    for (const QString &file : QStringList{path, path + u"-wal"_s}) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

bool StorageTestSupport::writePlainRow(const QString &path, const QString &key, const QString &jsonText) {
    return withConnection(path, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(u"INSERT OR REPLACE INTO kv(key, value) VALUES(?, ?)"_s);
        query.addBindValue(key);
        query.addBindValue(jsonText);
        return query.exec();
    });
}

std::optional<QString> StorageTestSupport::plainRow(const QString &path, const QString &key) {
    return withConnection(path, [&](QSqlDatabase &db) -> std::optional<QString> {
        QSqlQuery query(db);
        query.prepare(u"SELECT value FROM kv WHERE key = ?"_s);
        query.addBindValue(key);
        // A failed query and a missing key both give nullopt.
        if (!query.exec() || !query.next())
            return std::nullopt;
        return query.value(0).toString();
    });
}

bool StorageTestSupport::execute(const QString &path, const QString &statement) {
    return withConnection(path, [&](QSqlDatabase &db) { return QSqlQuery(db).exec(statement); });
}

bool StorageTestSupport::keyringAnswers() {
    // The random name keeps the probe from overwriting an existing entry.
    const QString probe = u"test-probe-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto written = QCoro::waitFor(SecretStore::writeKeyring(probe, "probe"));
    if (written.status != SecretStore::KeyringReply::Status::Ok)
        return false;
    QCoro::waitFor(SecretStore::deleteKeyring(probe));
    return true;
}

void StorageTestSupport::forgetKeyringEntry(const QString &path) {
    // The entry's name contains the vault id, so this must run while the database can still be
    // read.
    const std::optional<VaultRow> row = vaultRow(path);
    if (row && row->location == u"keyring"_s)
        QCoro::waitFor(SecretStore::deleteKeyring(u"preferences-vault-"_s + row->id));
}

QByteArray StorageTestSupport::fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool StorageTestSupport::writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

int StorageTestSupport::modeOf(const QString &path) {
    struct stat info {};
    // The mask drops the file type bits: a mode of 0100600 becomes 0600.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}
