// The vault key's fallback home: with no answering keyring the key goes to an owner-only file
// next to the database. This runs in its own process because the keyring connection, once made,
// lives for the process.
#include "services/logger/loggerManager.h"
#include "services/storage/storage.h"
#include "services/storage/vaultCipher.h"

#include "storageTestSupport.h"
#include "testEnvironment.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
class CapturedWarnings final : public LogOutput {
public:
    void write(const LogEvent &event, const QStringList &) override {
        if (event.level == LogLevel::Warning)
            messages << event.message;
    }
    QStringList messages;
};

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
} // namespace

class StorageKeyFileTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::shared_ptr<CapturedWarnings> m_warnings = std::make_shared<CapturedWarnings>();

    bool open(const QString &path) { return QCoro::waitFor(Storage::instance().init(path)); }

private slots:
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
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(m_warnings->messages.size(), 1);
        QVERIFY2(m_warnings->messages.first().contains(keyFile), qPrintable(m_warnings->messages.first()));

        QVERIFY(QCoro::waitFor(Storage::instance().setData(u"MyToken"_s, u"headless-token-61c0"_s)));
        Storage::instance().close();
        QVERIFY(!StorageTestSupport::databaseBytes(path).contains("headless-token-61c0"));
        // The key itself is not in the database.
        const QByteArray key = QByteArray::fromBase64(fileBytes(keyFile).trimmed());
        QCOMPARE(key.size(), VaultCipher::keySize);
        QVERIFY(!StorageTestSupport::databaseBytes(path).contains(key));

        m_warnings->messages.clear();
        QVERIFY(open(path));
        QCOMPARE(Storage::instance().getData(u"MyToken"_s),
                 std::optional<QJsonValue>(u"headless-token-61c0"_s));
        QCOMPARE(m_warnings->messages.size(), 1);
    }

    void badKeyFileRefusesToOpenAndChangesNothing_data() {
        QTest::addColumn<std::optional<QByteArray>>("keyFileContent");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("missing") << std::optional<QByteArray>() << u"找不到存储密钥文件"_s;
        QTest::newRow("truncated") << std::optional<QByteArray>("c2hvcnQ=\n") << u"存储密钥文件已损坏"_s;
        QTest::newRow("empty") << std::optional<QByteArray>("") << u"存储密钥文件已损坏"_s;
        QTest::newRow("another store's key")
            << std::optional<QByteArray>(VaultCipher::randomBytes(32).toBase64() + '\n') << u"不匹配"_s;
    }
    void badKeyFileRefusesToOpenAndChangesNothing() {
        QFETCH(std::optional<QByteArray>, keyFileContent);
        QFETCH(QString, errorPart);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString path = m_dir.filePath(u"bad-key-%1.sqlite"_s.arg(tag));
        const QString keyFile = path + u".key"_s;
        QVERIFY(open(path));
        QVERIFY(QCoro::waitFor(Storage::instance().setData(u"BaiduDiskAuth"_s, u"kept"_s)));
        Storage::instance().close();
        if (keyFileContent)
            QVERIFY(writeFile(keyFile, *keyFileContent));
        else
            QVERIFY(QFile::remove(keyFile));
        const QByteArray databaseBefore = fileBytes(path);

        QVERIFY(!open(path));
        QVERIFY2(Storage::instance().errorString().contains(errorPart),
                 qPrintable(Storage::instance().errorString()));
        QCOMPARE(fileBytes(path), databaseBefore);
        QCOMPARE(QFile::exists(keyFile), keyFileContent.has_value());
        if (keyFileContent)
            QCOMPARE(fileBytes(keyFile), *keyFileContent);
        QCOMPARE(Storage::instance().getData(u"BaiduDiskAuth"_s), std::nullopt);
    }
};

TW_TEST_GUILESS_MAIN(StorageKeyFileTest)
#include "tst_storage_keyfile.moc"
