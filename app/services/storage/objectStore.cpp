/*
 * Stores typed binary records in named boxes that share one SQLite table, where box name and key
 * together identify a record. A box holds no records itself: its methods run queries on the
 * store's named connection, so they give results only while the store is open. Opening closes what
 * was open, prepares and checks the file, then creates the table; a damaged file is moved aside
 * and opening is tried once more. The raw record methods refuse unregistered type ids, and the
 * templates built on them encode and decode. Closing deletes the boxes handed out, so callers must
 * fetch them again after a reopen.
 */
#include "services/storage/objectStore.h"

#include "services/storage/sqliteFile.h"
#include "utils/logCategories.h"
#include "utils/privateFiles.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QSqlDatabase database(const QString &connection) {
    // The false keeps Qt from opening a closed connection by itself, so a query on a closed store
    // fails and takes its caller's error path.
    return QSqlDatabase::database(connection, false);
}
} // namespace

ObjectBox::ObjectBox(ObjectStore &store, QString name)
    : m_store(store)
    , m_name(std::move(name)) {}

QStringList ObjectBox::keys() const {
    QSqlQuery query(database(m_store.connectionName()));
    query.prepare(u"SELECT key FROM records WHERE box = ?"_s);
    query.addBindValue(m_name);
    QStringList keys;
    if (!query.exec()) {
        qCWarning(lcStorage) << "listing box" << m_name << "failed:" << query.lastError().text();
        // A failed query gives the same empty list as an empty box; only the log tells them apart.
        return keys;
    }
    while (query.next())
        keys << query.value(0).toString();
    // QString order (UTF-16 code units), independent of the database's collation.
    std::sort(keys.begin(), keys.end());
    return keys;
}

int ObjectBox::count() const {
    QSqlQuery query(database(m_store.connectionName()));
    query.prepare(u"SELECT count(*) FROM records WHERE box = ?"_s);
    query.addBindValue(m_name);
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
}

bool ObjectBox::contains(const QString &key) const {
    QSqlQuery query(database(m_store.connectionName()));
    query.prepare(u"SELECT 1 FROM records WHERE box = ? AND key = ?"_s);
    query.addBindValue(m_name);
    query.addBindValue(key);
    return query.exec() && query.next();
}

std::optional<QByteArray> ObjectBox::rawRecord(const QString &key, int typeId) const {
    if (!m_store.isRegistered(typeId)) {
        qCWarning(lcStorage) << "record type" << typeId << "is not registered with the object store";
        return std::nullopt;
    }
    QSqlQuery query(database(m_store.connectionName()));
    query.prepare(u"SELECT type_id, data FROM records WHERE box = ? AND key = ?"_s);
    query.addBindValue(m_name);
    query.addBindValue(key);
    if (!query.exec() || !query.next())
        return std::nullopt;
    // A record stored with type id 3 and asked for as 4 is treated as absent, so its bytes never
    // reach the wrong decoder.
    if (query.value(0).toInt() != typeId)
        return std::nullopt;
    return query.value(1).toByteArray();
}

QList<std::pair<QString, QByteArray>> ObjectBox::rawRecords(int typeId) const {
    QList<std::pair<QString, QByteArray>> records;
    if (!m_store.isRegistered(typeId)) {
        qCWarning(lcStorage) << "record type" << typeId << "is not registered with the object store";
        return records;
    }
    QSqlQuery query(database(m_store.connectionName()));
    // Forward-only lets the driver skip caching rows already passed, which matters when each row
    // carries a blob.
    query.setForwardOnly(true);
    query.prepare(u"SELECT key, data FROM records WHERE box = ? AND type_id = ?"_s);
    query.addBindValue(m_name);
    query.addBindValue(typeId);
    if (!query.exec()) {
        qCWarning(lcStorage) << "reading box" << m_name << "failed:" << query.lastError().text();
        return records;
    }
    while (query.next())
        records.append({query.value(0).toString(), query.value(1).toByteArray()});
    // Sorted by the same QString comparison as keys(), so both list a box in one order; keys are
    // unique within a box, so there are no ties.
    std::sort(records.begin(), records.end(),
              [](const auto &left, const auto &right) { return left.first < right.first; });
    return records;
}

bool ObjectBox::putRawRecord(const QString &key, int typeId, const QByteArray &data) {
    if (!m_store.isRegistered(typeId)) {
        qCWarning(lcStorage) << "record type" << typeId << "is not registered with the object store";
        return false;
    }
    QSqlQuery query(database(m_store.connectionName()));
    // The primary key (box, key) turns a second write of a key into an update that replaces the
    // type id along with the data, so a key holds at most one record.
    query.prepare(u"INSERT INTO records(box, key, type_id, data) VALUES(?, ?, ?, ?) "
                  u"ON CONFLICT(box, key) DO UPDATE SET type_id = excluded.type_id, data = excluded.data"_s);
    query.addBindValue(m_name);
    query.addBindValue(key);
    query.addBindValue(typeId);
    query.addBindValue(data);
    if (!query.exec()) {
        qCWarning(lcStorage) << "writing to box" << m_name << "failed:" << query.lastError().text();
        return false;
    }
    return true;
}

