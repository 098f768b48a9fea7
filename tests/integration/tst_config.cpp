// The configuration start-up step against a real sandbox: fetch, decrypt, apply and cache; every
// broken payload refused without touching the values in use or the cache; the cache used when
// the backend cannot be reached.
#include "config.h"
#include "models/init/appConfigData.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantAppConfig.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/init/initAppConfig.h"
#include "services/logger/loggerManager.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/storage.h"
#include "utils/console.h"

#include "configPayload.h"
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Keeps each event it is handed in memory so a test can look at level and message afterwards. The
// already formatted lines are ignored, and entries pile up until a test clears them.
class CapturedLog : public LogOutput {
public:
    void write(const LogEvent &event, const QStringList &) override {
        entries.append({event.level, event.message});
    }
    QList<std::pair<LogLevel, QString>> entries;
    // The level must match exactly but the message only from its beginning, so a caller can leave
    // out details that vary, such as the reason after "error: ".
    bool has(LogLevel level, const QString &start) const {
        return std::any_of(entries.cbegin(), entries.cend(), [&](const auto &entry) {
            return entry.first == level && entry.second.startsWith(start);
        });
    }
    // Levels are dropped here. The text serves as failure output and is also searched for the
    // expected reason in brokenPayloadsChangeNothing().
    QString dump() const {
        QStringList lines;
        for (const auto &entry : entries)
            lines << entry.second;
        return lines.join(u" | "_s);
    }
};

// Reads the store anew on each call and is empty when there is no entry, so callers wait for
// has_value() before they dereference it.
std::optional<QJsonValue> cachedEntry() {
    return Storage::instance().getData(u"AppConfig"_s);
}

} // namespace

// The cases share one sandbox and process-wide state: Storage, ConstConfig, DeploymentSettings and
// the session. init() puts the configuration part back before each case and data row; a case that
// depends on the stored user sets it up itself.
class ConfigTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;
    QTemporaryDir m_dir;
    // Shared because the logger receives the same object as an output while the tests go on
    // reading it.
    std::shared_ptr<CapturedLog> m_log = std::make_shared<CapturedLog>();

    // The record in plain form, taken from the sandbox's state and not from the encrypted answer,
    // so it is an independent value to compare the decrypted result with.
    QJsonObject servedRecord() {
        return m_sandbox->state()[u"modules"_s][u"appConfig"_s][u"record"_s].toObject();
    }
    QByteArray configKey() { return m_sandbox->clientSetting(u"backend/configKey"_s).toUtf8(); }

    // What the endpoint serves right now, fetched the way the sandbox expects to be called.
    QByteArray servedPayload() {
        // The same time text goes into the header and into the hash; reading the clock twice could
        // give two values and a signature that does not match.
        const QByteArray time = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        // The salt comes from the settings file, not from ConstConfig::encrypt(), so this call
        // does not depend on which configuration is applied at the moment.
        const QByteArray salt = m_sandbox->clientSetting(u"backend/initialSigningSalt"_s).toUtf8();
        const auto response = m_sandbox->call(
            "GET", InitAppConfig::path + u"?app=quorv"_s, {},
            {{"verify-time", time},
             {"verify-encrypt",
              QCryptographicHash::hash(QByteArray(salt + time), QCryptographicHash::Md5).toHex()}});
        // Returns the raw encrypted bytes, so a caller can alter a single bit and encode the
        // result again.
        return QByteArray::fromBase64(response.body[u"data"_s].toString().toLatin1());
    }

    // A signed-in user as a previous run left them, with nothing loaded into memory yet.
    void storeSignedInUser() {
        QVERIFY(QCoro::waitFor(Storage::instance().setData(u"MyUserId"_s, 10002)));
        QVERIFY(QCoro::waitFor(Storage::instance().setData(u"MyToken"_s, u"kept-token"_s)));
        // The expiry lies a day ahead, so the stored token still counts as valid when start-up
        // reads it.
        QVERIFY(QCoro::waitFor(Storage::instance().setData(
            u"TokenExpiry"_s, TokenService::formatExpiry(QDateTime::currentDateTime().addDays(1)))));
        // Clearing the values in memory after storing them makes expectSignedInUserLoaded()
        // meaningful: the user can then only come from the store, by way of initEncrypt().
        ConstantUserId::setCurrentUserId(0);
        QCoro::waitFor(TokenService::setData(std::nullopt));
    }
    // Whatever became of the configuration, the session is loaded.
    void expectSignedInUserLoaded() {
        QCOMPARE(ConstantUserId::currentUserId(), 10002);
        QCOMPARE(TokenService::currentToken(), std::optional<QString>(u"kept-token"_s));
    }

    // The state after ConstConfig::reset(): chat id 0, no referer, and the deployment's salt for
    // signing. The salt is compared with the settings loaded at this moment, so the right file
    // must be loaded first.
    void expectInitialValues() {
        QCOMPARE(ConstConfig::tximAppId(), 0);
        QCOMPARE(ConstConfig::encrypt(), DeploymentSettings::initialSigningSalt());
        QVERIFY(!ConstConfig::cdnReferer());
    }

