// The backend client over an in-process transport: what each way a call can end comes to, the
// renewal rules (sign-out wins every race), the headers, and what the trace and console lines
// may show. The real transport's redirect rule and failure texts are checked on loopback.
#include "config.h"
#include "services/backend/backendClient.h"
#include "services/backend/networkTransport.h"
#include "services/backend/serviceTrust.h"
#include "services/constantData/tokenService.h"
#include "services/getInfo/getOrderListServe.h"
#include "services/httpsClient.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/storage.h"
#include "utils/console.h"
#include "utils/maskedUrl.h"

#include "fakeBackendTransport.h"
#include "storageTestSupport.h"
#include "testEnvironment.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// QTest keeps table values as meta-types, so the two enums that everyWayACallEnds uses as columns
// are declared to the meta-type system here, before the first addColumn or QFETCH names them.
Q_DECLARE_METATYPE(BackendOutcome::Kind)
Q_DECLARE_METATYPE(TransportFailure)

namespace {

// The fake transport is scripted by path, so the tests use this one constant both for the script
// and for the call.
const QString path = u"/mobileapp/test/call"_s;

// A reply record for the reads: "data" must be a number.
struct CountReply {
    int code = 0;
    int count = 0;
    // Returns nullopt with the reason in error when "data" has the wrong type;
    // readsCountByTheirRule expects that very text back from read.failure(). {"code":5,"data":7}
    // becomes {5, 7}, while data "x" or [] is turned down. A missing "code" reads as 0 and does
    // not fail the decoding.
    static std::optional<CountReply> fromJson(const QJsonObject &json, QString *error) {
        const QJsonValue data = json.value(u"data"_s);
        if (!data.isDouble()) {
            *error = u"data is no number"_s;
            return std::nullopt;
        }
        return CountReply{json.value(u"code"_s).toInt(), data.toInt()};
    }
};

// A Qt message handler is a plain function without captures, so the lines it collects must be
// reachable without the test object.
QStringList &traceLines() {
    static QStringList lines;
    return lines;
}

// While installed, this takes the place of the previous handler: lines of the network category are
// collected, and messages of other categories are not printed.
void captureTrace(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // The category may be a null pointer, so it is tested before it is wrapped for the comparison.
    if (context.category && QByteArrayView(context.category) == "tarnwick.net")
        traceLines() << message;
    if (type == QtFatalMsg)
        abort();
}

// A plain HTTP server on loopback that answers every request with `answer(path)` and remembers
// the raw requests it got.
class TinyHttpServer : public QObject {
public:
    // Must be set before the first request arrives, because calling an empty std::function throws.
    // The path passed in includes the query.
    std::function<QByteArray(const QByteArray &path)> answer;
    QList<QByteArray> received;

    // No port is given, so the system picks a free one and two servers can run side by side.
    // port() and origin() are therefore meaningful only once the constructor has run.
    TinyHttpServer() {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // One request may arrive in several pieces, so each connection gathers its bytes
                // in a buffer of its own. The lambda shares ownership, which keeps the buffer
                // alive between readyRead signals.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    // The blank line ends the request head. A body is not waited for, which is
                    // enough for the GET requests sent here.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    received << *buffer;
                    // The second word of the request line is the target: "GET /start?code=123456
                    // HTTP/1.1" gives "/start?code=123456". A line without a space gives an empty
                    // path.
                    const QByteArray path = buffer->split(' ').value(1);
                    buffer->clear();
                    socket->write(answer(path));
                    // The socket closes after the pending bytes are written. This matches the
                    // "Connection: close" header in the canned answers, so a followed redirect
                    // arrives on a new connection.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString origin() const { return u"http://127.0.0.1:%1"_s.arg(port()); }

private:
    QTcpServer m_server;
};

// The zero Content-Length tells the client that no body follows, so it can act on the Location at
// once.
QByteArray redirectTo(const QString &location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + location.toUtf8() +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// Content-Length is the size of the two-byte body "{}"; the two have to be changed together.
QByteArray okJson() {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: "
           "close\r\n\r\n{}";
}

} // namespace

// Storage, the console sink and the message handler are set up once for the whole run; the fake
// backend, the settings, the token and the collected lines start afresh for each test row. A test
// scripts m_fake, makes its call through m_backend's client, then looks at the outcome, the token
// and the lines.
class BackendClientTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Kept beyond initTestCase because cleanupTestCase needs the same path to find the keyring
    // entry.
    QString m_database;
    QStringList m_console;
    std::unique_ptr<FakeBackend> m_backend;
    // Points into m_backend and owns nothing. It is valid from init() until cleanup() resets the
    // backend, so a test must not keep it longer.
    FakeBackendTransport *m_fake = nullptr;

