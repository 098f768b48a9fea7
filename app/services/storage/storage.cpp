#include "services/storage/storage.h"

#include "services/logger/loggerManager.h"
#include "services/storage/secretStore.h"
#include "services/storage/sqliteFile.h"
#include "services/storage/sqliteWorker.h"
#include "services/storage/vaultCipher.h"
#include "utils/appFolders.h"
#include "utils/console.h"
#include "utils/logCategories.h"
#include "utils/privateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// Version of the table layout below; a database of a newer layout is left alone.
constexpr int schemaVersion = 1;

// Sealed with each new vault key and stored as check_value. A key read back later must open that
// value before it is used on real entries; the text itself is not compared.
const QByteArray vaultCheckText = "tarnwick-vault-check";
const QByteArray vaultCheckLabel = "vault-check";

// Picks the table for both reading and writing. Taking a name off this list would send its reads
// to kv, where a value already sealed in secret_kv is not found.
bool isCredentialKey(const QString &key) {
    static const QStringList keys{u"MyToken"_s, u"AppConfig"_s, u"BaiduDiskAuth"_s, u"TransferList"_s};
    return keys.contains(key);
}

QString defaultDatabasePath() {
    return AppFolders::data() + u"/preferences.sqlite"_s;
}

// Appended to the full database path, giving for example "preferences.sqlite.key". The same suffix
// is passed to moveAside(), so the key file keeps its place beside a damaged database.
const QString keyFileSuffix = u".key"_s;

// Settings of every connection to the preferences file; they write nothing to the file.
const QStringList connectionSettings{
    // With the write-ahead log a commit is safe from a kill of the process once it returns;
    // a power cut may lose the latest commits but never leaves a half-written one. Full
    // syncing would cost a disk flush on the UI thread for every token renewal.
    u"PRAGMA synchronous=NORMAL"_s,
    // Removed rows (a migrated plain credential) are overwritten, not left in free pages.
    u"PRAGMA secure_delete=ON"_s,
};

// The UI thread's connection and the storage thread's wait up to five seconds for each other's
// write lock; the open state and error are the caller's to check.
QSqlDatabase openConnection(const QString &name, const QString &path) {
    QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
    database.setDatabaseName(path);
    database.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    database.open();
    return database;
}

// The storage thread's connection. The file was checked and set up when the store opened; it
// is still made owner-only first, as before any opening.
QSqlDatabase openBackgroundConnection(const QString &name, const QString &path) {
    if (!SqliteFile::makePrivate(path))
        return {};
    QSqlDatabase database = openConnection(name, path);
    QSqlQuery query(database);
    // Room for a whole large value (SQLite's default is 2 MiB), so that a transaction does not
    // spill pages to the log while it holds the write lock the UI thread's writes wait for.
    const QString cacheSize = u"PRAGMA cache_size=-16384"_s;
    for (const QString &statement : connectionSettings + QStringList{cacheSize}) {
        if (database.isOpen() && !query.exec(statement))
            database.close();
    }
    return database;
}

// Keeping the vault key in a file is weaker than the keyring; say so once per opening.
QString keyFileNotice(const QString &keyringError, const QString &keyFile) {
    // The text is empty when an existing vault already names the file as its location, as no
    // keyring was asked then; the brackets are left out.
    const QString reason = keyringError.isEmpty() ? QString() : u"（%1）"_s.arg(keyringError);
    return u"系统密钥环不可用%1，本地存储密钥保存在文件 %2"_s.arg(reason, keyFile);
}

// The random vault id in the name gives a new vault its own entry instead of overwriting the one
// of the vault it replaces.
QString keyringEntryName(const QString &vaultId) {
    return u"preferences-vault-"_s + vaultId;
}

