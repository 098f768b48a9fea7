/*
 * Checks how DeploymentSettings chooses its INI file, reads it, and falls back to built-in values
 * when a value is refused or the file is absent. The loading tests name a file in a temporary
 * directory, load it, and then read the static getters and the collected warnings. Those settings
 * are shared by the whole process, so each of these tests loads before it reads. The path test
 * opens no file and only asks which path would be chosen.
 */
#include "services/settings/deploymentSettings.h"

#include "testEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class DeploymentSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Missing parent folders are made first, because opening a file for writing does not create
    // them; this lets a name such as deploy/client.ini work. The local QFile closes on return, so
    // the text is on disk before the caller loads it.
    QString write(const QString &name, const QByteArray &text) {
        QDir(m_dir.path()).mkpath(QFileInfo(m_dir.filePath(name)).path());
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        return file.fileName();
    }

private slots:
    // Runs after every data row, so a variable set by one row cannot decide the path in the next.
    void cleanup() { qunsetenv("TARNWICK_SETTINGS"); }

    void findsTheFileByArgumentThenEnvironmentThenBesideTheProgram_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("expected");
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(u"tarnwick.ini"_s);
        // Both sources are given here, which shows that the argument wins over the environment.
        QTest::newRow("argument") << QStringList{u"--settings"_s, u"/a.ini"_s} << u"/env.ini"_s
                                  << u"/a.ini"_s;
        QTest::newRow("argument with =") << QStringList{u"--settings=/b.ini"_s} << QString() << u"/b.ini"_s;
        QTest::newRow("environment") << QStringList{u"--other"_s} << u"/env.ini"_s << u"/env.ini"_s;
        // A trailing --settings with nothing after it counts as no choice, and the search goes on
        // to the file beside the program.
        QTest::newRow("argument without a value") << QStringList{u"--settings"_s} << QString() << beside;
        QTest::newRow("beside the program") << QStringList{} << QString() << beside;
    }
    void findsTheFileByArgumentThenEnvironmentThenBesideTheProgram() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(QString, expected);
        if (!environment.isEmpty())
            qputenv("TARNWICK_SETTINGS", environment.toUtf8());
        QCOMPARE(DeploymentSettings::selectPath(arguments), expected);
    }

    void readsEveryValueAndResolvesPathsBesideTheFile() {
        const QString path =
            write(u"deploy/client.ini"_s,
                  "[backend]\n"
                  "baseUrl=https://api.example.com:8443/v2\n"
                  "initialSigningSalt=salt-0\n"
                  "configKey=ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\n"
                  "caFile=certs/ca.pem\n"
                  "[cloudDisk]\napiBaseUrl=https://pan.example/\n"
                  "uploadBaseUrl=https://d.pcs.example/\noauthBaseUrl=https://openapi.example/\n"
                  "[oss]\nendpoint=https://oss.example/\nbucket=pics\n"
                  "publicBaseUrl=https://pics.oss.example/\n"
                  "[watermark]\ntext=林间影像\n"
                  "[chat]\nserviceUrl=wss://chat.example/ws\n"
                  "defaultAvatars=a1, a2, a3, a4, a5, a6\n"
                  "[installer]\npublisherKeyFile=/keys/publisher.pem\n");
        QVERIFY(DeploymentSettings::loadFromArguments({u"--settings"_s, path}));
        QCOMPARE(DeploymentSettings::sourcePath(), QFileInfo(path).absoluteFilePath());
        // The file says /v2 and the getter gives /v2/. Without the final slash, resolving a
        // relative path against the URL would replace the v2 segment.
        QCOMPARE(DeploymentSettings::backendBaseUrl().toString(), u"https://api.example.com:8443/v2/"_s);
        QCOMPARE(DeploymentSettings::initialSigningSalt(), u"salt-0"_s);
        QCOMPARE(DeploymentSettings::configKey(), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"_s);
        // A relative certs/ca.pem is resolved against deploy, the folder of the INI file, and not
        // against the working directory.
        QCOMPARE(DeploymentSettings::caFile(), m_dir.filePath(u"deploy/certs/ca.pem"_s));
        QCOMPARE(DeploymentSettings::cloudDiskUploadBaseUrl().toString(), u"https://d.pcs.example/"_s);
        QCOMPARE(DeploymentSettings::ossBucket(), u"pics"_s);
        QCOMPARE(DeploymentSettings::watermarkText(), u"林间影像"_s);
        QCOMPARE(DeploymentSettings::chatServiceUrl().toString(), u"wss://chat.example/ws/"_s);
        QCOMPARE(DeploymentSettings::defaultAvatars().size(), 6);
        QCOMPARE(DeploymentSettings::installerPublisherKeyFile(), u"/keys/publisher.pem"_s);
        // The only complaint: the CA file does not exist.
        QCOMPARE(DeploymentSettings::warnings().size(), 1);
        QVERIFY(DeploymentSettings::warnings().first().contains(u"caFile"_s));
    }

    void refusesUnsafeOrMalformedValues_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("warning");
        QTest::newRow("plain http backend")
            << QByteArray("[backend]\nbaseUrl=http://api.example/\n") << u"baseUrl"_s;
        QTest::newRow("backend without host")
            << QByteArray("[backend]\nbaseUrl=https:///x\n") << u"baseUrl"_s;
        // 26 letters and 5 digits make 31 characters, one fewer than the key accepted in the test
        // above.
        QTest::newRow("short key") << QByteArray("[backend]\nconfigKey=ABCDEFGHIJKLMNOPQRSTUVWXYZ01234\n")
                                   << u"configKey"_s;
        // The last letter takes two bytes in UTF-8, so this key has 32 bytes but 31 characters; a
        // byte count alone would let it pass.
        QTest::newRow("non-ASCII key")
            << QByteArray("[backend]\nconfigKey=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\xc3\xa9\n") << u"configKey"_s;
        QTest::newRow("chat over plain ws")
            << QByteArray("[chat]\nserviceUrl=ws://chat.example/\n") << u"serviceUrl"_s;
        QTest::newRow("five avatars")
            << QByteArray("[chat]\ndefaultAvatars=a, b, c, d, e\n") << u"defaultAvatars"_s;
    }
    // Loading still returns true, as a bad value costs a warning and its fallback, not the whole
    // file. The scheme and avatar checks run for every row, so they cover both a refused value
    // being replaced and the other settings keeping usable defaults.
    void refusesUnsafeOrMalformedValues() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, warning);
        QVERIFY(DeploymentSettings::loadFromFile(write(u"bad.ini"_s, ini)));
        QVERIFY2(DeploymentSettings::warnings().join(u'\n').contains(warning),
                 qPrintable(DeploymentSettings::warnings().join(u'\n')));
        QCOMPARE(DeploymentSettings::backendBaseUrl().scheme(), u"https"_s);
        QCOMPARE(DeploymentSettings::chatServiceUrl().scheme(), u"wss"_s);
        QCOMPARE(DeploymentSettings::defaultAvatars().size(), 6);
        if (warning == u"configKey"_s)
            QVERIFY(DeploymentSettings::configKey().isEmpty());
    }

    // A missing file makes the load return false, yet the getters still answer: the backend is a
    // loopback address, the key and salt are empty, and a warning mentions the absent key.
    void withoutAFileTheDefaultsPointAtALocalSandboxAndHoldNoSecrets() {
        QVERIFY(!DeploymentSettings::loadFromFile(m_dir.filePath(u"missing.ini"_s)));
        QCOMPARE(DeploymentSettings::backendBaseUrl().toString(), u"https://127.0.0.1:38443/"_s);
        QVERIFY(DeploymentSettings::configKey().isEmpty());
        QVERIFY(DeploymentSettings::initialSigningSalt().isEmpty());
        QVERIFY(DeploymentSettings::caFile().isEmpty());
        QVERIFY(DeploymentSettings::warnings().join(u'\n').contains(u"configuration key"_s));
    }
};

TW_TEST_GUILESS_MAIN(DeploymentSettingsTest)
#include "tst_appconfigSettings.moc"