    // Writes the values to an ini file in the temporary directory and returns its path. A key such
    // as "backend/baseUrl" ends up as baseUrl in the section [backend].
    QString settingsFile(const QVariantMap &values) {
        const QString file = m_dir.filePath(u"settings-%1.ini"_s.arg(QDateTime::currentMSecsSinceEpoch()));
        QSettings ini(file, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ini.setValue(it.key(), it.value());
        // The values are written to disk before the path is handed to a reader that opens the file
        // by itself.
        ini.sync();
        return file;
    }

    // Blocks in an event loop until the call has ended. Unsuitable for a path scripted with
    // hang(): the release would have to come after this line, which is not reached. Such tests
    // hold the task themselves.
    BackendOutcome getNow(const QString &where, const QVariantMap &query = {}) {
        return QCoro::waitFor(m_backend->client().get(where, query));
    }

private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName(u"Tarnwick"_s);
        QCoreApplication::setApplicationName(u"quorvane"_s);
        m_database = m_dir.filePath(u"prefs.sqlite"_s);
        // A real database in the temporary directory, so that tests can compare the stored
        // "MyToken" with the token held in memory.
        QVERIFY2(QCoro::waitFor(Storage::instance().init(m_database)),
                 qPrintable(Storage::instance().errorString()));
        // The sink captures this object, so cleanupTestCase has to take it out again before the
        // object goes.
        Console::setSink([this](const QString &line) { m_console << line; });
        qInstallMessageHandler(captureTrace);
        // The category name must match the one captureTrace filters on. theTraceShowsNoSecrets
        // counts the debug lines, so they have to be switched on.
        QLoggingCategory::setFilterRules(u"tarnwick.net.debug=true"_s);
    }

    void init() {
        DeploymentSettings::reset();
        ConstConfig::reset();
        m_backend = std::make_unique<FakeBackend>();
        m_fake = &m_backend->transport();
        // The token is cleared after the new backend is in place and before the line lists are
        // emptied. Whatever this set-up logs is thus not counted by tests that compare exact
        // numbers of lines.
        QCoro::waitFor(TokenService::clearData());
        m_console.clear();
        traceLines().clear();
    }

    void cleanup() {
        m_backend.reset();
        QCOMPARE(&BackendClient::shared() == nullptr, false); // a default client takes over again
    }

    // The handler and the sink go first, so that nothing is collected into this object while
    // storage closes. The keyring entry is not part of the temporary directory and has to be
    // removed separately.
    void cleanupTestCase() {
        qInstallMessageHandler(nullptr);
        Console::setSink(nullptr);
        Storage::instance().close();
        StorageTestSupport::forgetKeyringEntry(m_database);
    }