private slots:
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
        // The store lives in the temporary directory, so no real preferences are read or written.
        QVERIFY2(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))),
                 qPrintable(Storage::instance().errorString()));
        LoggerManager::instance().logger().addOutput(m_log);
        Console::setSink([](const QString &) {});
    }

    void init() {
        // Loaded again for each case because some cases switch to another settings file, and would
        // otherwise leave the next one with a different backend or without a key.
        QVERIFY(DeploymentSettings::loadFromFile(m_sandbox->settingsPath()));
        ConstConfig::reset();
        // Undoes what an earlier case or row changed in the served configuration; the clock offset
        // and the cache entry below are put back for the same reason.
        QVERIFY(m_sandbox->changeAppConfig({{u"reset"_s, true}}));
        m_sandbox->setClockOffset(0);
        QCoro::waitFor(Storage::instance().remove(u"AppConfig"_s));
        m_log->entries.clear();
    }

    void aFreshConfigurationIsAppliedCachedAndSignsFromThenOn() {
        const QString token = m_sandbox->createSession(10001);
        QVERIFY(QCoro::waitFor(Storage::instance().setData(u"MyUserId"_s, 10001)));
        QCoro::waitFor(TokenService::setData(token));

        QVERIFY(QCoro::waitFor(InitAppConfig::initEncrypt()));
        const QJsonObject record = servedRecord();
        QCOMPARE(ConstConfig::encrypt(), record[u"Encrypt"_s].toString());
        // The record carries the chat id as text, so it is converted before it is compared with
        // the number in use.
        QCOMPARE(ConstConfig::tximAppId(), record[u"TximAppId"_s].toString().toLongLong());
        QCOMPARE(ConstConfig::cdnReferer().value_or(QString()), record[u"CdnReferer"_s].toString());
        QCOMPARE(ConstantUserId::currentUserId(), 10001);
        QCOMPARE(TokenService::currentToken().value_or(QString()), token);
        QVERIFY2(m_log->has(LogLevel::Info, u"InitAppConfig initEncrypt"_s), qPrintable(m_log->dump()));

        // The cache is written in the background; it holds all 23 members as served.
        QTRY_VERIFY(cachedEntry().has_value());
        const QJsonObject cached = cachedEntry()->toObject();
        QCOMPARE(cached.size(), 23);
        QCOMPARE(cached, record);

        // Every later request is signed with "Encrypt", which the backend now insists on.
        const BackendOutcome result =
            QCoro::waitFor(BackendClient::shared().get(u"mobileapp/sandbox/session"_s));
        QVERIFY2(result.succeeded(), qPrintable(result.message()));
        // The referer from the configuration must also go out as a header on later backend
        // requests.
        QCOMPARE(m_sandbox->lastRequest(u"mobileapp/sandbox/session"_s)
                     .value()[u"headers"_s][u"referer"_s]
                     .toString(),
                 record[u"CdnReferer"_s].toString());
    }

    void servedValuesAreReadAsTheRecordSays_data() {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("cachedValue");
        // 4294967297 is 2^32 + 1, so a 32-bit conversion would leave 1. The cache keeps the id as
        // text, whereas the prices below are cached as numbers.
        QTest::newRow("ten-digit chat id beyond 32 bits") << QJsonObject{{u"TximAppId"_s, u"4294967297"_s}}
                                                          << u"TximAppId"_s << QJsonValue(u"4294967297"_s);
        QTest::newRow("price as numeric text")
            << QJsonObject{{u"AssistantPrice"_s, u"12.5"_s}} << u"AssistantPrice"_s << QJsonValue(12.5);
        // An unreadable price becomes 0 and the configuration is still accepted, unlike a chat id
        // with a letter, which refuses the whole payload.
        QTest::newRow("price as text that is no number")
            << QJsonObject{{u"AssistantPrice"_s, u"free"_s}} << u"AssistantPrice"_s << QJsonValue(0.0);
    }
    void servedValuesAreReadAsTheRecordSays() {
        QFETCH(QJsonObject, set);
        QFETCH(QString, member);
        QFETCH(QJsonValue, cachedValue);
        QVERIFY(m_sandbox->changeAppConfig({{u"set"_s, set}}));
        QVERIFY(QCoro::waitFor(InitAppConfig::initEncrypt()));
        // init() removed the entry, so whatever appears here was written by this fetch.
        QTRY_VERIFY(cachedEntry().has_value());
        QCOMPARE(cachedEntry()->toObject().value(member), cachedValue);
        if (member == u"TximAppId"_s)
            QCOMPARE(ConstConfig::tximAppId(), 4294967297LL);
    }

    // The first column picks the branch that builds the broken answer, the second is a fragment
    // the log must contain. It shows that the payload failed at the intended step and not at an
    // earlier one.
    void brokenPayloadsChangeNothing_data() {
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("one flipped tag bit") << u"flip-tag"_s << u"认证标签"_s;
        QTest::newRow("28 bytes: empty plaintext") << u"empty"_s << u"不是JSON对象"_s;
        QTest::newRow("plaintext not JSON") << u"not-json"_s << u"不是JSON对象"_s;
        QTest::newRow("plaintext a JSON array") << u"array"_s << u"不是JSON对象"_s;
        QTest::newRow("chat id with a letter") << u"letter"_s << u"TximAppId"_s;
        QTest::newRow("member missing") << u"missing"_s << u"AllowPay"_s;
        QTest::newRow("member mistyped") << u"mistyped"_s << u"Encrypt"_s;
        QTest::newRow("not Base64") << u"base64"_s << u"Base64"_s;
        QTest::newRow("encrypted under another key") << u"other-key"_s << u"认证标签"_s;
    }
    void brokenPayloadsChangeNothing() {
        QFETCH(QString, breakage);
        QFETCH(QString, reason);
        // A good start first: the cache holds a configuration that must not be applied below.
        QVERIFY(QCoro::waitFor(InitAppConfig::initEncrypt()));
        QTRY_VERIFY(cachedEntry().has_value());
        const QJsonValue cacheBefore = *cachedEntry();
        // With the values back at their initial state, anything applied from the broken payload or
        // from the cache would show up in expectInitialValues().
        ConstConfig::reset();
        m_log->entries.clear();

        QJsonObject change;
        if (breakage == u"flip-tag"_s) {
            QByteArray payload = servedPayload();
            // XOR with 1 flips only the lowest bit of the last byte, for example 0x41 becomes
            // 0x40; the length and the Base64 form stay valid.
            payload[payload.size() - 1] = char(payload.at(payload.size() - 1) ^ 0x01);
            change[u"payload"_s] = QString::fromLatin1(payload.toBase64());
        } else if (breakage == u"empty"_s) {
            // Sealing adds 28 bytes, so an empty plaintext gives exactly that length. It decrypts
            // properly and is refused only because nothing in it is a JSON object.
            const QByteArray sealed = ConfigPayload::sealRaw(configKey(), {});
            QCOMPARE(sealed.size(), 28);
            change[u"payload"_s] = QString::fromLatin1(sealed.toBase64());
        } else if (breakage == u"not-json"_s) {
            // "plaintext" replaces what the sandbox encrypts, so decryption succeeds and parsing
            // fails; "payload" replaces the served text itself.
            change[u"plaintext"_s] = u"Encrypt=abc"_s;
        } else if (breakage == u"array"_s) {
            change[u"plaintext"_s] = u"[1,2,3]"_s;
        } else if (breakage == u"letter"_s) {
            change[u"set"_s] = QJsonObject{{u"TximAppId"_s, u"14005a3117"_s}};
        } else if (breakage == u"missing"_s) {
            change[u"remove"_s] = QJsonArray{u"AllowPay"_s};
        } else if (breakage == u"mistyped"_s) {
            change[u"set"_s] = QJsonObject{{u"Encrypt"_s, 12345}};
        } else if (breakage == u"base64"_s) {
            // The space must make decoding fail. Qt's default Base64 decoding skips such
            // characters, and the error would then surface later with another reason.
            change[u"payload"_s] = u"bm90 IGJhc2U2NA=="_s;
        } else if (breakage == u"other-key"_s) {
            change[u"payload"_s] =
                QString::fromLatin1(ConfigPayload::seal("another-key-of-32-characters-xyz", "{}"));
        }
        QVERIFY(m_sandbox->changeAppConfig(change));
        // Done after the good start above, so that the session can only be loaded by the failing
        // call that follows.
        storeSignedInUser();

        QVERIFY(!QCoro::waitFor(InitAppConfig::initEncrypt()));
        expectInitialValues();
        expectSignedInUserLoaded();
        // A refused payload neither overwrites nor removes the last good entry, and that entry is
        // not used as a substitute either.
        QCOMPARE(*cachedEntry(), cacheBefore);
        QVERIFY2(m_log->has(LogLevel::Error, u"InitAppConfig initEncrypt error: "_s),
                 qPrintable(m_log->dump()));
        QVERIFY2(m_log->dump().contains(reason), qPrintable(m_log->dump()));
    }

    void aRefusedCallFallsBackToTheCache() {
        QVERIFY(QCoro::waitFor(InitAppConfig::initEncrypt()));
        QTRY_VERIFY(cachedEntry().has_value());
        const QString encrypt = ConstConfig::encrypt();
        ConstConfig::reset();
        // The backend refuses the call (its clock is an hour ahead): "code" is not 0.
        m_sandbox->setClockOffset(3'600'000);
        // False means that no fresh configuration was obtained, even though the cached one is
        // applied.
        QVERIFY(!QCoro::waitFor(InitAppConfig::initEncrypt()));
        // reset() had put the initial salt back, so this value can only come from the cache.
        QCOMPARE(ConstConfig::encrypt(), encrypt);
        QVERIFY(m_log->has(LogLevel::Warning, u"InitAppConfig initEncrypt"_s));
    }

    void aStartWithoutNetworkUsesTheLastGoodConfiguration() {
        // A sandbox of its own, because it is stopped halfway and the shared one must stay up for
        // the other cases.
        SandboxProcess own;
        QVERIFY(own.isReady());
        QVERIFY(DeploymentSettings::loadFromFile(own.settingsPath()));
        QVERIFY(QCoro::waitFor(InitAppConfig::initEncrypt()));
        QTRY_VERIFY(cachedEntry().has_value());
        const qint64 appId = ConstConfig::tximAppId();
        const QString encrypt = ConstConfig::encrypt();
        const std::optional<QString> referer = ConstConfig::cdnReferer();
        // The initial id is 0, so a positive one ensures that the comparison after the restart
        // tells cached from initial values.
        QVERIFY(appId > 0);

        own.stop();
        ConstConfig::reset(); // a new process
        m_log->entries.clear();
        QVERIFY(!QCoro::waitFor(InitAppConfig::initEncrypt()));
        QCOMPARE(ConstConfig::tximAppId(), appId);
        QCOMPARE(ConstConfig::encrypt(), encrypt);
        QCOMPARE(ConstConfig::cdnReferer(), referer);
        QVERIFY2(m_log->has(LogLevel::Warning, u"InitAppConfig initEncrypt"_s), qPrintable(m_log->dump()));

        // Neither network nor cache: the initial values stay, and start-up goes on.
        QCoro::waitFor(Storage::instance().remove(u"AppConfig"_s));
        ConstConfig::reset();
        QVERIFY(!QCoro::waitFor(InitAppConfig::initEncrypt()));
        expectInitialValues();

        // A cached entry that does not decode is an error, and nothing is applied.
        QVERIFY(QCoro::waitFor(Storage::instance().setData(u"AppConfig"_s, u"not an object"_s)));
        // Drops the messages of the earlier attempts, so the error found below belongs to the
        // undecodable entry.
        m_log->entries.clear();
        storeSignedInUser();
        QVERIFY(!QCoro::waitFor(InitAppConfig::initEncrypt()));
        expectInitialValues();
        expectSignedInUserLoaded();
        QVERIFY2(m_log->has(LogLevel::Error, u"InitAppConfig initEncrypt error: "_s),
                 qPrintable(m_log->dump()));
    }

    void withoutAConfigurationKeyTheLogSaysSo() {
        const QString path = m_dir.filePath(u"nokey.ini"_s);
        QFile::copy(m_sandbox->settingsPath(), path);
        // QFile::copy() carries the permissions over, so write access is granted explicitly before
        // QSettings changes the copy.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        {
            // The inner scope matters: QSettings writes its changes at the latest when it is
            // destroyed, and loadFromFile() must see the file without the key.
            QSettings ini(path, QSettings::IniFormat);
            ini.remove(u"backend/configKey"_s);
        }
        QVERIFY(DeploymentSettings::loadFromFile(path));
        // A missing key does not make loading fail; it is reported as a warning, and the start-up
        // step fails later.
        QVERIFY(DeploymentSettings::warnings().join(u' ').contains(u"configKey"_s));
        QVERIFY(!QCoro::waitFor(InitAppConfig::initEncrypt()));
        expectInitialValues();
        QVERIFY2(
            m_log->has(LogLevel::Warning, u"InitAppConfig initEncrypt: 部署设置中没有可用的 configKey"_s),
            qPrintable(m_log->dump()));
        // The warning names the cause and the error records the failed step, so both are expected.
        // The cache is empty here, which leaves the initial values in use.
        QVERIFY(m_log->has(LogLevel::Error, u"InitAppConfig initEncrypt error: "_s));
    }
};

TW_TEST_GUILESS_MAIN(ConfigTest)
#include "tst_config.moc"
