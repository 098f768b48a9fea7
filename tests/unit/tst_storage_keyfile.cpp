// The vault key's fallback home: with no answering keyring the key goes to an owner-only file
// next to the database. This runs in its own process because the keyring connection, once made,
// lives for the process.
#include "services/logger/loggerManager.h"
#include "services/storage/storage.h"
#include "services/storage/vaultCipher.h"

#include "capturedWarnings.h"
#include "storageTestSupport.h"
#include "testEnvironment.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace StorageTestSupport;

// Storage is one object for the whole process, so the cases keep apart by database name: each
// opens a path of its own inside m_dir and finds the key at that path plus ".key".
class StorageKeyFileTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The logger holds this object too. A case clears the messages right before an open, so a
    // count of 1 afterwards speaks for that open alone.
    std::shared_ptr<CapturedWarnings> m_warnings = std::make_shared<CapturedWarnings>();

    bool open(const QString &path) { return QCoro::waitFor(Storage::instance().init(path)); }

private slots:
    // The address has to be in the environment before the first open: a keyring connection that
    // had already been made would stay in use, and the file fallback would not be reached.
    void initTestCase() {
        // A bus address that leads nowhere: the keyring cannot answer, as on a headless machine.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_dir.filePath(u"no-bus"_s).toUtf8());
        LoggerManager::instance().logger().addOutput(m_warnings);
    }
    void cleanupTestCase() { Storage::instance().close(); }

    void keyFileServesWhenTheKeyringDoesNotAnswer() {
        const QString path = m_dir.filePath(u"headless.sqlite"_s);
        const QString keyFile = path + u".key"_s;
        m_warnings->messages.clear();
        QVERIFY2(open(path), qPrintable(Storage::instance().errorString()));
        QCOMPARE(StorageTestSupport::vaultRow(path)->location, u"file"_s);
        QVERIFY(QFile::exists(keyFile));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
        // st_mode carries the file type above the permission bits; the mask leaves 0600 of a
        // regular file's 0100600.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(m_warnings->messages.size(), 1);
        QVERIFY2(m_warnings->messages.first().contains(keyFile), qPrintable(m_warnings->messages.first()));

        QVERIFY(QCoro::waitFor(Storage::instance().setData(u"MyToken"_s, u"headless-token-61c0"_s)));
        Storage::instance().close();
        // The marker is searched for after close(), in the database as the store leaves it on
        // disk.
        QVERIFY(!StorageTestSupport::databaseBytes(path).contains("headless-token-61c0"));
        // The key itself is not in the database.
        const QByteArray key = QByteArray::fromBase64(fileBytes(keyFile).trimmed());
        // The length is checked first because a search for an empty array succeeds in any data,
        // which would blame the database for a key file that failed to decode.
        QCOMPARE(key.size(), VaultCipher::keySize);
        QVERIFY(!StorageTestSupport::databaseBytes(path).contains(key));

        m_warnings->messages.clear();
        QVERIFY(open(path));
        QCOMPARE(Storage::instance().getData(u"MyToken"_s),
                 std::optional<QJsonValue>(u"headless-token-61c0"_s));
        // The fallback is reported on the second open as well, although the key file now exists.
        QCOMPARE(m_warnings->messages.size(), 1);
    }

    // "change" names what is done to a good key file, and "reasonPart" is a piece of the warning
    // that has to follow.
    void unusableKeyFileStartsAFreshVault_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("missing") << u"remove"_s << u"找不到存储密钥文件"_s;
        QTest::newRow("truncated") << u"truncate"_s << u"存储密钥文件已损坏"_s;
        QTest::newRow("empty") << u"empty"_s << u"存储密钥文件已损坏"_s;
        QTest::newRow("another store's key") << u"other-key"_s << u"不匹配"_s;
        QTest::newRow("group may read") << u"mode 0640"_s << u"权限过宽"_s;
        QTest::newRow("others may read") << u"mode 0604"_s << u"权限过宽"_s;
        QTest::newRow("group may write") << u"mode 0620"_s << u"权限过宽"_s;
        QTest::newRow("owned by another user") << u"chown"_s << u"不属于当前用户"_s;
        QTest::newRow("a link to the key") << u"symlink"_s << u"存储密钥文件"_s;
    }
    void unusableKeyFileStartsAFreshVault() {
        QFETCH(QString, change);
        QFETCH(QString, reasonPart);
        // The row name goes into the file names, so "group may read" works on
        // bad-key-group-may-read.sqlite and no row meets another's key.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString path = m_dir.filePath(u"bad-key-%1.sqlite"_s.arg(tag));
        const QString keyFile = path + u".key"_s;
        QVERIFY(open(path));
        // One sealed and one plain entry go in under the good key, so that the later open can show
        // the first lost and the second kept.
        QVERIFY(QCoro::waitFor(Storage::instance().setData(u"BaiduDiskAuth"_s, u"sealed"_s)));
        QVERIFY(QCoro::waitFor(Storage::instance().setData(u"MyConstantPhone"_s, u"13800138000"_s)));
        Storage::instance().close();
        const QByteArray goodKey = fileBytes(keyFile);
        const QString linkTarget = m_dir.filePath(u"elsewhere-%1.key"_s.arg(tag));
        if (change == u"remove"_s) {
            QVERIFY(QFile::remove(keyFile));
        } else if (change == u"truncate"_s) {
            QVERIFY(writeFile(keyFile, "c2hvcnQ=\n"));
        } else if (change == u"empty"_s) {
            QVERIFY(writeFile(keyFile, ""));
        } else if (change == u"other-key"_s) {
            // Well-formed base64 of 32 random bytes: the file looks right, and only the failure to
            // match this store can give it away.
            QVERIFY(writeFile(keyFile, VaultCipher::randomBytes(32).toBase64() + '\n'));
        } else if (change.startsWith(u"mode "_s)) {
            // mid(5) drops "mode " and the rest is read as octal, so "mode 0640" becomes 0640,
            // which is 416 in decimal.
            QCOMPARE(::chmod(QFile::encodeName(keyFile).constData(), mode_t(change.mid(5).toInt(nullptr, 8))),
                     0);
        } else if (change == u"chown"_s) {
            // Giving a file to another user takes privileges an ordinary account lacks, hence the
            // skip instead of a failure.
            if (::chown(QFile::encodeName(keyFile).constData(), 65534, 65534) != 0)
                QSKIP("this user cannot give a file away");
        } else if (change == u"symlink"_s) {
            // The moved file is still the good key with its owner and mode; the link in its old
            // place is all that differs.
            QVERIFY(QFile::rename(keyFile, linkTarget));
            QVERIFY(QFile::link(linkTarget, keyFile));
        }
        // The first open has already logged its fallback warning, which would make the count below
        // 2.
        m_warnings->messages.clear();

        // The client starts; the sealed entries count as absent, the plain ones stay.
        QVERIFY2(open(path), qPrintable(Storage::instance().errorString()));
        QCOMPARE(Storage::instance().getData(u"BaiduDiskAuth"_s), std::nullopt);
        QCOMPARE(Storage::instance().getData(u"MyConstantPhone"_s),
                 std::optional<QJsonValue>(u"13800138000"_s));
        QCOMPARE(m_warnings->messages.size(), 1);
        QVERIFY2(m_warnings->messages.first().contains(reasonPart) &&
                     m_warnings->messages.first().contains(u"重新登录"_s),
                 qPrintable(m_warnings->messages.first()));
        // A fresh key, in a plain owner-only file of this user, and it works across a reopen.
        struct stat info {};
        // lstat does not follow links. With stat, a link left in place would pass as the regular
        // file behind it.
        QCOMPARE(::lstat(QFile::encodeName(keyFile).constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(info.st_uid, ::geteuid());
        QVERIFY(fileBytes(keyFile) != goodKey);
        QVERIFY(QCoro::waitFor(Storage::instance().setData(u"BaiduDiskAuth"_s, u"again"_s)));
        Storage::instance().close();
        QVERIFY(open(path));
        QCOMPARE(Storage::instance().getData(u"BaiduDiskAuth"_s), std::optional<QJsonValue>(u"again"_s));
        // What a link pointed at is not ours to change.
        if (change == u"symlink"_s)
            QCOMPARE(fileBytes(linkTarget), goodKey);
    }
};

TW_TEST_GUILESS_MAIN(StorageKeyFileTest)
#include "tst_storage_keyfile.moc"