    // One row per ending. "toast" is the text expected from outcome.message(), empty on success.
    // An empty "storedToken" means that the token held before the call has to be still there.
    void everyWayACallEnds_data() {
        QTest::addColumn<FakeBackendTransport::Script>("script");
        QTest::addColumn<BackendOutcome::Kind>("kind");
        QTest::addColumn<TransportFailure>("failure");
        QTest::addColumn<bool>("consoleLine");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("storedToken");

        using K = BackendOutcome::Kind;
        using F = TransportFailure;
        const QString network = BackendOutcome::networkFailureMessage();
        const QString malformed = BackendOutcome::malformedReplyMessage();
        // A call that fails in transport has neither status nor body, hence 0 and an empty array.
        const auto failing = [](F failure) { return FakeBackendTransport::Script{failure, 0, {}}; };
        const auto answering = [](int status, QByteArray body) {
            return FakeBackendTransport::Script{F::None, status, std::move(body)};
        };
        QTest::newRow("connect time-out") << failing(F::ConnectTimeout) << K::TransportFailed
                                          << F::ConnectTimeout << true << network << QString();
        QTest::newRow("receive time-out") << failing(F::ReceiveTimeout) << K::TransportFailed
                                          << F::ReceiveTimeout << true << network << QString();
        QTest::newRow("TLS failure") << failing(F::Tls) << K::TransportFailed << F::Tls << true << network
                                     << QString();
        QTest::newRow("refused") << failing(F::Refused) << K::TransportFailed << F::Refused << true << network
                                 << QString();
        QTest::newRow("host not found") << failing(F::HostNotFound) << K::TransportFailed << F::HostNotFound
                                        << true << network << QString();
        // The status outranks the body: the envelope has code 0 and a new token, yet the call
        // counts as failed and "renewed" must not be stored.
        QTest::newRow("500 with a good envelope")
            << answering(500, FakeBackendTransport::envelope(0, 1, {}, u"renewed"_s)) << K::HttpStatus
            << F::None << true << network << QString();
        QTest::newRow("bad JSON") << answering(200, "{\"code\": 0,") << K::Undecodable << F::None << true
                                  << malformed << QString();
        QTest::newRow("JSON but no object")
            << answering(200, "[1,2]") << K::Undecodable << F::None << true << malformed << QString();
        // This body parses as an object, but "code" is the string "0" and not a number. It is
        // undecodable like the two rows above, though without a console line, and its token is
        // ignored.
        QTest::newRow("object but no envelope")
            << answering(200, R"({"code":"0","data":1,"message":"","time":1,"token":"renewed"})")
            << K::Undecodable << F::None << false << malformed << QString();
        // The server's own message becomes the text shown to the user, and the token that came
        // with the refusal is dropped.
        QTest::newRow("code not 0") << answering(200, FakeBackendTransport::envelope(
                                                          40300, {}, u"无权访问该订单"_s, u"renewed"_s))
                                    << K::Refused << F::None << false << u"无权访问该订单"_s << QString();
        // With no message from the server, a refusal falls back to a fixed text, so the user does
        // not see an empty one.
        QTest::newRow("code not 0 without message")
            << answering(200, FakeBackendTransport::envelope(1)) << K::Refused << F::None << false
            << u"操作失败"_s << QString();
        QTest::newRow("success with renewal")
            << answering(200, FakeBackendTransport::envelope(0, QJsonArray{1}, {}, u"renewed"_s))
            << K::Succeeded << F::None << false << QString() << u"renewed"_s;
        // An empty token in a successful reply means no renewal; storing it would sign the user
        // out.
        QTest::newRow("success with an empty token")
            << answering(200, FakeBackendTransport::envelope(0, 1)) << K::Succeeded << F::None << false
            << QString() << u"held"_s;
    }
    // Starts from the known token "held", so that both a wrong renewal and a lost token show up in
    // the comparison near the end.
    void everyWayACallEnds() {
        QFETCH(FakeBackendTransport::Script, script);
        QFETCH(BackendOutcome::Kind, kind);
        QFETCH(TransportFailure, failure);
        QFETCH(bool, consoleLine);
        QFETCH(QString, toast);
        QFETCH(QString, storedToken);
        QCoro::waitFor(TokenService::setData(u"held"_s));
        m_fake->script(path, script);

        const BackendOutcome outcome = getNow(path, {{u"order_id"_s, 7}});
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.failure, failure);
        // succeeded() has to agree with the kind in every row, so callers may test either.
        QCOMPARE(outcome.succeeded(), kind == BackendOutcome::Kind::Succeeded);
        QCOMPARE(outcome.message(), toast);
        if (kind == BackendOutcome::Kind::HttpStatus)
            QCOMPARE(outcome.status, 500);
        // The envelope is optional and is read only for kinds that come from a decoded reply;
        // after a transport failure there is nothing to dereference.
        if (kind == BackendOutcome::Kind::Refused)
            QVERIFY(outcome.envelope->code != 0);
        if (kind == BackendOutcome::Kind::Succeeded)
            QCOMPARE(outcome.data(), QJsonValue(outcome.envelope->data));
        // Only a successful call renews; a refusal's or a failed status's token is not stored.
        QCOMPARE(TokenService::currentToken().value_or(QString()),
                 storedToken.isEmpty() ? u"held"_s : storedToken);
        // The exact count also catches a failure that is logged twice.
        QCOMPARE(m_console.size(), consoleLine ? 1 : 0);
        if (consoleLine)
            QVERIFY2(m_console.first().startsWith(u"请求错误: "_s), qPrintable(m_console.first()));
    }

