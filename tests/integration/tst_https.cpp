// The backend client against a real sandbox: signing, headers, query encoding, paths, sessions,
// and every way a request can fail (time-outs, statuses, broken and dropped replies, untrusted
// certificates).
#include "config.h"
#include "models/init/appConfigData.h"
#include "services/backend/backendClient.h"
#include "services/backend/networkTransport.h"
#include "services/constantData/tokenService.h"
#include "services/httpsClient.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/storage.h"
#include "utils/console.h"

#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The data table of failedRequestsAreAbsent stores this enum and TransportFailure as columns, so
// both have to be known to Qt's meta-type system.
Q_DECLARE_METATYPE(BackendOutcome::Kind)
Q_DECLARE_METATYPE(TransportFailure)

namespace {

// Kept without a leading slash because the tests that set a fault put one in front of it, while
// requests use it as it stands.
const QString configPath = u"mobileapp/init/app_config/get_encrypted_app_config"_s;
// The value doubles as a marker: failedRequestsAreAbsent searches the console line for it to show
// that the query was masked. Change both together.
const QVariantMap configQuery{{u"app"_s, u"quorv"_s}};

// Builds a fresh client for the call, since construction is what renews the shared headers: salt,
// time, referer and token are then those in force at this moment. The wait runs the event loop
// until the reply is in, and a failed request comes back as nullopt.
std::optional<HttpReply> getNow(const QString &path, const QVariantMap &query = {}) {
    HttpsClient client;
    return QCoro::waitFor(client.get(path, query));
}

// An absent reply turns into an empty object, so a later lookup yields an empty string and the
// comparison fails instead of dereferencing nothing.
QJsonObject echoedHeaders(const std::optional<HttpReply> &reply) {
    return reply ? reply->body[u"headers"_s].toObject() : QJsonObject{};
}

} // namespace

// Runs the client stack against one sandbox process shared by the whole class. Settings, served
// configuration, token and console sink are process-wide, so init() puts them back before a test
// function or data row starts, and tests may change them freely. Most checks go through the
// sandbox's echo path, which reports the request as it arrived; the failure tests plant a fault or
// load altered settings, then look at the outcome and at the captured console lines.
class HttpsClientTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;
    // Holds the preferences database and the derived ini files, and removes them when the test
    // object goes.
    QTemporaryDir m_dir;
    // Filled by the sink set in initTestCase. Tests rely on its size, because one failed request
    // has to leave exactly one line and a successful one none.
    QStringList m_console;

    // A copy of the sandbox's client.ini with some values changed (empty value: removed).
    QString settingsWith(const QString &name, const QVariantMap &changes) {
        const QString path = m_dir.filePath(name + u".ini"_s);
        // QFile::copy refuses to overwrite, and data rows reuse the same name, so the file left by
        // the previous row has to go first.
        QFile::remove(path);
        QFile::copy(m_sandbox->settingsPath(), path);
        // The copy takes over the permissions of its source; without owner write access the
        // changes below could not be saved.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QSettings ini(path, QSettings::IniFormat);
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (it.value().toString().isEmpty())
                ini.remove(it.key());
            else
                ini.setValue(it.key(), it.value());
        }
        // Writes the changes to disk before the path goes back to a caller that loads it straight
        // away.
        ini.sync();
        return path;
    }

    // Applies the record the sandbox itself holds, so the client's salt and referer match what the
    // server expects. A failed check here returns from this helper alone: the calling test is
    // marked as failed but runs on.
    void applyServedConfiguration() {
        const QJsonObject record = m_sandbox->state()[u"modules"_s][u"appConfig"_s][u"record"_s].toObject();
        const std::optional<AppConfigData> config = AppConfigData::fromJson(record);
        QVERIFY(config);
        QVERIFY(ConstConfig::setAppConfig(*config));
    }

