// The chat service against a client that sends requests and never reads the replies: the service's
// memory stays flat, other users are still served, and the stuck connection is closed.
#include "imTestClient.h"
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 mib = 1024 * 1024;
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's quarantine keeps freed blocks resident (up to 256 MiB): only a growth
// past it says anything there. Unbounded, the attack grows the service by 600 MiB and more.
constexpr qint64 allowedGrowth = 384 * mib;
#else
constexpr qint64 allowedGrowth = 48 * mib;
#endif
const QString orderGroup = u"@MLRD#1001"_s; // demo order 1001: seller 10001, buyer 20001

// One masked WebSocket text frame, as a client sends it.
QByteArray clientTextFrame(const QByteArray &payload) {
    QByteArray frame;
    frame.append(char(0x81));
    if (payload.size() < 126) {
        frame.append(char(0x80 | payload.size()));
    } else {
        frame.append(char(0x80 | 126));
        frame.append(char(payload.size() >> 8));
        frame.append(char(payload.size() & 0xff));
    }
    const quint32 mask = QRandomGenerator::global()->generate();
    const char maskBytes[4] = {char(mask >> 24), char(mask >> 16), char(mask >> 8), char(mask)};
    frame.append(maskBytes, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload[i] ^ maskBytes[i % 4]));
    return frame;
}

QByteArray request(const QJsonObject &object) {
    return clientTextFrame(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

class TestChatBackpressure : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;

private slots:
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
        // A history worth reading: 100 messages of about 11 KB.
        const QString text(3800, u'影'); // under the 12 KB a message may hold
        for (int i = 0; i < 100; ++i) {
            const auto sent = m_sandbox->call(
                "POST", u"/sandbox/chat/send"_s,
                QJsonDocument(
                    QJsonObject{{u"from"_s, u"txim10001"_s}, {u"groupID"_s, orderGroup}, {u"text"_s, text}})
                    .toJson());
            QCOMPARE(sent.status, 200);
        }
    }

    void unreadRepliesDoNotGrowTheService() {
        const QUrl service(m_sandbox->clientSetting(u"chat/serviceUrl"_s));
        const auto signature =
            m_sandbox->call("POST", u"/sandbox/chat/usersig"_s, R"({"userID":"txim20001"})");
        QCOMPARE(signature.status, 200);

        QSslSocket socket;
        socket.setSslConfiguration(m_sandbox->tlsTrustingSandbox());
        socket.connectToHostEncrypted(u"127.0.0.1"_s, quint16(service.port()));
        QVERIFY(socket.waitForEncrypted(5000));
        socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QByteArray answer;
        while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 101"), answer.constData());
        socket.write(request({{u"id"_s, 1},
                              {u"op"_s, u"login"_s},
                              {u"userID"_s, u"txim20001"_s},
                              {u"userSig"_s, signature.body.value(u"sig"_s).toString()},
                              {u"sdkAppID"_s, signature.body.value(u"sdkAppID"_s)}}));
        while (!answer.contains("\"id\":1") && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        QVERIFY2(answer.contains("\"code\":0"), answer.right(300).constData());

        // From here on nothing is read.
        socket.setReadBufferSize(16 * 1024);
        QTest::qWait(300);
        const qint64 before = m_sandbox->residentBytes();
        QByteArray attack;
        for (int i = 0; i < 200; ++i)
            attack += request(QJsonObject{{u"id"_s, 100 + i},
                                          {u"op"_s, u"getHistoryMessageList"_s},
                                          {u"conversationID"_s, QString(u"group_"_s + orderGroup)},
                                          {u"count"_s, 100}});
        socket.write(attack);
        QTest::qWait(3000);
        const qint64 grown = m_sandbox->residentBytes() - before;
        QVERIFY2(grown < allowedGrowth, qPrintable(u"the service grew by %1 MiB"_s.arg(grown / mib)));

        // Everyone else is still served.
        ImTest::Client other(*m_sandbox, u"txim10001"_s);
        QVERIFY(other.ok());

        // The stuck connection does not stay (seen from the service: this side reads nothing, so it
        // would not notice).
        const auto online = [this] {
            return m_sandbox->call("GET", u"/sandbox/chat/state"_s).body.value(u"online"_s).toArray();
        };
        QVERIFY(online().contains(u"txim20001"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!online().contains(u"txim20001"_s), 20000);
    }
};

TW_TEST_GUILESS_MAIN(TestChatBackpressure)
#include "tst_chat_backpressure.moc"