    // Code 0 is a success and 5 a refusal. The reply offers "renewed" in all four rows, so the
    // renewal choice and the code alone decide whether it is stored.
    void renewalChoices_data() {
        QTest::addColumn<BackendClient::Renewal>("renewal");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("stored");
        QTest::newRow("on success, success") << BackendClient::Renewal::OnSuccess << 0 << true;
        QTest::newRow("on success, refused") << BackendClient::Renewal::OnSuccess << 5 << false;
        QTest::newRow("on any reply, refused") << BackendClient::Renewal::OnAnyReply << 5 << true;
        QTest::newRow("never, success") << BackendClient::Renewal::Never << 0 << false;
    }
    void renewalChoices() {
        QFETCH(BackendClient::Renewal, renewal);
        QFETCH(int, code);
        QFETCH(bool, stored);
        QCoro::waitFor(TokenService::setData(u"held"_s));
        m_fake->replyEnvelope(path, code, {}, {}, u"renewed"_s);
        QCoro::waitFor(m_backend->client().get(path, {}, renewal));
        // Dereferencing is fine because "held" was stored first: either that token or its
        // replacement is present.
        QCOMPARE(*TokenService::currentToken(), stored ? u"renewed"_s : u"held"_s);
    }

    void aReplyAfterSignOutRenewsNothing_data() {
        QTest::addColumn<bool>("signInAgain");
        QTest::newRow("signed out") << false;
        QTest::newRow("another user signed in meanwhile") << true;
    }
    // Sends a request in the first session, ends that session while the reply is held back, then
    // lets the reply through. Its token belongs to a session that is over, so it must neither sign
    // the user back in nor overwrite the token of whoever signed in meanwhile.
    void aReplyAfterSignOutRenewsNothing() {
        QFETCH(bool, signInAgain);
        QCoro::waitFor(TokenService::setData(u"first-session"_s));
        m_fake->hang(path, FakeBackendTransport::envelope(0, 1, {}, u"first-session-renewed"_s));
        // A QCoro task starts running when it is created, so the request goes out here while the
        // test carries on. The task is kept to be awaited after the release.
        QCoro::Task<BackendOutcome> pending = m_backend->client().get(path);
        // Runs the event loop until the fake holds the request. Without this the sign-out could
        // come before the send, and the race would not be tested.
        QTRY_COMPARE(m_fake->waiting(), 1);
        QCOMPARE(m_fake->requests().last().header("Authorization"), QByteArray("first-session"));

        QCoro::waitFor(TokenService::clearData());
        if (signInAgain)
            QCoro::waitFor(TokenService::setData(u"second-session"_s));
        m_fake->release();
        const BackendOutcome outcome = QCoro::waitFor(std::move(pending));
        // The sign-out affects the renewal alone; the caller still gets its successful answer.
        QVERIFY(outcome.succeeded());

        const QString expected = signInAgain ? u"second-session"_s : QString();
        QCOMPARE(TokenService::currentToken().value_or(QString()), expected);
        // The stored copy is checked beside the one in memory, since a token left in storage would
        // come back at the next start. A missing entry reads as an empty string, which is what the
        // signed-out row expects.
        const std::optional<QJsonValue> stored = Storage::instance().getData(u"MyToken"_s);
        QCOMPARE(stored.value_or(QJsonValue()).toString(), expected);
    }