// A stored value is the JSON text of the value itself, scalars included ("abc" is stored as
// "\"abc\"", 7 as "7"), which QJsonDocument only writes inside a container.
std::optional<QByteArray> encodeJsonText(const QJsonValue &value) {
    // An undefined value has no JSON text, so it is refused; a null does have one and is stored.
    if (value.isUndefined())
        return std::nullopt;
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the array's brackets: 7 becomes "[7]", three bytes long, of which the one byte from
    // index 1 is kept.
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QJsonValue> decodeJsonText(const QByteArray &text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']', &error);
    // The size test rejects text that only parses thanks to the added brackets: "1,2" gives two
    // elements and empty text gives none.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    const QJsonValue value = document.array().at(0);
    // A stored JSON null reads back like a missing entry.
    if (value.isNull())
        return std::nullopt;
    return value;
}

// Rolls back when it goes out of scope without commit() having been called, so functions can
// return early on an error and leave no partial change behind.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db)
        : m_db(std::move(db))
        , m_active(m_db.transaction()) {}
    ~Transaction() {
        if (m_active)
            m_db.rollback();
    }
    bool active() const { return m_active; }
    bool commit() {
        // When the transaction could not be started there is nothing to commit, and the destructor
        // has nothing to roll back.
        if (!m_active)
            return false;
        m_active = false;
        return m_db.commit();
    }

private:
    // Must stay declared before m_active, whose initialiser starts the transaction on this member.
    QSqlDatabase m_db;
    bool m_active;
};

