/*
 * Runs the Storage singleton against real SQLite files in a temporary folder, covering round
 * trips, sealed credentials, damaged or locked files, file modes, keyring keys, background writes
 * and a killed writer. All tests share that one instance, so they open or close the store
 * themselves before relying on its state. Paths are collected as they are handed out, so that the
 * final cleanup can close the store and forget their keyring entries. The binary is also its own
 * child process: with a marker in the environment it writes until killed and runs no test.
 */
#include "services/storage/secretStore.h"
#include "services/storage/storage.h"
#include "services/storage/vaultCipher.h"
#include "utils/console.h"

#include "storageTestSupport.h"
#include "testEnvironment.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace StorageTestSupport;

namespace {

// The pattern also matches the moved companions of a database, such as its key file, so one
// damaged store can give more than one name.
QStringList damagedCopiesOf(const QString &path) {
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + u".damaged-*"_s}, QDir::Files);
}

// A file that cannot be opened gives an empty array, which never equals the 32 bytes of a real
// digest.
QByteArray fileHash(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Environment marker that turns this test binary into a child that writes until it is killed.
constexpr char writerDatabaseVariable[] = "TW_STORAGE_WRITER_DATABASE";
} // namespace

class StorageTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QStringList m_openedDatabases;
    // Filled by the sink set in initTestCase. It gathers lines from every test, so a test that
    // counts them clears it first.
    QStringList m_console;

    QString databasePath(const QString &name) {
        const QString path = m_dir.filePath(name);
        m_openedDatabases << path;
        return path;
    }

    // Blocks until the coroutine is done while events are still processed, which lets the tests
    // read as straight steps.
    bool open(const QString &path) { return QCoro::waitFor(Storage::instance().init(path)); }
    bool set(const QString &key, const QJsonValue &value) {
        return QCoro::waitFor(Storage::instance().setData(key, value));
    }

    // Child mode: counts writes of "TransferList" and reports each completed one on stdout.
    [[noreturn]] void runWriterChild(const QString &path) {
        if (!open(path)) {
            std::fprintf(stderr, "open failed: %s\n", qPrintable(Storage::instance().errorString()));
            // Leaves at once without running destructors or exit handlers. The statuses 3 and 4
            // tell a failed open from a failed write.
            std::_Exit(3);
        }
        for (int i = 1;; ++i) {
            const QJsonObject value{{u"count"_s, i}, {u"padding"_s, QString(2000, u'x')}};
            // The list is written before the counter, so at any moment of a kill WriteCount is not
            // ahead of the count inside TransferList.
            if (!set(u"TransferList"_s, value) || !set(u"WriteCount"_s, i))
                std::_Exit(4);
            std::printf("%d\n", i);
            // Stdout is a pipe here and would be buffered in blocks. Without the flush the parent
            // would learn of completed writes late, or lose them with the kill.
            std::fflush(stdout);
        }
    }