    // The counterpart of the sign-out test: the same delayed reply with no sign-out in between
    // does renew. This shows that the delay by itself is not what discards a token.
    void aReplyWithinTheSessionRenewsIt() {
        QCoro::waitFor(TokenService::setData(u"first-session"_s));
        m_fake->hang(path, FakeBackendTransport::envelope(0, 1, {}, u"first-session-renewed"_s));
        QCoro::Task<BackendOutcome> pending = m_backend->client().get(path);
        QTRY_COMPARE(m_fake->waiting(), 1);
        m_fake->release();
        QVERIFY(QCoro::waitFor(std::move(pending)).succeeded());
        QCOMPARE(*TokenService::currentToken(), u"first-session-renewed"_s);
        QCOMPARE(Storage::instance().getData(u"MyToken"_s)->toString(), u"first-session-renewed"_s);
    }

    void everyRequestIsSignedAndCarriesTheSession() {
        ConstConfig::reset();
        m_fake->replyEnvelope(path, 0);
        getNow(path);
        // Signed out, the header is absent altogether, not present with an empty value.
        QVERIFY(!m_fake->requests().last().hasHeader("Authorization"));
        QVERIFY(!m_fake->requests().last().hasHeader("referer"));

        QCoro::waitFor(TokenService::setData(u"bare-token"_s));
        QTest::qWait(2);
        getNow(path);
        const FakeBackendTransport::Captured first = m_fake->requests().last();
        // The token is sent as it is, with no scheme word such as "Bearer" in front.
        QCOMPARE(first.header("Authorization"), QByteArray("bare-token"));
        const QByteArray time = first.header("verify-time");
        // Thirteen digits are a time in milliseconds since the epoch; seconds would have ten.
        QVERIFY(QRegularExpression(u"^[0-9]{13}$"_s).match(QString::fromLatin1(time)).hasMatch());
        // The signature is the hex MD5 of the configured text followed by the time sent in the
        // same request. The two headers belong together: a new time with an old hash would not
        // match.
        QCOMPARE(first.header("verify-encrypt"),
                 QCryptographicHash::hash(QByteArray(ConstConfig::encrypt().toUtf8() + time),
                                          QCryptographicHash::Md5)
                     .toHex());

        // Each call renews the pair, and so does every HttpsClient construction.
        QTest::qWait(2);
        getNow(path);
        QVERIFY(m_fake->requests().last().header("verify-time") != time);
        HttpsClient older;
        // The clock counts milliseconds, so the pause makes sure that the second construction gets
        // a time of its own.
        QTest::qWait(2);
        HttpsClient newer;
        QCoro::waitFor(older.get(path));
        // The object built first makes the call, yet its request carries the time the client under
        // test currently holds. Both objects therefore share that client's pair and keep none of
        // their own.
        QCOMPARE(m_fake->requests().last().header("verify-time"),
                 m_backend->client().defaultHeaders().value("verify-time"));
    }

    // Runs one successful GET and one failing POST with secrets in the token, the renewal, the
    // query and the body, then searches everything that was logged for them.
    void theTraceShowsNoSecrets() {
        QCoro::waitFor(TokenService::setData(u"SECRET-TOKEN"_s));
        m_fake->replyEnvelope(path, 0, {}, {}, u"RENEWED-SECRET"_s);
        m_fake->fail(u"/mobileapp/test/failing"_s, TransportFailure::Tls);
        getNow(path, {{u"code"_s, u"SMS-CODE-123456"_s}, {u"password"_s, u"hunter2"_s}});
        QCoro::waitFor(
            m_backend->client().post(u"/mobileapp/test/failing"_s, {{u"password"_s, u"hunter2"_s}}));
        // One line per call, so first() is the GET and last() the failed POST in the checks below.
        QCOMPARE(traceLines().size(), 2);
        QVERIFY2(traceLines().first().contains(path), qPrintable(traceLines().first()));
        QVERIFY(traceLines().first().contains(u"GET"_s));
        QVERIFY(traceLines().first().contains(u"ms"_s));
        QVERIFY2(traceLines().last().contains(u"TLS"_s), qPrintable(traceLines().last()));
        const QString all = traceLines().join(u'\n') + m_console.join(u'\n');
        // "SMS-CODE" is the start of the value sent, so a shortened code is caught as well.
        // "verify" stands for the names of the signing headers, which must not appear either.
        for (const QString &secret :
             {u"SECRET-TOKEN"_s, u"RENEWED-SECRET"_s, u"SMS-CODE"_s, u"hunter2"_s, u"verify"_s})
            QVERIFY2(!all.contains(secret), qPrintable(all));
    }