private slots:
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
        // This runs once before the first init(), so the storage is already open when init()
        // clears the token.
        QVERIFY2(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))),
                 qPrintable(Storage::instance().errorString()));
        // The lambda captures this object, which is why cleanupTestCase has to detach it before
        // the object is destroyed.
        Console::setSink([this](const QString &line) { m_console << line; });
    }

    // Reloads the original settings because some tests point the client at an altered ini file.
    // The console is emptied last, so that lines written during the reset do not count towards a
    // test.
    void init() {
        QVERIFY(DeploymentSettings::loadFromFile(m_sandbox->settingsPath()));
        ConstConfig::reset();
        QCoro::waitFor(TokenService::clearData());
        m_sandbox->clearFaults();
        m_console.clear();
    }

    void cleanupTestCase() { Console::setSink(nullptr); }

    // Makes two passes: the first expects the initial salt, and the empty string in the second
    // tells the loop to apply the served configuration and take the salt from
    // ConstConfig::encrypt().
    void signsWithTheInitialSaltThenWithEncrypt() {
        const QString initialSalt = m_sandbox->clientSetting(u"backend/initialSigningSalt"_s);
        // An empty initial salt would be mistaken for the marker of the second pass.
        QVERIFY(!initialSalt.isEmpty());
        for (const QString &expectedSalt : {initialSalt, QString()}) {
            QString salt = expectedSalt;
            if (salt.isEmpty()) {
                applyServedConfiguration();
                salt = ConstConfig::encrypt();
                QVERIFY(salt != initialSalt);
            }
            const std::optional<HttpReply> reply = getNow(u"sandbox/echo"_s);
            QVERIFY(reply);
            const QString time = echoedHeaders(reply)[u"verify-time"_s].toString();
            const QString signature = echoedHeaders(reply)[u"verify-encrypt"_s].toString();
            // Thirteen digits are milliseconds since the epoch; a time in seconds would have ten.
            QVERIFY2(QRegularExpression(u"^[0-9]{13}$"_s).match(time).hasMatch(), qPrintable(time));
            QVERIFY(qAbs(time.toLongLong() - QDateTime::currentMSecsSinceEpoch()) < 10'000);
            QVERIFY2(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(signature).hasMatch(),
                     qPrintable(signature));
            // The signature is the lowercase hex MD5 of the salt directly followed by the time,
            // with no separator. Salt "abc" and time 1700000000000 would hash "abc1700000000000".
            QCOMPARE(signature,
                     QString::fromLatin1(QCryptographicHash::hash(QByteArray(salt.toUtf8() + time.toLatin1()),
                                                                  QCryptographicHash::Md5)
                                             .toHex()));
        }
        // The sandbox agrees: the signed-in diagnostics call is refused for the session, not the signature.
        HttpsClient client;
        const std::optional<HttpReply> reply = QCoro::waitFor(client.get(u"mobileapp/sandbox/session"_s));
        QVERIFY(reply);
        QCOMPARE(reply->body[u"code"_s].toInt(), 40100);
    }

    void theLatestConstructionSignsEveryRequest() {
        HttpsClient older;
        const QByteArray olderTime = HttpsClient::defaultHeaders().value("verify-time");
        // The time has millisecond resolution, so without a pause both constructions could get the
        // same value.
        QTest::qWait(3);
        HttpsClient newer;
        const QByteArray newerTime = HttpsClient::defaultHeaders().value("verify-time");
        QVERIFY(olderTime != newerTime);
        // The older client sends, yet the newer one's time arrives: the headers belong to the
        // class and not to the instance, and the latest construction replaces them.
        const std::optional<HttpReply> reply = QCoro::waitFor(older.get(u"sandbox/echo"_s));
        QCOMPARE(echoedHeaders(reply)[u"verify-time"_s].toString().toLatin1(), newerTime);
    }

    void refererFollowsTheConfiguration() {
        QVERIFY(!echoedHeaders(getNow(u"sandbox/echo"_s)).contains(u"referer"_s));
        applyServedConfiguration();
        QCOMPARE(echoedHeaders(getNow(u"sandbox/echo"_s))[u"referer"_s].toString(),
                 *ConstConfig::cdnReferer());
    }

    // Expected strings are in key order, because a QVariantMap iterates sorted by key whatever the
    // order of insertion.
    void encodesQueries_data() {
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<QString>("raw");
        QTest::newRow("list of numbers")
            << QVariantMap{{u"status"_s, QVariantList{2, 10}}} << u"status=2&status=10"_s;
        // Repeated values stay in the list's order and are not merged, so "a" is sent twice.
        QTest::newRow("list of texts")
            << QVariantMap{{u"tag"_s, QStringList{u"a"_s, u"b"_s, u"a"_s}}} << u"tag=a&tag=b&tag=a"_s;
        QTest::newRow("typed list") << QVariantMap{{u"id"_s, QVariant::fromValue(QList<qint64>{7, 3})}}
                                    << u"id=7&id=3"_s;
        // An empty list contributes nothing at all, not even "status=", and leaves no stray
        // separator.
        QTest::newRow("empty list") << QVariantMap{{u"status"_s, QVariantList{}}, {u"page"_s, 1}}
                                    << u"page=1"_s;
        // 5,000,000,000 exceeds the 32-bit range, so this row would expose a narrowing to int on
        // the way.
        QTest::newRow("numbers and booleans") << QVariantMap{{u"page"_s, 2},
                                                             {u"size"_s, qint64(5'000'000'000)},
                                                             {u"ratio"_s, 0.5},
                                                             {u"all"_s, true}}
                                              << u"all=true&page=2&ratio=0.5&size=5000000000"_s;
        // A space becomes %20 rather than "+", a literal "+" becomes %2B so that it cannot be read
        // as a space, and the Chinese character becomes its three UTF-8 bytes.
        QTest::newRow("reserved characters")
            << QVariantMap{{u"q"_s, u"a b&c=d+e/中"_s}} << u"q=a%20b%26c%3Dd%2Be%2F%E4%B8%AD"_s;
    }
    void encodesQueries() {
        QFETCH(QVariantMap, query);
        QFETCH(QString, raw);
        const std::optional<HttpReply> reply = getNow(u"sandbox/echo"_s, query);
        QVERIFY(reply);
        QCOMPARE(reply->body[u"query"_s].toString(), raw);
    }

    void pathsWithAndWithoutLeadingSlashAreTheSame_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("relative") << u"sandbox/echo/orders/list"_s;
        QTest::newRow("leading slash") << u"/sandbox/echo/orders/list"_s;
    }
    void pathsWithAndWithoutLeadingSlashAreTheSame() {
        QFETCH(QString, path);
        // The base URL already ends in a slash, so a leading slash in the path must not produce a
        // second one.
        QCOMPARE(HttpsClient::urlFor(path).toString(), m_sandbox->baseUrl() + u"sandbox/echo/orders/list"_s);
        const std::optional<HttpReply> reply = getNow(path);
        QVERIFY(reply);
        QCOMPARE(reply->body[u"path"_s].toString(), u"/sandbox/echo/orders/list"_s);
    }

    void authorizationIsTheBareTokenWhileOneIsHeld() {
        const QString token = m_sandbox->createSession(10001);
        QCoro::waitFor(TokenService::setData(token));
        // The header equals the token itself, with no scheme word such as "Bearer" in front.
        QCOMPARE(echoedHeaders(getNow(u"sandbox/echo"_s))[u"authorization"_s].toString(), token);

        // Signed in for real: the convention renews the token and reads "data".
        applyServedConfiguration();
        const BackendOutcome result =
            QCoro::waitFor(BackendClient::shared().get(u"/mobileapp/sandbox/session"_s));
        QVERIFY2(result.succeeded(), qPrintable(result.message()));
        QCOMPARE(result.data()[u"user_id"_s].toInteger(), 10001);
        QCOMPARE(TokenService::currentToken().value_or(QString()), token);

        // After sign-out the next request carries no "Authorization" at all.
        QCoro::waitFor(TokenService::clearData());
        QVERIFY(!echoedHeaders(getNow(u"sandbox/echo"_s)).contains(u"authorization"_s));
        const BackendOutcome signedOut =
            QCoro::waitFor(BackendClient::shared().get(u"mobileapp/sandbox/session"_s));
        // Refused stands for a reply that arrived and was read but declines the request, in
        // contrast to the HttpStatus and TransportFailed kinds tested below.
        QCOMPARE(signedOut.kind, BackendOutcome::Kind::Refused);
        QCOMPARE(signedOut.message(), u"登录已失效，请重新登录"_s);
    }

    void failedRequestsAreAbsent_data() {
        QTest::addColumn<QJsonObject>(
            "fault"); // played on the configuration endpoint, which otherwise answers
        QTest::addColumn<QString>("path");
        // Lower bound for the elapsed time; the test derives its upper bound by adding 3000 ms.
        QTest::addColumn<int>("minimumMs");
        QTest::addColumn<BackendOutcome::Kind>("kind");
        QTest::addColumn<TransportFailure>("failure");
        using K = BackendOutcome::Kind;
        using F = TransportFailure;
        // The answer is held back 6.5 s, past the 5 s limit. The bound of 4900 leaves 100 ms for
        // timer inaccuracy, so the accepted span is 4900 to 7899 ms.
        QTest::newRow("no answer within 5 s") << QJsonObject{{u"delayMs"_s, 6500}} << configPath << 4900
                                              << K::TransportFailed << F::ReceiveTimeout;
        // The status decides before the body is considered, so even a well-formed body is dropped.
        QTest::newRow("status 500 with a good body")
            << QJsonObject{{u"status"_s, 500}} << configPath << 0 << K::HttpStatus << F::None;
        // With no target to follow, the redirect counts as a plain unsuccessful status and not as
        // a redirect failure.
        QTest::newRow("status 302 without a target")
            << QJsonObject{{u"status"_s, 302}} << configPath << 0 << K::HttpStatus << F::None;
        QTest::newRow("truncated body")
            << QJsonObject{{u"truncate"_s, true}} << configPath << 0 << K::TransportFailed << F::Other;
        QTest::newRow("dropped connection")
            << QJsonObject{{u"drop"_s, true}} << configPath << 0 << K::TransportFailed << F::Other;
        QTest::newRow("unknown path 404")
            << QJsonObject{} << u"mobileapp/not/there"_s << 0 << K::HttpStatus << F::None;
        // The transfer itself succeeds, hence no transport failure; it is the decoding of the
        // image as JSON that ends the request.
        QTest::newRow("not JSON") << QJsonObject{} << u"static/avatars/default-1.png"_s << 0 << K::Undecodable
                                  << F::None;
        // One more than the five hops that slowButSteadyAnswersAreNotCutOff shows to be accepted.
        QTest::newRow("six redirects")
            << QJsonObject{} << u"sandbox/redirect/6"_s << 0 << K::TransportFailed << F::Redirect;
    }
    void failedRequestsAreAbsent() {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, path);
        QFETCH(int, minimumMs);
        QFETCH(BackendOutcome::Kind, kind);
        QFETCH(TransportFailure, failure);
        // Rows with an empty fault rely on what their path does by itself. init() has cleared the
        // fault of the previous row.
        if (!fault.isEmpty())
            QVERIFY(m_sandbox->setFault(u'/' + configPath, fault));
        QElapsedTimer timer;
        timer.start();
        const QVariantMap query = path == configPath ? configQuery : QVariantMap{};
        const BackendOutcome outcome =
            QCoro::waitFor(BackendClient::shared().get(path, query, BackendClient::Renewal::Never));
        QVERIFY(!outcome.body); // what HttpsClient answers as "absent"
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.failure, failure);
        QVERIFY(timer.elapsed() >= minimumMs);
        QVERIFY2(timer.elapsed() < minimumMs + 3000, qPrintable(QString::number(timer.elapsed())));
        // One line per failure: neither silence nor a second report from another layer is
        // accepted.
        QCOMPARE(m_console.size(), 1);
        QVERIFY2(m_console.first().startsWith(u"请求错误: "_s), qPrintable(m_console.first()));
        QVERIFY2(!m_console.first().contains(u"quorv"_s), qPrintable(m_console.first())); // query masked
    }

    void slowButSteadyAnswersAreNotCutOff() {
        // Four seconds before the answer starts: within the receive time-out.
        QVERIFY(m_sandbox->setFault(u'/' + configPath, {{u"delayMs"_s, 4000}}));
        // Started after the fault is in place, so that setting it up does not count towards the
        // measured delay.
        QElapsedTimer timer;
        timer.start();
        const std::optional<HttpReply> reply = getNow(configPath, configQuery);
        QVERIFY(reply);
        QCOMPARE(reply->body[u"code"_s].toInt(), 0);
        QVERIFY(timer.elapsed() >= 4000);
        QVERIFY2(getNow(u"sandbox/redirect/5"_s),
                 qPrintable(m_console.join(u'\n'))); // five redirects are fine
        QVERIFY(m_console.isEmpty());
    }

    void aServerThatNeverCompletesTheHandshakeTimesOut() {
        // Accepts TCP connections and then says nothing at all.
        QTcpServer silent;
        // Without a port argument the system picks a free one, which goes into the settings below.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        // The slot runs inside the event loop that getNow spins. The TCP connection succeeds, so
        // the client is left waiting for a TLS answer that does not come.
        connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
        QVERIFY(DeploymentSettings::loadFromFile(settingsWith(
            u"silent"_s, {{u"backend/baseUrl"_s, u"https://127.0.0.1:%1/"_s.arg(silent.serverPort())}})));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!getNow(u"mobileapp/anything"_s));
        QVERIFY2(timer.elapsed() >= 4900 && timer.elapsed() < 8000,
                 qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(m_console.size(), 1);
        // A stalled handshake is reported as a connection time-out, although TCP itself was
        // connected.
        QVERIFY2(m_console.first().contains(u"连接超时"_s), qPrintable(m_console.first()));
        // Shows that the client did reach the server, so the time-out came from the handshake and
        // not from an unreachable port.
        QVERIFY(!held.isEmpty());
    }

    // The sandbox's certificate names both 127.0.0.1 and localhost, so the only difference between
    // the two addresses is whether the settings name that host for a service.
    void theExtraCaVouchesOnlyForTheConfiguredHosts_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("other");
        QTest::newRow("address configured") << u"127.0.0.1"_s << u"localhost"_s;
        QTest::newRow("name configured") << u"localhost"_s << u"127.0.0.1"_s;
    }
    void theExtraCaVouchesOnlyForTheConfiguredHosts() {
        QFETCH(QString, configured);
        QFETCH(QString, other);
        const int port = QUrl(m_sandbox->baseUrl()).port();
        const auto at = [port](const QString &host) { return u"https://%1:%2/"_s.arg(host).arg(port); };
        // The services listed here all move to the same host. A single entry left on the other
        // address would make that host a configured one too, and the refusal below would not
        // occur.
        QVariantMap hosts;
        for (const QString &key :
             {u"backend/baseUrl"_s, u"cloudDisk/apiBaseUrl"_s, u"cloudDisk/uploadBaseUrl"_s,
              u"cloudDisk/oauthBaseUrl"_s, u"oss/endpoint"_s, u"oss/publicBaseUrl"_s})
            hosts.insert(key, at(configured));
        hosts.insert(u"chat/serviceUrl"_s, u"wss://%1:%2/"_s.arg(configured).arg(port));
        QVERIFY(DeploymentSettings::loadFromFile(settingsWith(u"scoped"_s, hosts)));

        // Uses the transport directly because it takes a complete URL, whereas HttpsClient builds
        // its URLs from the configured base.
        NetworkTransport transport;
        const TransportReply trusted =
            QCoro::waitFor(transport.send({"GET", QUrl(at(configured) + u"sandbox/echo"_s), {}, {}}));
        QCOMPARE(trusted.failure, TransportFailure::None);
        QCOMPARE(trusted.status, 200);
        const TransportReply stranger =
            QCoro::waitFor(transport.send({"GET", QUrl(at(other) + u"sandbox/echo"_s), {}, {}}));
        // Server, port and certificate are the same as in the accepted request, so the refusal can
        // come only from the host not being configured.
        QCOMPARE(stranger.failure, TransportFailure::Tls);
        // The backend client itself works on the configured host.
        QVERIFY(getNow(u"sandbox/echo"_s));
    }

    void untrustedCertificatesAreRefused_data() {
        QTest::addColumn<QString>("trust"); // none | other
        QTest::newRow("no extra CA") << u"none"_s;
        QTest::newRow("another sandbox's CA") << u"other"_s;
    }
    void untrustedCertificatesAreRefused() {
        QFETCH(QString, trust);
        std::unique_ptr<SandboxProcess> other;
        // Stays empty in the "none" row, which makes settingsWith remove the key altogether.
        QString caFile;
        if (trust == u"other"_s) {
            // Held by a pointer declared outside this block, so the second sandbox still exists
            // while its CA file is in use.
            other = std::make_unique<SandboxProcess>(QString(), false);
            QVERIFY(other->isReady());
            caFile = other->caPath();
        }
        QVERIFY(
            DeploymentSettings::loadFromFile(settingsWith(u"untrusted"_s, {{u"backend/caFile"_s, caFile}})));
        QVERIFY(!getNow(u"sandbox/echo"_s));
        QCOMPARE(m_console.size(), 1);
        QVERIFY2(m_console.first().startsWith(u"请求错误: "_s), qPrintable(m_console.first()));
        // Trusting the right CA again works at once.
        QVERIFY(DeploymentSettings::loadFromFile(m_sandbox->settingsPath()));
        // The same address was refused a moment ago, so this also shows that the earlier verdict
        // does not stick.
        QVERIFY(getNow(u"sandbox/echo"_s));
    }
};

TW_TEST_GUILESS_MAIN(HttpsClientTest)
#include "tst_https.moc"