bool ObjectBox::remove(const QString &key) {
    QSqlQuery query(database(m_store.connectionName()));
    query.prepare(u"DELETE FROM records WHERE box = ? AND key = ?"_s);
    query.addBindValue(m_name);
    query.addBindValue(key);
    return query.exec();
}

bool ObjectBox::clear() {
    QSqlQuery query(database(m_store.connectionName()));
    query.prepare(u"DELETE FROM records WHERE box = ?"_s);
    query.addBindValue(m_name);
    return query.exec();
}

ObjectStore &ObjectStore::instance() {
    static ObjectStore *shared = new ObjectStore;
    return *shared;
}

QString ObjectStore::connectionName() const {
    return u"tarnwick-object-store"_s;
}

bool ObjectStore::open(const QString &folder) {
    // Pointers from an earlier open() turn null here, even when the same folder is opened again.
    close();
    m_error.clear();
    m_damagedCopy.clear();
    const QString path = QDir(folder).filePath(QString::fromLatin1(fileName));
    OpenResult opened = openFile(folder, path);
    if (opened == OpenResult::Damaged) {
        // Only cached pictures' records live here: a damaged file is set aside and the cache
        // starts empty, without troubling the user.
        const QString detail = m_error;
        // The connection must be released before the file is renamed, and its name must be free
        // for the second openFile().
        SqliteFile::removeConnection(connectionName());
        const std::optional<QString> copy = SqliteFile::moveAside(path);
        if (copy) {
            m_damagedCopy = *copy;
            qCWarning(lcStorage).noquote() << "damaged picture-cache store" << detail << "moved to" << *copy;
            opened = openFile(folder, path);
        } else {
            m_error = u"本地对象存储文件已损坏（%1），且无法移走: %2"_s.arg(detail, path);
        }
    }
    if (opened != OpenResult::Opened) {
        // Damaged at this point means that the file could not be moved or that the fresh one
        // failed its check too; there is no third attempt.
        const QString error =
            opened == OpenResult::Damaged ? u"无法新建本地对象存储 %1: %2"_s.arg(path, m_error) : m_error;
        qCWarning(lcStorage).noquote() << error;
        close();
        m_error = error;
        return false;
    }
    m_databasePath = path;
    m_open = true;
    return true;
}

ObjectStore::OpenResult ObjectStore::openFile(const QString &folder, const QString &path) {
    if (!PrivateFiles::makeFolder(folder)) {
        m_error = u"无法创建本地对象存储目录: %1"_s.arg(folder);
        return OpenResult::Failed;
    }
    if (!SqliteFile::makePrivate(path)) {
        m_error = u"无法创建本地对象存储文件: %1"_s.arg(path);
        return OpenResult::Failed;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName());
    db.setDatabaseName(path);
    // A lock held by another connection is waited for up to 5000 ms before a statement fails.
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!db.open()) {
        m_error = u"无法打开本地对象存储 %1: %2"_s.arg(path, db.lastError().text());
        return OpenResult::Failed;
    }
    // Read-only check first: a file that cannot be read right now is reported, never rewritten.
    const SqliteFile::Check check = SqliteFile::check(db);
    if (check.health == SqliteFile::Health::Damaged) {
        m_error = check.detail;
        return OpenResult::Damaged;
    }
    if (check.health == SqliteFile::Health::Unreadable) {
        m_error = u"无法读取本地对象存储 %1: %2"_s.arg(path, check.detail);
        return OpenResult::Failed;
    }
    QSqlQuery query(db);
    // These statements may write to the file, so they run only after the check has passed. The
    // table's primary key is what the upsert in putRawRecord() relies on.
    const QStringList setup{
        u"PRAGMA journal_mode=WAL"_s,
        u"PRAGMA synchronous=NORMAL"_s,
        u"CREATE TABLE IF NOT EXISTS records(box TEXT NOT NULL, key TEXT NOT NULL, type_id INTEGER NOT NULL, "
        u"data BLOB NOT NULL, PRIMARY KEY(box, key))"_s,
    };
    for (const QString &statement : setup) {
        if (!query.exec(statement)) {
            m_error = u"无法打开本地对象存储 %1: %2"_s.arg(path, query.lastError().text());
            return OpenResult::Failed;
        }
    }
    return OpenResult::Opened;
}

void ObjectStore::close() {
    // A box deleted elsewhere has left a null pointer, and deleting null does nothing. Registered
    // types are not cleared, so they still count after a reopen.
    for (const QPointer<ObjectBox> &box : std::as_const(m_boxes))
        delete box.data();
    m_boxes.clear();
    m_open = false;
    m_databasePath.clear();
    SqliteFile::removeConnection(connectionName());
}

ObjectBox *ObjectStore::openBox(const QString &name) {
    if (!m_open)
        return nullptr;
    // operator[] adds a null pointer for a new name, and a box deleted elsewhere also reads as
    // null; either way a new box is made, while a live one is handed out again.
    QPointer<ObjectBox> &box = m_boxes[name];
    if (!box)
        box = new ObjectBox(*this, name);
    return box;
}
