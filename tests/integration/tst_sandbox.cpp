// The sandbox itself: start-up, its own CA, the backend conventions it enforces and its
// robustness against broken requests, spoken to over real HTTPS.
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// Written without a leading slash, because the base URL already ends in one; the recorded and
// fault paths further down do start with a slash.
const QString configPath = u"mobileapp/init/app_config/get_encrypted_app_config?app=quorv"_s;
const QString sessionPath = u"mobileapp/sandbox/session"_s;

// Signs a request by hashing the salt followed by the decimal time in milliseconds, the same
// digits that go out in verify-time. The order of the two headers matters: checksTheSignature()
// alters the list by index, with the time at 0 and the signature at 1. The default time is
// evaluated anew at each call, so a later request gets a current one.
Headers signedHeaders(const QString &salt, qint64 timeMs = QDateTime::currentMSecsSinceEpoch()) {
    const QByteArray time = QByteArray::number(timeMs);
    // toHex() yields lower-case digits, which the sandbox insists on; the "upper-case digest" row
    // below is refused.
    const QByteArray signature =
        QCryptographicHash::hash(QByteArray(salt.toUtf8() + time), QCryptographicHash::Md5).toHex();
    return {{"verify-time", time}, {"verify-encrypt", signature}};
}

// Runs the openssl command line tool; its standard output and error, or empty when it failed.
QString openssl(const QStringList &arguments, const QString &workingDir = {}) {
    QProcess process;
    process.setWorkingDirectory(workingDir);
    // The verify command reports its reason on standard error, so merging the channels lets a
    // failed check print it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"openssl"_s, arguments);
    if (!process.waitForFinished(30'000))
        return {};
    // A non-zero exit code keeps the output and adds the marker "\nexit ", without the number.
    // Callers search for that marker to tell failure from success, so its text must stay in step
    // with theirs.
    return QString::fromUtf8(process.readAll()) + (process.exitCode() == 0 ? u""_s : u"\nexit "_s);
}

const QString passwordPath = u"mobileapp/user/pass/post_login_password"_s;

} // namespace

// The tests share one sandbox process; those that need a restart or a prepared data folder start
// their own. Qt Test runs initTestCase() first and cleanup() after each test function and each
// data row. Since cleanup() puts back just the faults and the clock, a test must not count on an
// empty session list or on fresh sign-in counts in the shared sandbox.
class SandboxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;
    // Signs the configuration request, which a client makes before it knows Encrypt. The salt
    // below it signs the other client calls.
    QString m_initialSalt;
    QString m_encrypt;

private slots:
    // A failure here makes Qt Test skip the remaining tests, so they can rely on a running sandbox
    // and on both salts being set.
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
        m_initialSalt = m_sandbox->clientSetting(u"backend/initialSigningSalt"_s);
        // Taken from the sandbox's own state instead of from the encrypted configuration, so the
        // tests need no decryption.
        m_encrypt = m_sandbox->state()[u"modules"_s][u"appConfig"_s][u"record"_s][u"Encrypt"_s].toString();
        QVERIFY(!m_initialSalt.isEmpty());
        QVERIFY(!m_encrypt.isEmpty());
        // With equal salts, the rows of checksTheSignature() that use the wrong one could not fail
        // as expected.
        QVERIFY(m_initialSalt != m_encrypt);
    }

    // Runs after a failed test too, so a fault or a shifted clock left by one test cannot disturb
    // the next. Without the clock reset, signatures made with the real time would fall outside the
    // accepted window.
    void cleanup() {
        m_sandbox->clearFaults();
        m_sandbox->setClockOffset(0);
    }

    // Checks what a client needs to connect: settings that agree with the running process, files
    // with narrow permissions, and a certificate that holds for both loopback names.
    void writesAReadyClientSettingsFileAndItsOwnCa() {
        const QString url = m_sandbox->baseUrl();
        QVERIFY(url.startsWith(u"https://127.0.0.1:"_s) && url.endsWith(u'/'));
        QVERIFY(m_sandbox->port() > 0);
        QSettings ini(m_sandbox->settingsPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(u"backend/baseUrl"_s).toString(), url);
        QCOMPARE(ini.value(u"backend/caFile"_s).toString(), m_sandbox->caPath());
        QCOMPARE(ini.value(u"backend/configKey"_s).toString().size(), 32);
        QCOMPARE(ini.value(u"chat/defaultAvatars"_s).toStringList().size(), 6);
        // The settings file carries the configuration key and the signing salt, so the owner can
        // read it and other users cannot. The server's private key below must not be readable by
        // the group either.
        QVERIFY(QFile(m_sandbox->settingsPath()).permissions().testFlag(QFileDevice::ReadOwner));
        QVERIFY(!QFile(m_sandbox->settingsPath()).permissions().testFlag(QFileDevice::ReadOther));
        QVERIFY(!QFile(m_sandbox->dataDir() + u"/server-key.pem"_s)
                     .permissions()
                     .testFlag(QFileDevice::ReadGroup));

        const QList<QSslCertificate> ca = QSslCertificate::fromPath(m_sandbox->caPath());
        const QList<QSslCertificate> server =
            QSslCertificate::fromPath(m_sandbox->dataDir() + u"/server.pem"_s);
        QCOMPARE(ca.size(), 1);
        QCOMPARE(server.size(), 1);
        // The alternative names come as a multimap keyed by entry type. The IP address and the
        // host name are separate entries, and a client that connects by one is not helped by the
        // other.
        const auto names = server.first().subjectAlternativeNames();
        QVERIFY(names.values(QSsl::IpAddressEntry).contains(u"127.0.0.1"_s));
        QVERIFY(names.values(QSsl::DnsEntry).contains(u"localhost"_s));

        // Reachable under both names with only the sandbox's CA trusted; refused without it.
        for (const QString &host : {u"127.0.0.1"_s, u"localhost"_s}) {
            // A new socket for each host makes a full handshake, in which Qt checks the
            // certificate against the very name passed to connectToHostEncrypted().
            QSslSocket socket;
            socket.setSslConfiguration(m_sandbox->tlsTrustingSandbox());
            socket.connectToHostEncrypted(host, m_sandbox->port());
            QVERIFY2(socket.waitForEncrypted(5000), qPrintable(host + u": "_s + socket.errorString()));
        }
        // Uses the default configuration, which does not contain the sandbox's CA. No TLS error is
        // ignored, so the handshake has to fail; this shows that the successes above came from
        // trusting that CA.
        QSslSocket untrusting;
        untrusting.connectToHostEncrypted(u"127.0.0.1"_s, m_sandbox->port());
        QVERIFY(!untrusting.waitForEncrypted(5000));
    }

    // Starts three sandboxes on one folder: the first fills it, the second is turned away while
    // the first still runs, and the third has to find the same CA, key, session and users.
    void restartsOnTheSameDataWithTheSameSecretsAndOnlyOnce() {
        QTemporaryDir dir;
        const QString data = dir.filePath(u"reused"_s);
        QString caPem;
        QString key;
        qsizetype demoUsers = 0;
        {
            // Lives in its own block so that it has ended before "again" starts; otherwise the
            // third sandbox would be refused just like the second.
            SandboxProcess first(data);
            QVERIFY2(first.isReady(), qPrintable(first.errorString()));
            caPem = QString::fromLatin1(QSslCertificate::fromPath(first.caPath()).value(0).toPem());
            key = first.clientSetting(u"backend/configKey"_s);
            // Leaves one session behind, which the restarted sandbox must list.
            first.createSession(10001);
            demoUsers = first.state()[u"modules"_s][u"users"_s][u"users"_s].toArray().size();
            // Makes the comparison after the restart meaningful, as two empty lists would also be
            // equal.
            QVERIFY(demoUsers >= 2);
            // A second sandbox on the same folder refuses to start.
            SandboxProcess second(data);
            QVERIFY(!second.isReady());
            QVERIFY2(second.standardError().contains(u"already using"_s), qPrintable(second.standardError()));
        }
        SandboxProcess again(data);
        QVERIFY2(again.isReady(), qPrintable(again.errorString()));
        // An identical certificate means the CA was reused and not issued again, so a client that
        // trusts the earlier file can still connect.
        QCOMPARE(QString::fromLatin1(QSslCertificate::fromPath(again.caPath()).value(0).toPem()), caPem);
        QCOMPARE(again.clientSetting(u"backend/configKey"_s), key);
        QCOMPARE(again.state()[u"sessions"_s].toArray().size(), 1); // kept in the database
        QCOMPARE(again.state()[u"modules"_s][u"users"_s][u"users"_s].toArray().size(),
                 demoUsers); // seeding twice adds nothing
    }

    // The CA the client trusts can vouch for loopback names only, and an older CA without that
    // limit is replaced on start, under the same path client.ini names.
    void keepsItsCaToLoopbackNames() {
        // Prints just the name constraints extension of the CA. It must be marked critical, which
        // obliges a verifier that does not understand it to reject the certificate.
        const QString constraints =
            openssl({u"x509"_s, u"-in"_s, m_sandbox->caPath(), u"-noout"_s, u"-ext"_s, u"nameConstraints"_s});
        QVERIFY2(constraints.contains(u"Name Constraints: critical"_s), qPrintable(constraints));
        QVERIFY(constraints.contains(u"DNS:localhost"_s));
        QVERIFY(constraints.contains(u"IP:127.0.0.0/255.0.0.0"_s));

        // A certificate for another host, signed with the CA's own key, does not verify.
        QTemporaryDir work;
        // Signing with the CA's real key gives the foreign certificate a valid signature, so the
        // host name is what is left for verification to reject.
        const QString key = m_sandbox->dataDir() + u"/ca-key.pem"_s;
        // The -nodes option leaves the new key unencrypted, so openssl does not stop to ask for a
        // passphrase. The request has no alternative names; in that case OpenSSL applies the DNS
        // constraint to the common name, here example.com.
        QVERIFY(!openssl({u"req"_s, u"-new"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                          u"ec_paramgen_curve:P-256"_s, u"-nodes"_s, u"-keyout"_s, u"other-key.pem"_s,
                          u"-out"_s, u"other.csr"_s, u"-subj"_s, u"/CN=example.com"_s},
                         work.path())
                     .contains(u"\nexit "_s));
        QVERIFY(
            !openssl({u"x509"_s, u"-req"_s, u"-in"_s, u"other.csr"_s, u"-CA"_s, m_sandbox->caPath(),
                      u"-CAkey"_s, key, u"-CAcreateserial"_s, u"-out"_s, u"other.pem"_s, u"-days"_s, u"2"_s},
                     work.path())
                 .contains(u"\nexit "_s));
        // Here the failure marker is the wanted result: openssl verify exits with a non-zero code
        // when the chain is not accepted.
        const QString foreign =
            openssl({u"verify"_s, u"-CAfile"_s, m_sandbox->caPath(), u"other.pem"_s}, work.path());
        QVERIFY2(foreign.contains(u"\nexit "_s), qPrintable(foreign));
        // The counter-check: the same CA file does verify the sandbox's own certificate, so the
        // refusal above is not due to an unusable CA.
        const QString own = openssl(
            {u"verify"_s, u"-CAfile"_s, m_sandbox->caPath(), m_sandbox->dataDir() + u"/server.pem"_s});
        QVERIFY2(own.contains(u": OK"_s), qPrintable(own));
    }

    // Prepares a data folder with a CA that lacks the limit, under the file names the sandbox
    // uses, and then starts a sandbox on it. The path must stay the same while the certificate
    // behind it changes.
    void replacesACaWithoutNameConstraints() {
        QTemporaryDir dir;
        const QString data = dir.filePath(u"old"_s);
        QVERIFY(QDir().mkpath(data));
        // CA:TRUE makes this a genuine CA, so that the missing name constraints are what sets it
        // apart from one the sandbox would keep.
        const QString created =
            openssl({u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:P-256"_s,
                     u"-nodes"_s, u"-keyout"_s, u"ca-key.pem"_s, u"-out"_s, u"ca.pem"_s, u"-days"_s, u"30"_s,
                     u"-subj"_s, u"/CN=Old CA"_s, u"-addext"_s, u"basicConstraints=critical,CA:TRUE"_s},
                    data);
        QVERIFY2(!created.contains(u"\nexit "_s), qPrintable(created));
        SandboxProcess sandbox(data, false);
        QVERIFY2(sandbox.isReady(), qPrintable(sandbox.errorString()));
        QCOMPARE(sandbox.caPath(), data + u"/ca.pem"_s);
        QCOMPARE(sandbox.clientSetting(u"backend/caFile"_s), sandbox.caPath());
        const QSslCertificate ca = QSslCertificate::fromPath(sandbox.caPath()).value(0);
        // The subject shows that the file at the unchanged path now holds another certificate.
        QVERIFY(!ca.subjectInfo(QSslCertificate::CommonName).contains(u"Old CA"_s));
        QVERIFY(openssl({u"x509"_s, u"-in"_s, sandbox.caPath(), u"-noout"_s, u"-ext"_s, u"nameConstraints"_s})
                    .contains(u"critical"_s));
        // A handshake by name proves that the server certificate was issued by the new CA as well;
        // one left over from the old CA would not verify.
        QSslSocket socket;
        socket.setSslConfiguration(sandbox.tlsTrustingSandbox());
        socket.connectToHostEncrypted(u"localhost"_s, sandbox.port());
        QVERIFY2(socket.waitForEncrypted(5000), qPrintable(socket.errorString()));
    }

    // A helper that fails halfway through its transaction must not leave it open: every later
    // write would then be lost when the sandbox stops.
    void keepsLaterWritesAfterAFailedTransaction() {
        QTemporaryDir dir;
        const QString data = dir.filePath(u"tx"_s);
        {
            SandboxProcess sandbox(data);
            QVERIFY2(sandbox.isReady(), qPrintable(sandbox.errorString()));
            // Leaves out the sellerId that the next call supplies, and is refused with 400. The
            // next call then runs on the same database connection state that the failure left
            // behind.
            const auto failed =
                sandbox.call("POST", u"sandbox/orders/generate"_s, R"({"count":3,"buyerId":20001})");
            QCOMPARE(failed.status, 400);
            const auto generated = sandbox.call("POST", u"sandbox/orders/generate"_s,
                                                R"({"count":2,"sellerId":10001,"buyerId":20001})");
            QCOMPARE(generated.status, 200);
            // A write by another route, so the check after the restart covers more than the order
            // generator.
            QVERIFY(!sandbox.createSession(20001).isEmpty());
            sandbox.stop();
        }
        SandboxProcess again(data);
        QVERIFY2(again.isReady(), qPrintable(again.errorString()));
        QCOMPARE(again.state()[u"sessions"_s].toArray().size(), 1);
        // The state gives a number of orders per status, so the total is the sum over the object's
        // values.
        const QJsonObject byStatus = again.state()[u"modules"_s][u"orders"_s][u"ordersByStatus"_s].toObject();
        qint64 orders = 0;
        for (const QJsonValue &count : byStatus)
            orders += count.toInteger();
        // Two orders from the successful call come on top of the 46 the fresh folder must already
        // hold. Losing the later writes would give 46, and keeping the three of the refused call
        // would give 51.
        QCOMPARE(orders, 46 + 2);
    }

    // The accepted range is 1 to 1000000 for the page and up to 100 for the page size, tested on
    // both sides of its limits. Both list calls are covered. The prefixes end in "&" so that each
    // row can append its own paging values.
    void boundsPageNumbers_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("code");
        const QString list = u"mobileapp/order/order_info/get_order_list?user_id=10001&"_s;
        const QString pictures = u"mobileapp/order/order_info/get_refined_pic_list?order_id=1001&"_s;
        QTest::newRow("first page") << QString(list + u"page=1&pageSize=20"_s) << 0;
        // The highest accepted pair gives an offset of 999999 * 100 = 99999900, which has to be
        // answered with an array and not with an error.
        QTest::newRow("last page allowed") << QString(list + u"page=1000000&pageSize=100"_s) << 0;
        QTest::newRow("page past the bound") << QString(list + u"page=1000001&pageSize=20"_s) << 40000;
        // The page is 2 to the power of 62. It still fits a signed 64-bit integer, but multiplied
        // by 100 it does not, so it must be refused before an offset is computed from it.
        QTest::newRow("page that overflows the offset")
            << QString(list + u"page=4611686018427387904&pageSize=100"_s) << 40000;
        QTest::newRow("page zero") << QString(list + u"page=0&pageSize=20"_s) << 40000;
        QTest::newRow("page size over 100") << QString(list + u"page=1&pageSize=101"_s) << 40000;
        QTest::newRow("pictures, huge page")
            << QString(pictures + u"page=4611686018427387904&pageSize=10"_s) << 40000;
        QTest::newRow("pictures, page size zero") << QString(pictures + u"page=1&pageSize=0"_s) << 40000;
    }
    void boundsPageNumbers() {
        QFETCH(QString, query);
        QFETCH(int, code);
        Headers headers = signedHeaders(m_encrypt);
        // The session belongs to user 10001, the same user_id the order list query asks for.
        headers.append({"authorization", m_sandbox->createSession(10001).toUtf8()});
        const auto response = m_sandbox->call("GET", query, {}, headers);
        // Backend refusals also arrive with HTTP status 200; the result is in the code member of
        // the body, where 0 means success.
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body[u"code"_s].toInt(), code);
        if (code == 0)
            QVERIFY(response.body[u"data"_s].isArray());
        else
            QVERIFY(response.body[u"message"_s].toString().startsWith(u"请求参数错误"_s));
    }

    // Repeated wrong passwords lock the phone for a growing time, known phone or not.
    void backsPasswordSignInOff_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password"); // the right one; empty for a phone without account
        QTest::newRow("demo buyer") << u"13900139002"_s << u"Buyer2024"_s;
        QTest::newRow("unknown phone") << u"13700000099"_s << QString();
    }
    // Five wrong passwords lock the phone for one minute; once that is over, a single further
    // wrong one locks it for two. The phone without an account must go through the same codes and
    // messages, differing just in the last step, where no password can succeed.
    void backsPasswordSignInOff() {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        // Captured by reference, so each later sign-in is signed with the time the sandbox's clock
        // has been moved to.
        qint64 offsetMs = 0;
        const auto signIn = [&](const QString &text) {
            const QJsonObject body{{u"phone"_s, phone}, {u"password"_s, text}};
            return m_sandbox
                ->call("POST", passwordPath, QJsonDocument(body).toJson(),
                       signedHeaders(m_encrypt, QDateTime::currentMSecsSinceEpoch() + offsetMs))
                .body;
        };
        for (int attempt = 0; attempt < 5; ++attempt)
            QCOMPARE(signIn(u"Wrong1"_s)[u"code"_s].toInt(), 40120);
        // The phone without an account has no right password, so any text stands in for it and
        // must meet the same lock.
        const QString right = password.isEmpty() ? u"Anything1"_s : password;
        // While the lock lasts even the right password gets 40121, so the answer does not reveal
        // that it was right.
        QJsonObject locked = signIn(right);
        QCOMPARE(locked[u"code"_s].toInt(), 40121);
        QCOMPARE(locked[u"message"_s].toString(), u"密码错误次数过多，请1分钟后再试"_s);

        // One second more than the one-minute lock.
        offsetMs = 61'000;
        m_sandbox->setClockOffset(offsetMs);
        QCOMPARE(signIn(u"Wrong1"_s)[u"code"_s].toInt(), 40120); // the lock is over; the next one doubles
        locked = signIn(right);
        QCOMPARE(locked[u"code"_s].toInt(), 40121);
        QCOMPARE(locked[u"message"_s].toString(), u"密码错误次数过多，请2分钟后再试"_s);

        // Adds two minutes and one second to the earlier shift, 182 seconds in all, since the
        // offset counts from the real time and not from the previous offset.
        offsetMs += 121'000;
        m_sandbox->setClockOffset(offsetMs);
        // The right password works again once the second lock has run out. The unknown phone gets
        // the ordinary wrong-password code, which does not say that the account is missing.
        QCOMPARE(signIn(right)[u"code"_s].toInt(), password.isEmpty() ? 40120 : 0);
    }

    // Refusing a phone without an account costs the same password hashing as a wrong password,
    // so the time of the answer does not tell whether an account exists.
    void refusesUnknownPhonesAsSlowlyAsWrongPasswords() {
        // Takes the quickest of three tries, because load on the machine can only lengthen a
        // measurement. Three wrong tries stay below the five that bring a lock, whose answer would
        // be a different one.
        const auto fastest = [&](const QString &phone) {
            qint64 best = std::numeric_limits<qint64>::max();
            for (int attempt = 0; attempt < 3; ++attempt) {
                const QJsonObject body{{u"phone"_s, phone}, {u"password"_s, u"Wrong1"_s}};
                QElapsedTimer timer;
                timer.start();
                const auto response = m_sandbox->call("POST", passwordPath, QJsonDocument(body).toJson(),
                                                      signedHeaders(m_encrypt));
                best = std::min(best, timer.elapsed());
                // Another code means a different path was timed, so the result is -1 and the check
                // for positive times fails.
                if (response.body[u"code"_s].toInt() != 40120)
                    return qint64(-1);
            }
            return best;
        };
        const qint64 wrongPassword = fastest(u"13800138001"_s);
        // Not the unknown phone of backsPasswordSignInOff(), so wrong tries counted there cannot
        // bring a lock into this measurement.
        const qint64 unknownPhone = fastest(u"13700000042"_s);
        QVERIFY(wrongPassword > 0 && unknownPhone > 0);
        // The unknown phone must take more than half as long as the wrong password: against 80 ms,
        // 41 ms passes and 40 ms does not. The wide margin absorbs timing noise while still
        // catching an answer that skips the hashing.
        QVERIFY2(unknownPhone * 2 > wrongPassword,
                 qPrintable(u"unknown %1 ms, wrong %2 ms"_s.arg(unknownPhone).arg(wrongPassword)));
        // Signing in right away clears the demo seller's count again.
        const QJsonObject body{{u"phone"_s, u"13800138001"_s}, {u"password"_s, u"Seller2024"_s}};
        QCOMPARE(m_sandbox->call("POST", passwordPath, QJsonDocument(body).toJson(), signedHeaders(m_encrypt))
                     .body[u"code"_s]
                     .toInt(),
                 0);
    }

    // Each row bends one aspect of a correct request. A bad signature gives 40001, and a missing
    // or implausible time gives 40002.
    void checksTheSignature_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("saltKind"); // initial | encrypt
        QTest::addColumn<qint64>("timeShiftMs");
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<int>("expectedCode");
        QTest::newRow("configuration with the initial salt")
            << configPath << u"initial"_s << 0LL << QString() << 0;
        QTest::newRow("configuration with Encrypt")
            << configPath << u"encrypt"_s << 0LL << QString() << 40001;
        // Together with the two rows below, this places the limit of the accepted clock difference
        // between four and six minutes, checked beyond the limit in both directions.
        QTest::newRow("four minutes slow") << configPath << u"initial"_s << -240'000LL << QString() << 0;
        QTest::newRow("six minutes slow") << configPath << u"initial"_s << -360'000LL << QString() << 40002;
        QTest::newRow("six minutes fast") << configPath << u"initial"_s << 360'000LL << QString() << 40002;
        QTest::newRow("upper-case digest") << configPath << u"initial"_s << 0LL << u"upper"_s << 40001;
        QTest::newRow("no signature") << configPath << u"initial"_s << 0LL << u"drop-signature"_s << 40001;
        QTest::newRow("no time") << configPath << u"initial"_s << 0LL << u"drop-time"_s << 40002;
        QTest::newRow("time in seconds") << configPath << u"initial"_s << 0LL << u"seconds"_s << 40002;
        // The path decides which salt is valid. The request carries no session either, yet the
        // expected code is 40001 and not 40100, so the signature is checked before the session.
        QTest::newRow("signed-in call with the initial salt")
            << sessionPath << u"initial"_s << 0LL << QString() << 40001;
    }
    void checksTheSignature() {
        QFETCH(QString, path);
        QFETCH(QString, saltKind);
        QFETCH(qint64, timeShiftMs);
        QFETCH(QString, tamper);
        QFETCH(int, expectedCode);
        const QString salt = saltKind == u"initial"_s ? m_initialSalt : m_encrypt;
        Headers headers = signedHeaders(salt, QDateTime::currentMSecsSinceEpoch() + timeShiftMs);
        if (tamper == u"upper"_s)
            headers[1].second = headers[1].second.toUpper();
        if (tamper == u"drop-signature"_s)
            headers.removeAt(1);
        if (tamper == u"drop-time"_s)
            headers.removeAt(0);
        // Signs the seconds correctly, so the unit is the one thing wrong. Read as milliseconds,
        // such a value lies in January 1970, far outside the window.
        if (tamper == u"seconds"_s) {
            const QByteArray seconds = QByteArray::number(QDateTime::currentSecsSinceEpoch());
            headers = {{"verify-time", seconds},
                       {"verify-encrypt",
                        QCryptographicHash::hash(QByteArray(salt.toUtf8() + seconds), QCryptographicHash::Md5)
                            .toHex()}};
        }
        const auto response = m_sandbox->call("GET", path, {}, headers);
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body[u"code"_s].toInt(), expectedCode);
        if (expectedCode != 0)
            QVERIFY(!response.body[u"message"_s].toString().isEmpty());
        // Success and refusal share one envelope, so a client can read these six members without
        // first looking at the code.
        for (const char *member : {"code", "data", "exdata", "message", "time", "token"})
            QVERIFY2(response.body.contains(QString::fromLatin1(member)), member);
    }

    void needsAValidSessionAndRenewsIt_data() {
        QTest::addColumn<QString>("authorization"); // "valid" = a fresh session
        QTest::addColumn<bool>("expire");
        QTest::addColumn<int>("expectedCode");
        QTest::newRow("valid") << u"valid"_s << false << 0;
        QTest::newRow("missing") << QString() << false << 40100;
        QTest::newRow("unknown") << u"0123456789abcdef"_s << false << 40100;
        // The header must hold the bare token; with "Bearer " in front of it, even a live session
        // is refused.
        QTest::newRow("with a scheme word") << u"Bearer valid"_s << false << 40100;
        QTest::newRow("expired") << u"valid"_s << true << 40100;
    }
    void needsAValidSessionAndRenewsIt() {
        QFETCH(QString, authorization);
        QFETCH(bool, expire);
        QFETCH(int, expectedCode);
        const QString token = m_sandbox->createSession(10001);
        // Puts the fresh token in place of the word, which also turns "Bearer valid" into a scheme
        // word with a real token. The missing and unknown rows do not contain the word and stay as
        // they are.
        authorization.replace(u"valid"_s, token);
        if (expire)
            m_sandbox->expireSessions();
        // The state lists just the beginning of each token, so the session is found by prefix. The
        // result is -1 when none matches.
        const auto expiryOf = [&] {
            for (const QJsonValue &session : m_sandbox->state()[u"sessions"_s].toArray()) {
                if (token.startsWith(session[u"tokenPrefix"_s].toString()))
                    return session[u"expiresMs"_s].toInteger();
            }
            return qint64(-1);
        };
        const qint64 expiryBefore = expiryOf();
        // Expiry is kept in milliseconds. A request in the same millisecond as the creation could
        // renew the session to the same value and fail the strict comparison below.
        QTest::qWait(5);
        Headers headers = signedHeaders(m_encrypt);
        // The "missing" row sends no authorization header at all, instead of an empty one.
        if (!authorization.isEmpty())
            headers.append(std::pair<QByteArray, QByteArray>("authorization", authorization.toUtf8()));
        const auto response = m_sandbox->call("GET", sessionPath, {}, headers);
        QCOMPARE(response.body[u"code"_s].toInt(), expectedCode);
        if (expectedCode == 0) {
            QCOMPARE(response.body[u"data"_s][u"user_id"_s].toInteger(), 10001);
            QCOMPARE(response.body[u"data"_s][u"name"_s].toString(), u"林间影像工作室"_s);
            // An accepted call returns the token it was made with, so renewal extends the session
            // without changing the token.
            QCOMPARE(response.body[u"token"_s].toString(), token);
            QVERIFY(expiryOf() > expiryBefore);
        } else {
            QCOMPARE(response.body[u"message"_s].toString(), u"登录已失效，请重新登录"_s);
            QCOMPARE(response.body[u"token"_s].toString(), QString());
        }
    }

    // The fourteen days count from the last use. The call on day 13 succeeds and moves the end to
    // day 27, so the call on day 28 comes too late.
    void sessionsLapseAfterFourteenDaysWithoutUse() {
        const QString token = m_sandbox->createSession(20001);
        Headers headers = signedHeaders(m_encrypt);
        headers.append(std::pair<QByteArray, QByteArray>("authorization", token.toUtf8()));
        m_sandbox->setClockOffset(13LL * 24 * 3600 * 1000);
        // The client's clock moves with the server's, or the signature window refuses it.
        Headers later =
            signedHeaders(m_encrypt, QDateTime::currentMSecsSinceEpoch() + 13LL * 24 * 3600 * 1000);
        later.append(std::pair<QByteArray, QByteArray>("authorization", token.toUtf8()));
        QCOMPARE(m_sandbox->call("GET", sessionPath, {}, later).body[u"code"_s].toInt(), 0);
        // The LL suffix matters here: 28 days are 2419200000 ms, more than a 32-bit int can hold.
        m_sandbox->setClockOffset(28LL * 24 * 3600 * 1000); // 15 days after that use
        Headers muchLater =
            signedHeaders(m_encrypt, QDateTime::currentMSecsSinceEpoch() + 28LL * 24 * 3600 * 1000);
        muchLater.append(std::pair<QByteArray, QByteArray>("authorization", token.toUtf8()));
        QCOMPARE(m_sandbox->call("GET", sessionPath, {}, muchLater).body[u"code"_s].toInt(), 40100);
    }

    // The configuration is signed with the initial salt, as a client has to fetch it before it can
    // know Encrypt.
    void servesTheConfigurationEncrypted() {
        const auto response = m_sandbox->call("GET", configPath, {}, signedHeaders(m_initialSalt));
        QCOMPARE(response.body[u"code"_s].toInt(), 0);
        const QByteArray payload = QByteArray::fromBase64(response.body[u"data"_s].toString().toLatin1());
        QVERIFY(payload.size() > 28);
        // A fresh nonce every time.
        const auto again = m_sandbox->call("GET", configPath, {}, signedHeaders(m_initialSalt));
        QVERIFY(again.body[u"data"_s] != response.body[u"data"_s]);

        // The signature covers the time and not the query, so a wrong or absent app still passes
        // that check and is refused as a parameter, with 40000.
        const auto wrongApp =
            m_sandbox->call("GET", u"mobileapp/init/app_config/get_encrypted_app_config?app=other"_s, {},
                            signedHeaders(m_initialSalt));
        QCOMPARE(wrongApp.body[u"code"_s].toInt(), 40000);
        const auto noApp = m_sandbox->call("GET", u"mobileapp/init/app_config/get_encrypted_app_config"_s, {},
                                           signedHeaders(m_initialSalt));
        QCOMPARE(noApp.body[u"code"_s].toInt(), 40000);
        QVERIFY(noApp.body[u"message"_s].toString().contains(u"app"_s));
    }

    // The requests are written out byte by byte, because an ordinary HTTP client would not send
    // most of them.
    void answersBrokenRequestsCleanly_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray host = "Host: 127.0.0.1\r\n";
        QTest::newRow("unknown path")
            << QByteArray("GET /mobileapp/nothing/here HTTP/1.1\r\n" + host + "\r\n") << 404;
        QTest::newRow("wrong method")
            << QByteArray("DELETE /sandbox/state HTTP/1.1\r\n" + host + "\r\n") << 405;
        QTest::newRow("garbage request line") << QByteArray("HELLO\r\n\r\n") << 400;
        QTest::newRow("absolute target") << QByteArray("GET http://x/ HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("bad header line")
            << QByteArray("GET /sandbox/state HTTP/1.1\r\nno colon\r\n\r\n") << 400;
        // Two different lengths leave open where the body ends, so the request is refused instead
        // of one of them being picked.
        QTest::newRow("two lengths")
            << QByteArray("POST /sandbox/faults HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}")
            << 400;
        QTest::newRow("negative length")
            << QByteArray("POST /sandbox/faults HTTP/1.1\r\nContent-Length: -5\r\n\r\n") << 400;
        QTest::newRow("oversized body, refused before it is sent")
            << QByteArray("POST /sandbox/faults HTTP/1.1\r\nContent-Length: 50000000\r\n\r\n") << 413;
        QTest::newRow("oversized head")
            << QByteArray("GET /sandbox/state HTTP/1.1\r\nX: " + QByteArray(70'000, 'a') + "\r\n\r\n") << 431;
        QTest::newRow("unsupported encoding")
            << QByteArray("POST /sandbox/faults HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n") << 501;
        // The five announced bytes do arrive, so the transfer is complete and the fault lies in
        // the JSON, which stops after the colon.
        QTest::newRow("malformed JSON")
            << QByteArray("POST /sandbox/faults HTTP/1.1\r\nContent-Length: 5\r\n\r\n{\"a\":") << 400;
        QTest::newRow("JSON array body")
            << QByteArray("POST /sandbox/faults HTTP/1.1\r\nContent-Length: 2\r\n\r\n[]") << 400;
        // The object is 27 bytes long, and three spaces fill it up to the announced 30. The JSON
        // is valid, but delayMs is a string where a number is expected.
        QTest::newRow("wrong member type") << QByteArray("POST /sandbox/faults HTTP/1.1\r\nContent-Length: "
                                                         "30\r\n\r\n{\"path\":\"/x\",\"delayMs\":\"5\"}   ")
                                           << 400;
        // Chunk sizes are hexadecimal, so this announces 2097152 bytes. No chunk data follows,
        // which means the size line alone has to trigger the refusal.
        QTest::newRow("chunked body over the limit")
            << QByteArray("POST /sandbox/faults HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n200000\r\n")
            << 413;
        QTest::newRow("bad chunk size")
            << QByteArray("POST /sandbox/faults HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << 400;
    }
    void answersBrokenRequestsCleanly() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        const QByteArray answer = m_sandbox->rawExchange(request);
        QCOMPARE(httpStatusOf(answer), status);
        // Errors at the HTTP level carry a JSON body too, with a non-zero code and a message.
        const QJsonObject body = httpBodyOf(answer);
        QVERIFY2(body[u"code"_s].toInt() != 0, answer.left(300).constData());
        QVERIFY(!body[u"message"_s].toString().isEmpty());
        // …and the sandbox carries on.
        QCOMPARE(m_sandbox->call("GET", u"sandbox/state"_s).status, 200);
    }

    void speaksEnoughHttpForRealClients() {
        // A chunked body, a 100-continue handshake and two requests on one connection.
        const QByteArray chunked = "POST /sandbox/echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                   "4\r\n{\"a\"\r\n3;ext=1\r\n:1}\r\n0\r\n\r\n";
        const QByteArray answer = m_sandbox->rawExchange(chunked, 1000);
        QCOMPARE(httpStatusOf(answer), 200);
        // The chunks of four and three bytes join to the seven bytes of {"a":1}. The extension
        // after the semicolon is ignored, and the chunk of size 0 ends the body.
        QCOMPARE(httpBodyOf(answer)[u"body"_s].toString(), u"{\"a\":1}"_s);

        QByteArray expect =
            "POST /sandbox/echo HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n";
        QSslSocket socket;
        socket.setSslConfiguration(m_sandbox->tlsTrustingSandbox());
        socket.connectToHostEncrypted(u"127.0.0.1"_s, m_sandbox->port());
        QVERIFY(socket.waitForEncrypted(5000));
        // Sends the head alone and holds the body back. The sandbox has to answer 100 Continue
        // first, or both sides would wait for each other.
        socket.write(expect);
        QVERIFY(socket.waitForReadyRead(3000));
        QVERIFY(socket.readAll().startsWith("HTTP/1.1 100 Continue\r\n\r\n"));
        // The two-byte body and the next request go out in one write. The sandbox must end the
        // body at Content-Length and treat the remaining bytes as a new request, not drop them.
        socket.write("{}GET /sandbox/state HTTP/1.1\r\n\r\n");
        QByteArray both;
        // The two answers may arrive in several pieces or together, so reading goes on until both
        // status lines are there or nothing comes for three seconds.
        while (both.count("HTTP/1.1 200") < 2 && socket.waitForReadyRead(3000))
            both += socket.readAll();
        QCOMPARE(both.count("HTTP/1.1 200 OK"), 2);
    }

    void recordsWhatArrived() {
        m_sandbox->clearRequests();
        Headers headers = signedHeaders(m_initialSalt);
        headers.append(std::pair<QByteArray, QByteArray>("referer", "https://cdn.example/"));
        m_sandbox->call("GET",
                        u"mobileapp/init/app_config/get_encrypted_app_config?app=quorv&status=2&status=10"_s,
                        {}, headers);
        const std::optional<QJsonObject> recorded =
            m_sandbox->lastRequest(u"/mobileapp/init/app_config/get_encrypted_app_config"_s);
        QVERIFY(recorded);
        // The query is recorded as it was sent, so a repeated parameter keeps both values and
        // their order.
        QCOMPARE((*recorded)[u"query"_s].toString(), u"app=quorv&status=2&status=10"_s);
        QCOMPARE((*recorded)[u"headers"_s][u"referer"_s].toString(), u"https://cdn.example/"_s);
        QCOMPARE((*recorded)[u"headers"_s][u"verify-time"_s].toString().toLatin1(), headers[0].second);
        // Helper calls are not recorded.
        QVERIFY(m_sandbox->requests(u"/sandbox/state"_s).isEmpty());
    }

    void playsFaultsPerPath() {
        // Nothing answers at this path, so its normal reply is 404, which makes an injected fault
        // easy to tell from ordinary handling.
        const QString path = u"/sandbox-fault-target"_s;
        QVERIFY(m_sandbox->setFault(path, {{u"status"_s, 503}, {u"times"_s, 1}}));
        QCOMPARE(httpStatusOf(m_sandbox->rawExchange("GET /sandbox-fault-target HTTP/1.1\r\n\r\n", 500)),
                 503);
        // Only once.
        QCOMPARE(httpStatusOf(m_sandbox->rawExchange("GET /sandbox-fault-target HTTP/1.1\r\n\r\n", 500)),
                 404);

        // The delay holds back the ordinary answer without replacing it, so the 404 still comes,
        // but at least 1200 ms after the timer started.
        QVERIFY(m_sandbox->setFault(path, {{u"delayMs"_s, 1200}}));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(httpStatusOf(m_sandbox->rawExchange("GET /sandbox-fault-target HTTP/1.1\r\n\r\n", 3000)),
                 404);
        QVERIFY(timer.elapsed() >= 1200);

        QVERIFY(m_sandbox->setFault(path, {{u"truncate"_s, true}}));
        const QByteArray truncated =
            m_sandbox->rawExchange("GET /sandbox-fault-target HTTP/1.1\r\n\r\n", 1000);
        // Skips the 16 characters of "Content-Length: " and reads up to the carriage return.
        const qsizetype length =
            truncated.mid(truncated.indexOf("Content-Length: ") + 16).split('\r').first().toInt();
        // A header that could not be read would come out as 0 here, so this check has to precede
        // the comparison.
        QVERIFY(length > 0);
        // Subtracts the head and the four bytes of the blank line, leaving the body bytes that
        // arrived; they must be fewer than announced.
        QVERIFY(truncated.size() - truncated.indexOf("\r\n\r\n") - 4 < length);

        QVERIFY(m_sandbox->setFault(path, {{u"drop"_s, true}}));
        QCOMPARE(m_sandbox->rawExchange("GET /sandbox-fault-target HTTP/1.1\r\n\r\n", 1000), QByteArray());

        // Two settings are refused: a delay that is not a number, and a fault on one of the
        // sandbox's own helper paths, which the tests themselves depend on.
        QVERIFY(!m_sandbox->setFault(path, {{u"delayMs"_s, u"long"_s}}));
        QVERIFY(!m_sandbox->setFault(u"/sandbox/state"_s, {{u"drop"_s, true}}));
        // The refused settings left no entry, and the repeated ones for the same path share a
        // single one.
        QCOMPARE(m_sandbox->state()[u"faults"_s].toObject().keys(), QStringList{path});
    }
};

TW_TEST_GUILESS_MAIN(SandboxTest)
#include "tst_sandbox.moc"