bool writeEntry(QSqlDatabase db, const QByteArray &vaultKey, const QString &key, const QByteArray &text,
                QString *error) {
    const bool credential = isCredentialKey(key);
    // Sealed before the transaction, so that the file's write lock is held for the SQL alone.
    const QByteArray sealed = credential ? VaultCipher::seal(vaultKey, text, key.toUtf8()) : QByteArray();
    if (credential && sealed.isEmpty()) {
        *error = u"加密失败"_s;
        return false;
    }
    Transaction transaction(db);
    if (!transaction.active()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    if (credential) {
        query.prepare(u"INSERT INTO secret_kv(key, value) VALUES(?, ?) "
                      u"ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s);
        query.addBindValue(key);
        query.addBindValue(sealed);
        if (!query.exec()) {
            *error = query.lastError().text();
            return false;
        }
        // A plain copy left by an older client must not outlive the protected one.
        query.prepare(u"DELETE FROM kv WHERE key = ?"_s);
        query.addBindValue(key);
    } else {
        query.prepare(u"INSERT INTO kv(key, value) VALUES(?, ?) "
                      u"ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s);
        query.addBindValue(key);
        query.addBindValue(QString::fromUtf8(text));
    }
    if (!query.exec() || !transaction.commit()) {
        *error = query.lastError().isValid() ? query.lastError().text() : db.lastError().text();
        return false;
    }
    return true;
}

} // namespace

struct Storage::Private {
    const QString connectionName = u"tarnwick-preferences"_s;
    const QString backgroundConnectionName = u"tarnwick-preferences-background"_s;
    bool ready = false;
    // Bumped by close(), so an init() that was waiting for the keyring notices a reopen.
    quint64 generation = 0;
    QString error;
    QString databasePath;
    QByteArray vaultKey;
    QString damagedCopy;
    // Started by the first background write after opening, stopped by close().
    std::unique_ptr<SqliteWorker> backgroundWriter;
    // The latest background write of each key, until the UI thread has waited for it.
    QHash<QString, QFuture<WriteOutcome>> backgroundWrites;

    // Damaged allows the caller to replace the file; No means that it must be left where it is.
    enum class Opened { Yes, Damaged, No };

    // Where a new vault key went: the keyring, or the key file with the keyring's excuse.
    struct NewKey {
        QByteArray key;
        // Written to the vault row as "keyring" or "file". readVaultKey() takes any other text for
        // damaged key information.
        QString location;
        QString keyringError;
    };
    // The vault found in the database whose key is lost; it is replaced by a new one.
    struct LostVault {
        QString id;
        QString location;
        QString reason;
        // True only when the keyring did return a key and that key failed the test. If the entry
        // was missing or the keyring gave an error, it stays false and no deletion is attempted.
        bool keyringEntryIsStale = false;
    };

    QSqlDatabase db() const { return QSqlDatabase::database(connectionName, false); }
    QString keyFilePath() const { return databasePath + keyFileSuffix; }

    // Returning false lets callers record, log and leave in one statement, as in co_return
    // fail(...).
    bool fail(const QString &message) {
        error = message;
        qCWarning(lcStorage).noquote() << message;
        return false;
    }

    Opened openDatabase(const QString &path);
    Opened replaceDamagedDatabase(const QString &path, const QString &detail);
    QCoro::Task<bool> openVault();
    QCoro::Task<std::optional<QByteArray>> readVaultKey(const QString &vaultId, const QString &location,
                                                        LostVault *loss);
    QCoro::Task<bool> startVault(std::optional<LostVault> lost);
    QCoro::Task<std::optional<NewKey>> createVaultKey(const QString &vaultId);

    std::optional<QJsonValue> readPlain(const QString &key, bool *found);
    std::optional<QJsonValue> readSealed(const QString &key, bool *found);
    bool writeValue(const QString &key, const QByteArray &text, QString *error) {
        return writeEntry(db(), vaultKey, key, text, error);
    }
    bool removeValue(const QString &key, QString *error);
    // Waits for the background write of `key` still running, if any; the UI thread's own
    // reads and writes of `key` must come after it.
    void settle(const QString &key);
};

Storage::Private::Opened Storage::Private::openDatabase(const QString &path) {
    const QFileInfo info(path);
    if (!PrivateFiles::makeFolder(info.absolutePath())) {
        fail(u"无法创建本地存储目录: %1"_s.arg(info.absolutePath()));
        return Opened::No;
    }
    if (!SqliteFile::makePrivate(path)) {
        fail(u"无法创建本地存储文件: %1"_s.arg(path));
        return Opened::No;
    }

    QSqlDatabase database = openConnection(connectionName, path);
    if (!database.isOpen()) {
        fail(u"无法打开本地存储 %1: %2"_s.arg(path, database.lastError().text()));
        return Opened::No;
    }

    // Read-only checks come first: a file that is not sound is moved aside by the caller, one
    // that cannot be read right now is reported, and neither is ever written to.
    const SqliteFile::Check check = SqliteFile::check(database);
    if (check.health == SqliteFile::Health::Damaged) {
        error = check.detail;
        return Opened::Damaged;
    }
    if (check.health == SqliteFile::Health::Unreadable) {
        fail(u"无法读取本地存储 %1: %2"_s.arg(path, check.detail));
        return Opened::No;
    }
    QSqlQuery query(database);
    if (!query.exec(u"PRAGMA user_version"_s) || !query.next()) {
        fail(u"无法读取本地存储 %1: %2"_s.arg(path, query.lastError().text()));
        return Opened::No;
    }
    const int version = query.value(0).toInt();
    if (version > schemaVersion) {
        fail(u"本地存储 %1 由更新版本的客户端创建，无法打开"_s.arg(path));
        return Opened::No;
    }

    QStringList fileChanges;
    if (!query.exec(u"PRAGMA journal_mode"_s) || !query.next()) {
        fail(u"无法读取本地存储 %1: %2"_s.arg(path, query.lastError().text()));
        return Opened::No;
    }
    if (query.value(0).toString().compare(u"wal"_s, Qt::CaseInsensitive) != 0)
        fileChanges << u"PRAGMA journal_mode=WAL"_s;
    if (version < schemaVersion) {
        fileChanges << u"CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)"_s
                    << u"CREATE TABLE IF NOT EXISTS secret_kv(key TEXT PRIMARY KEY, value BLOB NOT NULL)"_s
                    << u"CREATE TABLE IF NOT EXISTS vault(id TEXT NOT NULL, location TEXT NOT NULL, "
                       u"check_value BLOB NOT NULL)"_s
                    << u"PRAGMA user_version=%1"_s.arg(schemaVersion);
    }
    for (const QString &statement : connectionSettings + fileChanges) {
        if (!query.exec(statement)) {
            fail(u"无法打开本地存储 %1: %2"_s.arg(path, query.lastError().text()));
            return Opened::No;
        }
    }
    databasePath = path;
    return Opened::Yes;
}

Storage::Private::Opened Storage::Private::replaceDamagedDatabase(const QString &path,
                                                                  const QString &detail) {
    // An open connection would keep working on the file after the rename, and openDatabase()
    // registers the same name again.
    SqliteFile::removeConnection(connectionName);
    // The key file belongs to the damaged file's sealed entries; it goes along with them.
    const std::optional<QString> copy = SqliteFile::moveAside(path, {keyFileSuffix});
    if (!copy) {
        fail(u"本地存储文件已损坏（%1），且无法移走: %2"_s.arg(detail, path));
        return Opened::No;
    }
    damagedCopy = *copy;
    // init() passes the member error as detail, by reference, so it has to be used before
    // openDatabase() below can overwrite it.
    LoggerManager::instance().warning(
        u"本地存储文件已损坏（%1），已移至 %2 并新建，需要重新登录"_s.arg(detail, *copy));
    const Opened fresh = openDatabase(path);
    // A fresh file that also fails the check is turned into a plain failure, so the replacement is
    // tried only once.
    if (fresh == Opened::Damaged)
        fail(u"无法新建本地存储 %1: %2"_s.arg(path, error));
    return fresh == Opened::Yes ? Opened::Yes : Opened::No;
}

QCoro::Task<std::optional<Storage::Private::NewKey>>
Storage::Private::createVaultKey(const QString &vaultId) {
    // The location starts out as the keyring and is changed to the file only if writing to the
    // keyring does not succeed.
    NewKey created{VaultCipher::randomBytes(VaultCipher::keySize), u"keyring"_s, {}};
    // An empty array means that no random bytes were obtained; going on would seal credentials
    // without a real key.
    if (created.key.isEmpty()) {
        fail(u"无法生成本地存储密钥"_s);
        co_return std::nullopt;
    }
    const SecretStore::KeyringReply reply =
        co_await SecretStore::writeKeyring(keyringEntryName(vaultId), created.key);
    if (reply.status == SecretStore::KeyringReply::Status::Ok)
        co_return created;
    QString fileError;
    // The key file is the last resort, so if it fails too the message gives both reasons.
    if (!SecretStore::writeKeyFile(keyFilePath(), created.key, &fileError)) {
        fail(u"系统密钥环不可用（%1），%2"_s.arg(reply.error, fileError));
        co_return std::nullopt;
    }
    created.location = u"file"_s;
    created.keyringError = reply.error;
    co_return created;
}

QCoro::Task<std::optional<QByteArray>>
Storage::Private::readVaultKey(const QString &vaultId, const QString &location, LostVault *loss) {
    // Every path below that returns no key leaves its explanation in loss->reason, which
    // startVault() later shows to the user.
    if (location == u"keyring"_s) {
        const SecretStore::KeyringReply reply = co_await SecretStore::readKeyring(keyringEntryName(vaultId));
        if (reply.status == SecretStore::KeyringReply::Status::Ok)
            co_return reply.data;
        loss->reason = reply.status == SecretStore::KeyringReply::Status::NotFound
                           ? u"系统密钥环中找不到本地存储的密钥 %1"_s.arg(keyringEntryName(vaultId))
                           : u"无法从系统密钥环读取本地存储的密钥: %1"_s.arg(reply.error);
        co_return std::nullopt;
    }
    if (location == u"file"_s) {
        // The reader writes its error text straight into the reason, so a refused key file needs
        // no further handling.
        const std::optional<QByteArray> key = SecretStore::readKeyFile(keyFilePath(), &loss->reason);
        co_return key;
    }
    loss->reason = u"本地存储密钥信息已损坏"_s;
    co_return std::nullopt;
}

QCoro::Task<bool> Storage::Private::openVault() {
    // Remembered before the first wait. If it was 4 and close() ran meanwhile, the counter is at
    // least 5 and the result is discarded.
    const quint64 openedGeneration = generation;
    QSqlQuery query(db());
    if (!query.exec(u"SELECT id, location, check_value FROM vault"_s))
        co_return fail(u"无法读取本地存储密钥信息: %1"_s.arg(query.lastError().text()));
    // No row means a database that has never had a vault, so the new one starts without a loss to
    // report.
    if (!query.next()) {
        query.finish();
        co_return co_await startVault(std::nullopt);
    }

    LostVault vault{query.value(0).toString(), query.value(1).toString(), {}};
    const QByteArray check = query.value(2).toByteArray();
    // The values are copied out by now; finishing ends the read, so no cursor stays open on the
    // database during the wait or the later writes.
    query.finish();
    // The arguments refer to fields of vault, which lives in this coroutine's frame and so
    // outlasts the wait.
    const std::optional<QByteArray> key = co_await readVaultKey(vault.id, vault.location, &vault);
    // Tested before the key is used: after a close(), storing it would put a key back that was
    // just wiped, or overwrite the one of a newer opening.
    if (generation != openedGeneration)
        co_return fail(u"本地存储在打开过程中被关闭"_s);
    if (key && VaultCipher::open(*key, check, vaultCheckLabel)) {
        vaultKey = *key;
        if (vault.location == u"file"_s)
            LoggerManager::instance().warning(keyFileNotice({}, keyFilePath()));
        co_return true;
    }
    // A key was found but does not fit. Without a key, readVaultKey() has already given the
    // reason.
    if (key) {
        vault.reason = u"本地存储密钥与数据库不匹配"_s;
        vault.keyringEntryIsStale = vault.location == u"keyring"_s;
    }
    co_return co_await startVault(vault);
}

// A lost key makes the sealed entries unreadable for good; they count as absent, and a fresh
// key takes the vault's place so that the user simply signs in again.
QCoro::Task<bool> Storage::Private::startVault(std::optional<LostVault> lost) {
    const quint64 openedGeneration = generation;
    // Sixteen random bytes become 32 hexadecimal characters, which are plain text for the database
    // and for the keyring entry's name.
    const QString vaultId = QString::fromLatin1(VaultCipher::randomBytes(16).toHex());
    const std::optional<NewKey> created = co_await createVaultKey(vaultId);
    // Comes before the test of the result, so that a close during the wait is reported as such and
    // nothing is written through a connection that may belong to a newer opening.
    if (generation != openedGeneration)
        co_return fail(u"本地存储在打开过程中被关闭"_s);
    if (!created)
        co_return false;
    const QByteArray check = VaultCipher::seal(created->key, vaultCheckText, vaultCheckLabel);
    if (check.isEmpty())
        co_return fail(u"无法保存本地存储密钥信息: 加密失败"_s);

    // Deleting the old entries and adding the new vault row succeed or fail together. Otherwise an
    // interruption could leave sealed entries next to a key that cannot open them.
    Transaction transaction(db());
    if (!transaction.active())
        co_return fail(u"无法保存本地存储密钥信息: %1"_s.arg(db().lastError().text()));
    QSqlQuery query(db());
    QStringList statements;
    // Only sealed entries depend on the lost key; the ordinary values in kv are kept.
    if (lost)
        statements << u"DELETE FROM secret_kv"_s << u"DELETE FROM vault"_s;
    for (const QString &statement : std::as_const(statements)) {
        if (!query.exec(statement))
            co_return fail(u"无法更换本地存储密钥: %1"_s.arg(query.lastError().text()));
    }
    query.prepare(u"INSERT INTO vault(id, location, check_value) VALUES(?, ?, ?)"_s);
    query.addBindValue(vaultId);
    query.addBindValue(created->location);
    query.addBindValue(check);
    if (!query.exec() || !transaction.commit())
        co_return fail(u"无法保存本地存储密钥信息: %1"_s.arg(query.lastError().text()));
    // Taken over only after the commit, since entries sealed with a key that no row records could
    // not be opened at the next start.
    vaultKey = created->key;

    const QString keyFileInUse =
        created->location == u"file"_s ? keyFileNotice(created->keyringError, keyFilePath()) : QString();
    // Cleaning up is needed only after a loss. The old key file is then removed only if the new
    // key is not in a file, because both would use the same path.
    if (!lost) {
        if (!keyFileInUse.isEmpty())
            LoggerManager::instance().warning(keyFileInUse);
        co_return true;
    }
    // What held the old key is of no use any more.
    if (lost->location == u"file"_s && created->location != u"file"_s)
        QFile::remove(keyFilePath());
    // The reply is not looked at: an entry that stays behind belongs to a vault id no longer in
    // the database.
    if (lost->keyringEntryIsStale)
        co_await SecretStore::deleteKeyring(keyringEntryName(lost->id));
    QString warning =
        u"本地存储密钥丢失或不匹配（%1），加密保存的登录信息已作废，需要重新登录"_s.arg(lost->reason);
    if (!keyFileInUse.isEmpty())
        warning += u"；"_s + keyFileInUse;
    LoggerManager::instance().warning(warning);
    co_return true;
}

std::optional<QJsonValue> Storage::Private::readPlain(const QString &key, bool *found) {
    QSqlQuery query(db());
    query.prepare(u"SELECT value FROM kv WHERE key = ?"_s);
    query.addBindValue(key);
    *found = false;
    if (!query.exec()) {
        qCWarning(lcStorage) << "reading" << key << "failed:" << query.lastError().text();
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    *found = true;
    // found is already true here, so a row whose text is null or does not parse can be told from a
    // missing row, though both give nullopt.
    return decodeJsonText(query.value(0).toString().toUtf8());
}

std::optional<QJsonValue> Storage::Private::readSealed(const QString &key, bool *found) {
    QSqlQuery query(db());
    query.prepare(u"SELECT value FROM secret_kv WHERE key = ?"_s);
    query.addBindValue(key);
    *found = false;
    if (!query.exec()) {
        qCWarning(lcStorage) << "reading" << key << "failed:" << query.lastError().text();
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    *found = true;
    // The entry's name is passed as the label here and in writeValue(). Renaming a key in the
    // table without sealing its value again would break that match.
    const std::optional<QByteArray> text =
        VaultCipher::open(vaultKey, query.value(0).toByteArray(), key.toUtf8());
    // found stays true, which keeps getData() from falling back to an older plain copy.
    if (!text) {
        qCWarning(lcStorage) << "the sealed entry" << key << "does not open";
        return std::nullopt;
    }
    return decodeJsonText(*text);
}

bool Storage::Private::removeValue(const QString &key, QString *error) {
    Transaction transaction(db());
    QSqlQuery query(db());
    // Both tables are cleared whatever the key. If only the sealed entry went, getData() would
    // find a leftover plain copy and bring the credential back.
    for (const QString &statement :
         QStringList{u"DELETE FROM kv WHERE key = ?"_s, u"DELETE FROM secret_kv WHERE key = ?"_s}) {
        query.prepare(statement);
        query.addBindValue(key);
        if (!query.exec()) {
            *error = query.lastError().text();
            return false;
        }
    }
    if (!transaction.commit()) {
        *error = db().lastError().text();
        return false;
    }
    return true;
}

void Storage::Private::settle(const QString &key) {
    const auto write = backgroundWrites.find(key);
    if (write == backgroundWrites.end())
        return;
    write->waitForFinished();
    backgroundWrites.erase(write);
}

Storage::Storage()
    : d(std::make_unique<Private>()) {}

Storage::~Storage() {
    close();
}

Storage &Storage::instance() {
    // Never destroyed: the database connection must not be torn down after the application object.
    static Storage *shared = new Storage;
    return *shared;
}

QCoro::Task<bool> Storage::init(const QString &databasePath) {
    // Drops any earlier state and raises the generation, so an init() still waiting for the
    // keyring gives up when it resumes.
    close();
    d->error.clear();
    d->damagedCopy.clear();
    const QString path = databasePath.isEmpty() ? defaultDatabasePath() : databasePath;
    // Must be read after close(), which has just changed it.
    const quint64 openedGeneration = d->generation;
    Private::Opened opened = d->openDatabase(path);
    if (opened == Private::Opened::Damaged)
        opened = d->replaceDamagedDatabase(path, d->error);
    // The vault is opened only if the database was, because its first step is a query on that
    // connection.
    if (opened != Private::Opened::Yes || !co_await d->openVault()) {
        const QString error = d->error;
        // A changed generation means that someone else closed the storage and may have opened it
        // again; closing now would tear down that newer connection.
        if (d->generation == openedGeneration)
            close();
        d->error = error;
        co_return false;
    }
    d->ready = true;
    co_return true;
}

QString Storage::damagedCopyPath() const {
    return d->damagedCopy;
}

QString Storage::errorString() const {
    return d->error;
}

std::optional<QJsonValue> Storage::getData(const QString &key) {
    if (!d->ready)
        return std::nullopt;
    d->settle(key);
    bool found = false;
    if (!isCredentialKey(key))
        return d->readPlain(key, &found);

    const std::optional<QJsonValue> sealed = d->readSealed(key, &found);
    if (found)
        return sealed;
    const std::optional<QJsonValue> plain = d->readPlain(key, &found);
    if (plain) {
        // Move the clear copy an older client left into the protected table.
        QString error;
        if (!d->writeValue(key, *encodeJsonText(*plain), &error))
            qCWarning(lcStorage) << "moving" << key << "into protected storage failed:" << error;
    }
    return plain;
}

QCoro::Task<bool> Storage::setData(const QString &key, const QJsonValue &value) {
    QString error;
    const std::optional<QByteArray> text = encodeJsonText(value);
    d->settle(key);
    if (!d->ready)
        error = u"本地存储尚未打开"_s;
    else if (!text)
        error = u"无法编码的值"_s;
    else if (d->writeValue(key, *text, &error))
        co_return true;
    Console::line(u"存储数据失败: "_s + error);
    co_return false;
}

QCoro::Task<bool> Storage::remove(const QString &key) {
    if (!d->ready)
        co_return false;
    d->settle(key);
    QString error;
    if (d->removeValue(key, &error))
        co_return true;
    qCWarning(lcStorage) << "removing" << key << "failed:" << error;
    co_return false;
}

QFuture<Storage::WriteOutcome> Storage::setDataInBackground(const QString &key,
                                                            std::function<QJsonValue()> produce) {
    if (!d->ready)
        return QtFuture::makeReadyFuture(WriteOutcome{false, u"本地存储尚未打开"_s});
    if (!d->backgroundWriter) {
        d->backgroundWriter = std::make_unique<SqliteWorker>(
            d->backgroundConnectionName,
            [path = d->databasePath](const QString &name) { return openBackgroundConnection(name, path); });
    }
    // QPromise cannot be copied, and a posted job must be.
    auto promise = std::make_shared<QPromise<WriteOutcome>>();
    promise->start();
    QFuture<WriteOutcome> future = promise->future();
    d->backgroundWriter->post(
        [promise, key, vaultKey = d->vaultKey, produce = std::move(produce)](QSqlDatabase &database) {
            WriteOutcome outcome;
            const std::optional<QByteArray> text = encodeJsonText(produce());
            if (!database.isOpen())
                outcome.error = u"无法打开本地存储: "_s + database.lastError().text();
            else if (!text)
                outcome.error = u"无法编码的值"_s;
            else
                outcome.stored = writeEntry(database, vaultKey, key, *text, &outcome.error);
            promise->addResult(outcome);
            promise->finish();
        });
    d->backgroundWrites.insert(key, future);
    return future;
}

quint64 Storage::generation() const {
    return d->generation;
}

void Storage::close() {
    // The writes asked for belong to the store being closed; the vault key is wiped after them.
    d->backgroundWriter.reset();
    d->backgroundWrites.clear();
    ++d->generation;
    d->ready = false;
    d->vaultKey.fill('\0');
    d->vaultKey.clear();
    d->databasePath.clear();
    SqliteFile::removeConnection(d->connectionName);
}