    // "accepted" says whether the rule counts the reply, "decoded" whether CountReply could read
    // it; the two vary independently. "failure" is the text expected from read.failure(), where
    // empty means the outcome's own detail.
    void readsCountByTheirRule_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("code");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<QString>("failure");
        const QString undecoded = u"data is no number"_s;
        QTest::newRow("success counts") << u"succeeded"_s << 0 << QJsonValue(7) << true << true << QString();
        QTest::newRow("refusal decoded, not counted")
            << u"succeeded"_s << 5 << QJsonValue(7) << false << true << u"refused"_s;
        // Counting a refusal does not turn it into a success: the reply is accepted and renews the
        // token, while failure() still gives the server's message.
        QTest::newRow("refusal counted by any reply")
            << u"anyReply"_s << 5 << QJsonValue(7) << true << true << u"refused"_s;
        QTest::newRow("counted, undecodable")
            << u"succeeded"_s << 0 << QJsonValue(u"x"_s) << true << false << undecoded;
        QTest::newRow("rule on the model: undecodable not counted")
            << u"decoded"_s << 0 << QJsonValue(u"x"_s) << false << false << undecoded;
        // An empty array is a successful reply without rows, so it does not count. It is no number
        // either, hence the decoding error.
        QTest::newRow("no more rows")
            << u"rows"_s << 0 << QJsonValue(QJsonArray{}) << false << false << undecoded;
        QTest::newRow("rows") << u"rows"_s << 0 << QJsonValue(3) << true << true << QString();
        QTest::newRow("empty data") << u"data"_s << 0 << QJsonValue(u""_s) << false << false << undecoded;
    }
    // Picks the accept rule by name, because a table column cannot easily carry the differently
    // typed callables. Each reply offers a new token, so the last comparison shows what the rule
    // decided.
    void readsCountByTheirRule() {
        QFETCH(QString, rule);
        QFETCH(int, code);
        QFETCH(QJsonValue, data);
        QFETCH(bool, accepted);
        QFETCH(bool, decoded);
        QFETCH(QString, failure);
        QCoro::waitFor(TokenService::setData(u"held"_s));
        m_fake->replyEnvelope(path, code, data, code ? u"refused"_s : QString(), u"renewed"_s);
        BackendClient &client = m_backend->client();
        BackendRead<CountReply> read;
        if (rule == u"succeeded"_s)
            read = QCoro::waitFor(client.read<CountReply>(path, {}, BackendAccept::succeeded));
        else if (rule == u"anyReply"_s)
            read = QCoro::waitFor(client.read<CountReply>(path, {}, BackendAccept::anyReply));
        else if (rule == u"rows"_s)
            read = QCoro::waitFor(client.read<CountReply>(path, {}, BackendAccept::succeededWithRows));
        else if (rule == u"data"_s)
            read = QCoro::waitFor(client.read<CountReply>(path, {}, BackendAccept::succeededWithData));
        else
            read = QCoro::waitFor(client.read<CountReply>(
                path, {}, [](const BackendOutcome &, const std::optional<CountReply> &model) {
                    // A rule receives the decoded model next to the outcome and can depend on it.
                    // Here data "x" leaves the model empty, so the reply does not count.
                    return model.has_value();
                }));
        QCOMPARE(read.accepted, accepted);
        QCOMPARE(read.model.has_value(), decoded);
        if (decoded)
            QCOMPARE(read.model->code, code);
        // value() needs both conditions. The row "counted, undecodable" is accepted without a
        // model: value() is null although the session was renewed.
        QCOMPARE(read.value() != nullptr, accepted && decoded);
        QCOMPARE(read.failure(), failure.isEmpty() ? read.outcome.detail : failure);
        // Only a reply that counts renews the session.
        QCOMPARE(*TokenService::currentToken(), accepted ? u"renewed"_s : u"held"_s);
    }

    // Status 0 is not sent as a reply; the test takes it as the sign to script a transport failure
    // instead.
    void readsOfUnansweredCallsDecodeNothing_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("http 500") << 500;
        QTest::newRow("transport failure") << 0;
    }
    void readsOfUnansweredCallsDecodeNothing() {
        QFETCH(int, status);
        if (status)
            m_fake->reply(path, status, FakeBackendTransport::envelope(0, 7));
        else
            m_fake->fail(path, TransportFailure::Refused);
        // anyReply is the most lenient of the named rules, and even so neither row may count. The
        // 500 carries an envelope that CountReply could decode, which shows that the body of a
        // failed status is left alone.
        const BackendRead<CountReply> read =
            QCoro::waitFor(m_backend->client().read<CountReply>(path, {}, BackendAccept::anyReply));
        QVERIFY(!read.accepted);
        QVERIFY(!read.model);
        QCOMPARE(read.failure(), read.outcome.detail);
        QVERIFY(!read.outcome.detail.isEmpty());
    }

    void theOrderListRenewsOnlyWithRows() {
        GetOrderListServe source(m_backend->client());
        QCoro::waitFor(TokenService::setData(u"held"_s));
        // The path is taken from the class under test and converted from UTF-16, so script and
        // request count follow if it changes.
        const QString listPath = QString::fromUtf16(GetOrderListServe::path);
        m_fake->replyEnvelope(listPath, 0, QJsonArray{}, {}, u"renewed"_s);
        const auto rows = QCoro::waitFor(source.fetchOrderPage({}));
        // An empty page is an answer and not a failure: the optional holds a list, and that list
        // is empty.
        QVERIFY(rows && rows->isEmpty());
        QCOMPARE(*TokenService::currentToken(), u"held"_s);
        // A single request shows that an empty page is not asked for again.
        QCOMPARE(m_fake->requestCount(listPath), 1);
    }

    // Scheme, host, port, path and query keys stay readable, and each query value becomes ***.
    // User, password and fragment are dropped, as they have no key that would be worth keeping.
    void masksUrls_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("masked");
        QTest::newRow("no query") << QUrl(u"https://h.example/a/b"_s) << u"https://h.example/a/b"_s;
        QTest::newRow("query values") << QUrl(u"https://h.example:8443/x?access_token=abc&n=1"_s)
                                      << u"https://h.example:8443/x?access_token=***&n=***"_s;
        QTest::newRow("user and fragment")
            << QUrl(u"https://me:pw@h.example/x?k=v#frag"_s) << u"https://h.example/x?k=***"_s;
        // Repeated keys stay separate and in order; going through a map would merge them into one.
        QTest::newRow("repeated keys")
            << QUrl(u"https://h.example/x?s=2&s=10"_s) << u"https://h.example/x?s=***&s=***"_s;
    }
    void masksUrls() {
        QFETCH(QUrl, url);
        QFETCH(QString, masked);
        QCOMPARE(maskedUrl(url), masked);
    }

    void theExtraCaIsForTheConfiguredHostsOnly() {
        // The eight settings give eight hosts. The bucket adds one that no setting spells out:
        // "pictures" in front of the endpoint's host makes pictures.oss.tarnwick.test.
        QVERIFY(DeploymentSettings::loadFromFile(settingsFile({
            {u"backend/baseUrl"_s, u"https://api.tarnwick.test/"_s},
            {u"cloudDisk/apiBaseUrl"_s, u"https://pan.tarnwick.test/"_s},
            {u"cloudDisk/uploadBaseUrl"_s, u"https://upload.tarnwick.test/"_s},
            {u"cloudDisk/oauthBaseUrl"_s, u"https://oauth.tarnwick.test/"_s},
            {u"oss/endpoint"_s, u"https://oss.tarnwick.test/"_s},
            {u"oss/bucket"_s, u"pictures"_s},
            {u"oss/publicBaseUrl"_s, u"https://cdn.tarnwick.test/"_s},
            {u"chat/serviceUrl"_s, u"wss://chat.tarnwick.test/"_s},
        })));
        for (const QString &host :
             {u"api"_s, u"pan"_s, u"upload"_s, u"oauth"_s, u"oss"_s, u"pictures.oss"_s, u"cdn"_s, u"chat"_s})
            QVERIFY2(ServiceTrust::extraCaAppliesTo(QUrl(u"https://%1.tarnwick.test/x"_s.arg(host))),
                     qPrintable(host));
        // Host names do not depend on case, so the capital letters must still match the configured
        // host.
        QVERIFY(ServiceTrust::extraCaAppliesTo(QUrl(u"https://API.tarnwick.test/x"_s)));
        // The second address begins with a configured host name but belongs to another domain, so
        // a mere prefix comparison would wrongly accept it.
        for (const QString &other :
             {u"https://evil.test/"_s, u"https://api.tarnwick.test.evil.test/"_s, u"https://127.0.0.1/"_s})
            QVERIFY2(!ServiceTrust::extraCaAppliesTo(QUrl(other)), qPrintable(other));
    }

    void redirectsStayWithinTheOrigin_data() {
        QTest::addColumn<bool>("crossOrigin");
        QTest::newRow("same origin") << false;
        QTest::newRow("another origin") << true;
    }
    // Runs the real transport against two loopback servers. They differ in their port alone, which
    // is enough to make them different origins.
    void redirectsStayWithinTheOrigin() {
        QFETCH(bool, crossOrigin);
        TinyHttpServer target;
        target.answer = [](const QByteArray &) { return okJson(); };
        TinyHttpServer start;
        start.answer = [&](const QByteArray &at) {
            // Without a plain answer for the landing page, the same-origin case would be
            // redirected to it again and again.
            if (at == "/landing")
                return okJson();
            return redirectTo((crossOrigin ? target.origin() : start.origin()) + u"/landing"_s);
        };
        NetworkTransport transport;
        const QUrl url(start.origin() + u"/start?code=123456"_s);
        const TransportReply reply =
            QCoro::waitFor(transport.send({"GET", url, {{"Authorization", "SECRET-TOKEN"}}, {}}));
        if (crossOrigin) {
            QCOMPARE(reply.failure, TransportFailure::Redirect);
            QCOMPARE(target.received.size(), 0); // nothing, let alone the token, reached the other host
            // The address asked for contains a code in its query, and the failure text may be
            // logged, so the code must not turn up in it.
            QVERIFY2(!reply.detail.contains(u"123456"_s), qPrintable(reply.detail));
        } else {
            QCOMPARE(reply.failure, TransportFailure::None);
            QCOMPARE(reply.status, 200);
            // The first request is /start and the second /landing, on the same server. Within the
            // origin the token is sent along again.
            QCOMPARE(start.received.size(), 2);
            QVERIFY(start.received.last().startsWith("GET /landing"));
            QVERIFY(start.received.last().contains("Authorization: SECRET-TOKEN"));
        }
    }

    void realFailuresAreLoggedWithMaskedAddresses() {
        // Listening and closing again yields a port that was free a moment ago, so a connection to
        // it is refused at once instead of running into a time-out.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        // The address is https, but a refused connection ends before any TLS handshake, so the
        // failure is Refused and not Tls.
        QVERIFY(DeploymentSettings::loadFromFile(
            settingsFile({{u"backend/baseUrl"_s, u"https://127.0.0.1:%1/"_s.arg(port)}})));
        // The shared fixture answers from a script, so this test builds its own client on the real
        // transport to get a genuine network error.
        BackendClient client(std::make_unique<NetworkTransport>());
        const BackendOutcome outcome =
            QCoro::waitFor(client.get(u"mobileapp/x"_s, {{u"access_token"_s, u"TOP-SECRET"_s}}));
        QCOMPARE(outcome.kind, BackendOutcome::Kind::TransportFailed);
        QCOMPARE(outcome.failure, TransportFailure::Refused);
        QCOMPARE(m_console.size(), 1);
        QVERIFY2(m_console.first().startsWith(u"请求错误: 连接被拒绝"_s), qPrintable(m_console.first()));
        // The key stays visible for diagnosis while its value is masked; the two checks below make
        // sure that the value is in neither log.
        QVERIFY2(m_console.first().contains(u"access_token=***"_s), qPrintable(m_console.first()));
        QVERIFY(!m_console.first().contains(u"TOP-SECRET"_s));
        QVERIFY(!traceLines().join(u'\n').contains(u"TOP-SECRET"_s));
    }
};

TW_TEST_GUILESS_MAIN(BackendClientTest)
#include "tst_backendClient.moc"