private slots:
    void initTestCase() {
        // Checked before anything else is set up, since the child never comes back from
        // runWriterChild and must not go on to the tests.
        const QString writerDatabase = qEnvironmentVariable(writerDatabaseVariable);
        if (!writerDatabase.isEmpty())
            runWriterChild(writerDatabase);
        QVERIFY(m_dir.isValid());
        // The default store test depends on these two names, because Qt builds the application
        // data folder from them.
        QCoreApplication::setOrganizationName(u"Tarnwick"_s);
        QCoreApplication::setApplicationName(u"quorvane"_s);
        Console::setSink([this](const QString &line) { m_console << line; });
    }

    void cleanupTestCase() {
        Storage::instance().close();
        // The sink captures this object, so it is taken out before the object goes away.
        Console::setSink(nullptr);
        for (const QString &path : std::as_const(m_openedDatabases))
            forgetKeyringEntry(path);
    }

    void valuesRoundTripAcrossReopen_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        const QJsonObject record{{u"access_token"_s, u"abc"_s}, {u"expire_time"_s, 1700000000}};
        const QJsonArray list{1, u"二"_s, true, QJsonValue::Null};
        // One key whose value is stored in clear and one whose value is sealed, so each kind of
        // value passes through both ways of storing.
        for (const QString &key : {u"MyConstantPhone"_s, u"AppConfig"_s}) {
            const QByteArray prefix = key.toUtf8() + ": ";
            QTest::newRow(QByteArray(prefix + "text").constData()) << key << QJsonValue(u"13800138000"_s);
            QTest::newRow(QByteArray(prefix + "chinese text").constData())
                << key << QJsonValue(u"存储 \"引号\" \\ 换行\n"_s);
            QTest::newRow(QByteArray(prefix + "empty text").constData()) << key << QJsonValue(QString());
            // Too large for 32 bits, so a detour through int would change it.
            QTest::newRow(QByteArray(prefix + "integer").constData())
                << key << QJsonValue(qint64(123456789012345));
            QTest::newRow(QByteArray(prefix + "negative fraction").constData()) << key << QJsonValue(-0.25);
            QTest::newRow(QByteArray(prefix + "boolean").constData()) << key << QJsonValue(false);
            QTest::newRow(QByteArray(prefix + "list").constData()) << key << QJsonValue(list);
            QTest::newRow(QByteArray(prefix + "map").constData()) << key << QJsonValue(record);
        }
    }
    void valuesRoundTripAcrossReopen() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        const QString path = databasePath(u"roundtrip.sqlite"_s);
        QVERIFY2(open(path), qPrintable(Storage::instance().errorString()));
        QVERIFY(set(key, value));
        // Read once in the session that wrote it and once more after reopening, which shows that
        // the value reached the file.
        QCOMPARE(Storage::instance().getData(key), std::optional<QJsonValue>(value));
        Storage::instance().close();
        QVERIFY2(open(path), qPrintable(Storage::instance().errorString()));
        QCOMPARE(Storage::instance().getData(key), std::optional<QJsonValue>(value));
        // Compares the numbers as 64-bit integers too. The fraction -0.25 is no integer, so both
        // sides fall back to 0 and the check holds for it as well.
        if (value.isDouble() && !key.isEmpty())
            QCOMPARE(Storage::instance().getData(key)->toInteger(), value.toInteger());
        // All rows of the table share one database file, so removing the key also leaves it clean
        // for the next row.
        QVERIFY(QCoro::waitFor(Storage::instance().remove(key)));
        QCOMPARE(Storage::instance().getData(key), std::nullopt);
        // Removing what is not there is no failure.
        QVERIFY(QCoro::waitFor(Storage::instance().remove(key)));
    }

    void defaultStoreLivesInTheApplicationDataFolder() {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(folder.endsWith(u"/Tarnwick/quorvane"_s));
        // The folder has to be absent beforehand, otherwise the test would not show that init
        // creates it.
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY2(QCoro::waitFor(Storage::instance().init()), qPrintable(Storage::instance().errorString()));
        // Added by hand because databasePath only builds paths below the temporary folder, and
        // this entry needs cleaning up too.
        m_openedDatabases << folder + u"/preferences.sqlite"_s;
        QVERIFY(set(u"MyConstantPhone"_s, u"13800138000"_s));
        QVERIFY(QFileInfo(folder + u"/preferences.sqlite"_s).isFile());
        // Values are kept as JSON text, so the stored string carries its own quotes.
        QCOMPARE(plainRow(folder + u"/preferences.sqlite"_s, u"MyConstantPhone"_s),
                 std::optional<QString>(u"\"13800138000\""_s));
    }

    void nothingWorksBeforeInitAndSetFailureIsPrinted() {
        Storage::instance().close();
        m_console.clear();
        QCOMPARE(Storage::instance().getData(u"MyConstantPhone"_s), std::nullopt);
        QVERIFY(!set(u"MyConstantPhone"_s, u"1"_s));
        QVERIFY(!QCoro::waitFor(Storage::instance().remove(u"MyConstantPhone"_s)));
        // Three calls fail but only the write prints: the read and the removal stay silent.
        QCOMPARE(m_console.size(), 1);
        QVERIFY2(m_console.first().startsWith(u"存储数据失败: "_s), qPrintable(m_console.first()));
        // Longer than the bare prefix, so some reason must follow it.
        QVERIFY(m_console.first().size() > u"存储数据失败: "_s.size());
    }

    void unreadableStoredTextReadsAsAbsent_data() {
        QTest::addColumn<QString>("storedText");
        QTest::newRow("not json") << u"{broken"_s;
        // Put between brackets this becomes [1],[2], which is still not one JSON document, so that
        // way of parsing a bare value must not let it through.
        QTest::newRow("two values") << u"1],[2"_s;
        // Valid JSON, yet it reads as absent, just like a missing row.
        QTest::newRow("json null") << u"null"_s;
        QTest::newRow("empty") << u""_s;
    }
    void unreadableStoredTextReadsAsAbsent() {
        QFETCH(QString, storedText);
        const QString path = databasePath(u"unreadable.sqlite"_s);
        QVERIFY(open(path));
        QVERIFY(writePlainRow(path, u"MyUserInfo"_s, storedText));
        QCOMPARE(Storage::instance().getData(u"MyUserInfo"_s), std::nullopt);
        // The same text under a credential key is not migrated and stays where it was.
        QVERIFY(writePlainRow(path, u"BaiduDiskAuth"_s, storedText));
        QCOMPARE(Storage::instance().getData(u"BaiduDiskAuth"_s), std::nullopt);
        QCOMPARE(plainRow(path, u"BaiduDiskAuth"_s), std::optional<QString>(storedText));
    }

    void credentialsNeverReachTheFileInClear_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("session token") << u"MyToken"_s;
        QTest::newRow("configuration") << u"AppConfig"_s;
        QTest::newRow("cloud-disk authorisation") << u"BaiduDiskAuth"_s;
        QTest::newRow("transfer list") << u"TransferList"_s;
    }
    void credentialsNeverReachTheFileInClear() {
        QFETCH(QString, key);
        // Each key gets its own file, so the bytes searched later come from this key's writes
        // alone.
        const QString path = databasePath(u"clear-"_s + key + u".sqlite"_s);
        QVERIFY(open(path));
        const QString secret = u"SECRET-"_s + key + u"-7f3a9c1e"_s;
        const QString visible = u"VISIBLE-marker-0b1c"_s;
        QVERIFY(set(key, QJsonObject{{u"access_token"_s, secret}}));
        QVERIFY(set(key, secret)); // an overwrite leaves no old copy in clear either
        QVERIFY(set(u"MyConstantPhone"_s, visible));
        QCOMPARE(Storage::instance().getData(key), std::optional<QJsonValue>(secret));

        const QByteArray bytes = databaseBytes(path);
        // While the store is open, recent pages sit in the write-ahead log, so the log has to
        // exist for the search to mean much.
        QVERIFY(QFileInfo::exists(path + u"-wal"_s));
        // The search does find what is stored in clear, so its silence about the secret counts.
        QVERIFY(bytes.contains(visible.toUtf8()));
        QVERIFY(!bytes.contains(secret.toUtf8()));
        // The tail alone is searched as well, which would find a copy that was cut or stored
        // without its beginning.
        QVERIFY(!bytes.contains("7f3a9c1e"));
        // Closing folds the log into the main file, so the search is repeated on what remains on
        // disk.
        Storage::instance().close();
        QVERIFY(!databaseBytes(path).contains("7f3a9c1e"));
    }

    void plainCredentialOfAnOlderClientIsMovedOnRead() {
        const QString path = databasePath(u"migrate.sqlite"_s);
        // Opening and closing once creates the tables, so that a plain row can then be planted
        // while the store is closed.
        QVERIFY(open(path));
        Storage::instance().close();
        QVERIFY(writePlainRow(path, u"MyToken"_s, u"\"legacy-token-5d2e\""_s));
        QVERIFY(open(path));
        QCOMPARE(Storage::instance().getData(u"MyToken"_s),
                 std::optional<QJsonValue>(u"legacy-token-5d2e"_s));
        // The read itself did the move: after getData the plain row is gone.
        QCOMPARE(plainRow(path, u"MyToken"_s), std::nullopt);
        Storage::instance().close();
        // Deleting a row in SQLite can leave its bytes in free space, so the whole content is
        // searched and not just the table.
        QVERIFY(!databaseBytes(path).contains("legacy-token-5d2e"));
        QVERIFY(open(path));
        // With no plain row left, this value can only come from the protected copy.
        QCOMPARE(Storage::instance().getData(u"MyToken"_s),
                 std::optional<QJsonValue>(u"legacy-token-5d2e"_s));
        // A later write replaces the protected copy; no stale plain row can come back.
        QVERIFY(writePlainRow(path, u"MyToken"_s, u"\"stale\""_s));
        QVERIFY(set(u"MyToken"_s, u"fresh"_s));
        QCOMPARE(plainRow(path, u"MyToken"_s), std::nullopt);
        QCOMPARE(Storage::instance().getData(u"MyToken"_s), std::optional<QJsonValue>(u"fresh"_s));
    }

    void sealedEntryIsBoundToItsKey() {
        // A sealed value copied under another credential key must not open there.
        const QString path = databasePath(u"bound.sqlite"_s);
        QVERIFY(open(path));
        QVERIFY(set(u"MyToken"_s, u"token-a"_s));
        QVERIFY(set(u"AppConfig"_s, u"config-b"_s));
        Storage::instance().close();
        {
            // The braces end the lives of the database handle and the query before removeDatabase,
            // which needs the connection to be no longer in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"tamper"_s);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(
                u"UPDATE secret_kv SET value = (SELECT value FROM secret_kv WHERE key = 'MyToken') "
                u"WHERE key = 'AppConfig'"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"tamper"_s);
        QVERIFY(open(path));
        // MyToken still opens, so the vault key is fine and the missing AppConfig comes from the
        // swapped value alone.
        QCOMPARE(Storage::instance().getData(u"MyToken"_s), std::optional<QJsonValue>(u"token-a"_s));
        QCOMPARE(Storage::instance().getData(u"AppConfig"_s), std::nullopt);
    }

    void damagedDatabaseIsMovedAsideAndAFreshOneStarts_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file")
            << QByteArray("these are not the preferences you are looking for\n").repeated(100);
        // The literal has 15 characters. The length of 16 takes in its closing zero byte, which
        // belongs to the SQLite file header.
        QByteArray header("SQLite format 3", 16);
        QTest::newRow("database header, garbage pages") << header + QByteArray(8192, '\x5a');
        QTest::newRow("random bytes") << QByteArray::fromHex("00ff13377f").repeated(1000);
    }
    void damagedDatabaseIsMovedAsideAndAFreshOneStarts() {
        QFETCH(QByteArray, content);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString path = databasePath(u"damaged-%1.sqlite"_s.arg(tag));
        QVERIFY(writeFile(path, content));
        // A key file beside the database has to move along with it, or the copy could lose what it
        // needs to be read.
        QVERIFY(writeFile(path + u".key"_s, "its key"));

        QVERIFY2(open(path), qPrintable(Storage::instance().errorString()));
        // Nothing of the damaged file is lost: it and its companions sit beside the fresh one.
        const QString copy = Storage::instance().damagedCopyPath();
        QVERIFY2(copy.startsWith(path + u".damaged-"_s), qPrintable(copy));
        QCOMPARE(fileHash(copy), QCryptographicHash::hash(content, QCryptographicHash::Sha256));
        QCOMPARE(fileBytes(copy + u".key"_s), QByteArray("its key"));
        QCOMPARE(modeOf(copy), 0600);
        // The fresh store works and nobody is signed in.
        QCOMPARE(Storage::instance().getData(u"MyToken"_s), std::nullopt);
        QVERIFY(set(u"MyToken"_s, u"after-recovery"_s));
        const QStringList copies = damagedCopiesOf(path);
        // The database and its key file, both matched by the same name pattern.
        QCOMPARE(copies.size(), 2);
        Storage::instance().close();
        QVERIFY(open(path));
        QCOMPARE(Storage::instance().getData(u"MyToken"_s), std::optional<QJsonValue>(u"after-recovery"_s));
        // A healthy store is never moved.
        QCOMPARE(Storage::instance().damagedCopyPath(), QString());
        QCOMPARE(damagedCopiesOf(path), copies);
    }

    void databaseWithBrokenPagesIsMovedAside() {
        // A real database whose table pages were overwritten: it opens, but its check fails.
        const QString path = databasePath(u"broken-pages.sqlite"_s);
        QVERIFY(open(path));
        // 200 values of 200 characters make at least 40000 bytes, well above the four pages of
        // 4096 bytes that are required below.
        for (int i = 0; i < 200; ++i)
            QVERIFY(set(u"key-%1"_s.arg(i), QString(200, u'v')));
        Storage::instance().close();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Closing the last connection folds the log into the file, so the file holds every page.
        QVERIFY(!QFileInfo::exists(path + u"-wal"_s));
        QVERIFY(file.size() > 4 * 4096);
        // Skips the first 4096 bytes, which hold the header and the schema, and 100 bytes more.
        // Writing size minus 4296 bytes from offset 4196 stops 100 bytes before the end, so the
        // file keeps its length and still looks like a database.
        file.seek(4096 + 100);
        file.write(QByteArray(file.size() - 4096 - 200, '\xee'));
        file.close();
        const QByteArray before = fileHash(path);
        QVERIFY(open(path));
        // The hash was taken after the damage was done, so a match shows the file was moved
        // without any change.
        QCOMPARE(fileHash(Storage::instance().damagedCopyPath()), before);
        QCOMPARE(Storage::instance().getData(u"key-1"_s), std::nullopt);
    }

    void storeLockedByAnotherProcessIsReportedAndKeptInPlace() {
        // Busy is no damage: the file must neither be moved nor changed.
        const QString path = databasePath(u"locked.sqlite"_s);
        QVERIFY(open(path));
        QVERIFY(set(u"MyConstantPhone"_s, u"13800138000"_s));
        Storage::instance().close();
        {
            QSqlDatabase locker = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"locker"_s);
            locker.setDatabaseName(path);
            QVERIFY(locker.open());
            QSqlQuery query(locker);
            // The store leaves its database in WAL mode, where BEGIN EXCLUSIVE alone still admits
            // readers. The exclusive locking mode keeps them out too.
            QVERIFY(query.exec(u"PRAGMA locking_mode=EXCLUSIVE"_s));
            QVERIFY(query.exec(u"BEGIN EXCLUSIVE"_s));
            QVERIFY(query.exec(u"INSERT INTO kv(key, value) VALUES('lock', '1')"_s));
            QVERIFY(!open(path));
            QVERIFY2(Storage::instance().errorString().contains(path),
                     qPrintable(Storage::instance().errorString()));
            QCOMPARE(Storage::instance().damagedCopyPath(), QString());
            QVERIFY(damagedCopiesOf(path).isEmpty());
            // Drops the inserted row and releases the transaction, so the store later finds its
            // data as it left it.
            query.exec(u"ROLLBACK"_s);
            locker.close();
        }
        QSqlDatabase::removeDatabase(u"locker"_s);
        QVERIFY(open(path));
        QCOMPARE(Storage::instance().getData(u"MyConstantPhone"_s),
                 std::optional<QJsonValue>(u"13800138000"_s));
    }

    void foldersAndFilesAreOwnerOnly() {
        const QString folder = m_dir.filePath(u"private/deeper"_s);
        const QString path = databasePath(u"private/deeper/prefs.sqlite"_s);
        // This mask would normally give folders 0755 and files 0644, so the strict modes below
        // must come from the store. It is put back before the first check, because a failing
        // QVERIFY returns from the test.
        const mode_t previous = ::umask(022);
        const bool opened = open(path);
        ::umask(previous);
        QVERIFY(opened);
        QVERIFY(set(u"MyToken"_s, u"t"_s));
        // The folder created on the way is checked too, not only the one that holds the database.
        QCOMPARE(modeOf(m_dir.filePath(u"private"_s)), 0700);
        QCOMPARE(modeOf(folder), 0700);
        for (const QString &file : QStringList{path, path + u"-wal"_s, path + u"-shm"_s})
            QCOMPARE(modeOf(file), 0600);

        // What an older client left readable to others is narrowed when the store opens.
        Storage::instance().close();
        // These flags make 0644 for the file, and the next call makes 0705 for the folder. Opening
        // has to bring them to 0600 and 0700.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
        QVERIFY(open(path));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(folder), 0700);
    }

    void keyringHoldsTheVaultKeyWhenItAnswers() {
        if (!keyringAnswers()) {
            // scripts/test runs every test inside a session bus with an unlocked keyring; there
            // the keyring path must be the one taken.
            if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
                QFAIL("a session bus is running but its keyring does not answer");
            QSKIP("no session bus, so no desktop keyring (scripts/test provides one)");
        }
        const QString path = databasePath(u"keyring.sqlite"_s);
        QVERIFY2(open(path), qPrintable(Storage::instance().errorString()));
        QVERIFY(set(u"MyToken"_s, u"keyring-token"_s));
        const std::optional<VaultRow> row = vaultRow(path);
        QVERIFY(row);
        QCOMPARE(row->location, u"keyring"_s);
        // The key lives either in the keyring or in a file beside the database, so with the
        // keyring in use there must be no such file.
        QVERIFY(!QFileInfo::exists(path + u".key"_s));
        const auto stored = QCoro::waitFor(SecretStore::readKeyring(u"preferences-vault-"_s + row->id));
        QCOMPARE(stored.status, SecretStore::KeyringReply::Status::Ok);
        QCOMPARE(stored.data.size(), 32);
        Storage::instance().close();
        // The raw key taken from the keyring must not appear in the database it protects.
        QVERIFY(!databaseBytes(path).contains(stored.data));

        QVERIFY(open(path));
        QCOMPARE(Storage::instance().getData(u"MyToken"_s), std::optional<QJsonValue>(u"keyring-token"_s));
        Storage::instance().close();
    }

    void lostOrWrongKeyringKeyStartsAFreshVault_data() {
        QTest::addColumn<bool>("replaceKey"); // false: the entry is gone (keyring reset)
        QTest::newRow("entry gone") << false;
        QTest::newRow("entry holds another key") << true;
    }
    void lostOrWrongKeyringKeyStartsAFreshVault() {
        if (!keyringAnswers())
            QSKIP("no desktop keyring (scripts/test provides one)");
        QFETCH(bool, replaceKey);
        const QString path = databasePath(u"lost-key-%1.sqlite"_s.arg(int(replaceKey)));
        QVERIFY(open(path));
        QVERIFY(set(u"MyToken"_s, u"lost-token"_s));
        QVERIFY(set(u"MyConstantPhone"_s, u"13800138000"_s));
        // Copied before the key is lost, since the next open replaces this row and the old id is
        // needed for comparison.
        const VaultRow old = *vaultRow(path);
        Storage::instance().close();
        const QString oldEntry = u"preferences-vault-"_s + old.id;
        // The replacement has the right length of 32 bytes, so its size gives nothing away and
        // only trying it against the vault shows it is wrong.
        if (replaceKey)
            QCoro::waitFor(SecretStore::writeKeyring(oldEntry, VaultCipher::randomBytes(32)));
        else
            QCoro::waitFor(SecretStore::deleteKeyring(oldEntry));

        // The sealed entries count as absent, the plain ones stay, and the user signs in again.
        QVERIFY2(open(path), qPrintable(Storage::instance().errorString()));
        QCOMPARE(Storage::instance().getData(u"MyToken"_s), std::nullopt);
        QCOMPARE(Storage::instance().getData(u"MyConstantPhone"_s),
                 std::optional<QJsonValue>(u"13800138000"_s));
        const VaultRow fresh = *vaultRow(path);
        // A new id also means a new keyring entry name, so the new key cannot be mixed up with the
        // old one.
        QVERIFY(fresh.id != old.id);
        QCOMPARE(fresh.location, u"keyring"_s);
        // Holds in both cases: an entry with a wrong key is deleted by the recovery, not left
        // behind.
        QCOMPARE(QCoro::waitFor(SecretStore::readKeyring(oldEntry)).status,
                 SecretStore::KeyringReply::Status::NotFound);
        QVERIFY(set(u"MyToken"_s, u"new-token"_s));
        Storage::instance().close();
        QVERIFY(open(path));
        QCOMPARE(Storage::instance().getData(u"MyToken"_s), std::optional<QJsonValue>(u"new-token"_s));
    }

    // Background writes are done in the order they were asked for, whatever each one costs, and
    // a read or write on the UI thread comes after the background write of its key.
    void backgroundWritesKeepTheirOrder_data() {
        QTest::addColumn<QString>("after");
        QTest::newRow("read") << u"read"_s;
        QTest::newRow("write") << u"write"_s;
        QTest::newRow("remove") << u"remove"_s;
    }
    void backgroundWritesKeepTheirOrder() {
        QFETCH(QString, after);
        QVERIFY(open(databasePath(u"background-order-"_s + after + u".sqlite"_s)));
        const QString key = u"TransferList"_s;
        QList<QFuture<Storage::WriteOutcome>> writes;
        QList<int> produced;
        // Queued without waiting for any of them, so the call that follows meets a backlog. The
        // delays alone add up to about 197 ms: three times 60 and seventeen times 1.
        for (int i = 1; i <= 20; ++i) {
            writes << Storage::instance().setDataInBackground(key, [i, &produced] {
                // The first ones are the slowest: a later write must still not pass them.
                QThread::msleep(i <= 3 ? 60 : 1);
                // Filled from the background without a lock, so the test reads the list only after
                // all futures have finished.
                produced << i;
                return QJsonValue(QJsonArray{i, QString(1000, u'x')});
            });
        }
        if (after == u"read"_s) {
            // The read must wait for all queued writes of the key. Coming too early it would find
            // a smaller number or nothing.
            QCOMPARE(Storage::instance().getData(key)->toArray().first().toInt(), 20);
        } else if (after == u"write"_s) {
            // If this write overtook the queue, a late background write would replace 21 with an
            // older value.
            QVERIFY(set(key, QJsonArray{21}));
            QCOMPARE(Storage::instance().getData(key), std::optional<QJsonValue>(QJsonArray{21}));
        } else {
            // The same holds for removal: a write still queued would bring the key back.
            QVERIFY(QCoro::waitFor(Storage::instance().remove(key)));
            QVERIFY(!Storage::instance().getData(key));
        }
        // Nothing waits for the futures here, so they are finished only because the call above
        // waited for them.
        for (const QFuture<Storage::WriteOutcome> &write : std::as_const(writes))
            QVERIFY(write.isFinished() && write.result().stored);
        QList<int> expected;
        for (int i = 1; i <= 20; ++i)
            expected << i;
        // Besides the order, this shows that each producer ran exactly once and that no write was
        // merged with a newer one.
        QCOMPARE(produced, expected);
    }

    // The storage thread's connection seals like the UI thread's one; what it wrote is there
    // after reopening; before the store opens, and after it closed, nothing is written.
    void backgroundWriteIsSealedAndKept() {
        const QString path = databasePath(u"background-sealed.sqlite"_s);
        Storage::instance().close();
        QFuture<Storage::WriteOutcome> early =
            Storage::instance().setDataInBackground(u"TransferList"_s, [] { return QJsonValue(1); });
        // With the store closed the future comes back already finished, so a caller that waits on
        // it does not hang.
        QVERIFY(early.isFinished() && !early.result().stored);
        QVERIFY(!early.result().error.isEmpty());

        QVERIFY(open(path));
        const auto listWith = [](const QString &token) {
            return QJsonArray{QJsonObject{{u"accessToken"_s, token}}};
        };
        // The producer captures local variables by reference, so the test has to wait for the
        // write before it leaves this scope.
        QFuture<Storage::WriteOutcome> first = Storage::instance().setDataInBackground(
            u"TransferList"_s, [&] { return QJsonValue(listWith(u"SECRET-list-5d2e8a"_s)); });
        first.waitForFinished();
        QVERIFY(first.result().stored);
        // Searched while the store is still open, to cover what the background connection has just
        // written.
        QVERIFY(!databaseBytes(path).contains("5d2e8a"));
        for (const QString &file : QStringList{path, path + u"-wal"_s, path + u"-shm"_s})
            QCOMPARE(modeOf(file), 0600);

        // Closing waits for the write still running.
        QFuture<Storage::WriteOutcome> last = Storage::instance().setDataInBackground(
            u"TransferList"_s, [&] { return QJsonValue(listWith(u"SECRET-list-90c4b7"_s)); });
        Storage::instance().close();
        QVERIFY(last.isFinished() && last.result().stored);
        QVERIFY(!databaseBytes(path).contains("90c4b7"));
        // The value read back must be that of the last write, not of the first one, which was
        // stored under the same key.
        QVERIFY(open(path));
        QCOMPARE(Storage::instance().getData(u"TransferList"_s),
                 std::optional<QJsonValue>(listWith(u"SECRET-list-90c4b7"_s)));
    }

    void killDuringWritesKeepsTheLastCompletedWrite() {
        const QString path = databasePath(u"killed.sqlite"_s);
        // Creates the database and its vault up front, then lets go of it so that the child can be
        // the one writing.
        QVERIFY(open(path));
        Storage::instance().close();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The rest of the environment is passed on, so the child reaches the same session bus and
        // keyring as this process.
        environment.insert(QString::fromLatin1(writerDatabaseVariable), path);
        child.setProcessEnvironment(environment);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.start();
        QVERIFY(child.waitForStarted());
        int lastCompleted = 0;
        QByteArray pending;
        // Also ends when the child exits by itself, so a failed child leads to the check below and
        // not to an endless loop.
        while (lastCompleted < 40 && child.state() == QProcess::Running) {
            child.waitForReadyRead(5000);
            pending += child.readAllStandardOutput();
            // Only whole lines are parsed. From "38\n39\n4" the last completed write is 39 and "4"
            // is kept, because it may be the start of "40".
            const qsizetype end = pending.lastIndexOf('\n');
            if (end >= 0) {
                const QList<QByteArray> lines = pending.left(end).split('\n');
                lastCompleted = lines.last().toInt();
                pending = pending.mid(end + 1);
            }
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        // Lines printed between the last read and the kill still count. Without them lastCompleted
        // would be too low and the upper bound below could fail on a correct store.
        pending += child.readAllStandardOutput();
        for (const QByteArray &line : pending.split('\n'))
            if (!line.isEmpty())
                lastCompleted = line.toInt();
        QVERIFY2(lastCompleted >= 40, child.readAllStandardError().constData());

        // The child never closed the store, so this open has to recover from the log it left
        // behind.
        QVERIFY2(open(path), qPrintable(Storage::instance().errorString()));
        const std::optional<QJsonValue> count = Storage::instance().getData(u"WriteCount"_s);
        const std::optional<QJsonValue> list = Storage::instance().getData(u"TransferList"_s);
        QVERIFY(count && list);
        // Reported writes are complete; at most the one write in flight may have landed as well.
        QVERIFY(count->toInt() >= lastCompleted && count->toInt() <= lastCompleted + 1);
        // No upper bound here, as the list is written first and may be one ahead of the counter.
        QVERIFY(list->toObject().value(u"count"_s).toInt() >= lastCompleted);
        // The full padding shows that the last list was stored whole and not cut off by the kill.
        QCOMPARE(list->toObject().value(u"padding"_s).toString().size(), 2000);
    }
};

TW_TEST_GUILESS_MAIN(StorageTest)
#include "tst_storage.moc"
