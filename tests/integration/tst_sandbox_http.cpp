// The sandbox's HTTP server against clients that misbehave: control bytes in heads, malformed
// chunked bodies, slow senders, too many connections and clients that send but never read.
// Spoken to over raw TLS, with short limits set in sandbox.ini.
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// These four limits go into sandbox.ini and also set the time windows and counts asserted below,
// so changing one moves the server's behaviour and the expectations together.
constexpr int requestTimeoutMs = 2000;
constexpr int idleTimeoutMs = 1500;
constexpr int maxConnections = 3;
// Small next to what the pipelining test asks for: its picture is over 10,000 bytes, so seven
// replies already exceed these 65,536 bytes.
constexpr int maxPendingOutputBytes = 64 * 1024;

// A data folder whose sandbox.ini sets the server's limits before the first start.
QString dataDirWithLimits(const QTemporaryDir &dir, const QVariantMap &limits) {
    const QString data = dir.filePath(u"sandbox"_s);
    QDir().mkpath(data);
    // QSettings writes its pending values when it is destroyed, so the file is complete once this
    // function returns and a process started afterwards reads every limit.
    QSettings ini(data + u"/sandbox.ini"_s, QSettings::IniFormat);
    for (auto it = limits.cbegin(); it != limits.cend(); ++it)
        ini.setValue(u"server/"_s + it.key(), it.value());
    return data;
}

// Returns before the TLS handshake is done. Callers wait for encryption themselves, and the
// connection cap test depends on that because its extra handshake must stay pending.
std::unique_ptr<QSslSocket> openConnection(const SandboxProcess &sandbox) {
    auto socket = std::make_unique<QSslSocket>();
    socket->setSslConfiguration(sandbox.tlsTrustingSandbox());
    socket->connectToHostEncrypted(u"127.0.0.1"_s, sandbox.port());
    return socket;
}

// Everything the server sends until one whole response is there (or it goes quiet).
QByteArray readResponse(QSslSocket &socket) {
    // A timeout or a disconnect also ends the loop, and whatever arrived by then is returned. A
    // truncated answer therefore shows up in the caller's status check and not here.
    QByteArray answer;
    while (!httpResponseComplete(answer) && socket.waitForReadyRead(3000))
        answer += socket.readAll();
    return answer;
}

// Counts the whole responses at the front of `data` and removes them.
int takeResponses(QByteArray &data) {
    // Only whole responses are cut off. A partial one stays in `data`, so the caller can append
    // the next bytes and call again.
    int count = 0;
    while (httpResponseComplete(data)) {
        const qsizetype end = data.indexOf("\r\n\r\n");
        // The first match belongs to the first response, because its head comes before any other
        // bytes in the buffer.
        const qsizetype lengthAt = data.indexOf("Content-Length: ");
        // 16 is the length of "Content-Length: ". For "Content-Length: 12\r\n" the text up to the
        // next CR is "12", giving 12.
        const qsizetype length = data.mid(lengthAt + 16).split('\r').first().toLongLong();
        // Drops the head, its four-byte blank line ending and the body. With the ending at offset
        // 40 and a length of 12, 56 bytes go.
        data.remove(0, end + 4 + length);
        ++count;
    }
    return count;
}

// A head only: each test appends its own chunks, so the bytes after the blank line are exactly
// what the chunk decoder sees.
const QByteArray chunkedEcho = "POST /sandbox/echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";

} // namespace

// One sandbox process serves all tests, while each test opens its own connections as locals. They
// close when the test function returns, which matters because only three may be served at once.
class SandboxHttpTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the process object goes before its data
    // folder is removed.
    std::unique_ptr<SandboxProcess> m_sandbox;

private slots:
    void initTestCase() {
        const QString data = dataDirWithLimits(m_dir, {{u"requestTimeoutMs"_s, requestTimeoutMs},
                                                       {u"idleTimeoutMs"_s, idleTimeoutMs},
                                                       {u"maxConnections"_s, maxConnections},
                                                       {u"maxPendingOutputBytes"_s, maxPendingOutputBytes}});
        m_sandbox = std::make_unique<SandboxProcess>(data);
        // A failure here makes Qt Test skip the remaining test functions, so none of them has to
        // check that the process is up.
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
    }

    void refusesControlBytesInTheHead_data() {
        QTest::addColumn<QByteArray>("head");
        // The NUL is appended as a single char because a QByteArray built from a C string stops at
        // the first NUL.
        QTest::newRow("NUL in a value")
            << (QByteArray("GET /sandbox/state HTTP/1.1\r\nX-A: a") + '\0' + "b\r\n\r\n");
        // This CR has no LF behind it, so it is neither a line end nor an allowed value byte.
        QTest::newRow("CR in a value") << QByteArray("GET /sandbox/state HTTP/1.1\r\nX-A: a\rb\r\n\r\n");
        // A lenient parser would read two fields here, X-A and X-B. The server has to refuse the
        // head instead of splitting it.
        QTest::newRow("bare LF between fields")
            << QByteArray("GET /sandbox/state HTTP/1.1\r\nX-A: a\nX-B: b\r\n\r\n");
        QTest::newRow("bare LF after the request line")
            << QByteArray("GET /sandbox/state HTTP/1.1\nX-A: a\r\n\r\n");
        // The second line starts with a space, the old way to continue a field value. It is
        // refused, not joined to "a".
        QTest::newRow("folded line") << QByteArray("GET /sandbox/state HTTP/1.1\r\nX-A: a\r\n b\r\n\r\n");
    }
    void refusesControlBytesInTheHead() {
        QFETCH(QByteArray, head);
        const QByteArray answer = m_sandbox->rawExchange(head);
        QCOMPARE(httpStatusOf(answer), 400);
        QVERIFY(httpBodyOf(answer)[u"code"_s].toInt() != 0);
        // After a head that could not be parsed there is no agreed place where a next request
        // would begin, so the reply must announce the close.
        QVERIFY(answer.contains("Connection: close"));
    }

    void decodesChunkedBodiesStrictly_data() {
        QTest::addColumn<QByteArray>("body"); // what follows the head
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("echoed"); // the decoded body when accepted
        // The zero-size chunk and an empty trailer section, which together finish a body.
        const QByteArray end = "0\r\n\r\n";
        QTest::newRow("plain") << QByteArray("2\r\n{}\r\n" + end) << 200 << u"{}"_s;
        // Hex A is 10, the exact byte count of {"a":"bc"}. Reading the size as decimal, or taking
        // the leading zeros for the last chunk, would break this row.
        QTest::newRow("upper-case hex and leading zeros")
            << QByteArray("00A\r\n{\"a\":\"bc\"}\r\n" + end) << 200 << u"{\"a\":\"bc\"}"_s;
        // The quoted value holds escaped quotes, so the parser must honour the backslash to find
        // where the string ends. The last chunk carries an extension as well.
        QTest::newRow("extensions, quoted and spaced")
            << QByteArray("2;a=b ; c = \"x \\\"y\\\"\";d\r\n{}\r\n0;z=1\r\n\r\n") << 200 << u"{}"_s;
        // Trailer fields are read and checked but must not show up in the echoed body.
        QTest::newRow("trailer fields")
            << QByteArray("2\r\n{}\r\n0\r\nX-T: 1\r\nX-U: 2\r\n\r\n") << 200 << u"{}"_s;
        // General number parsers such as strtol accept a sign, a 0x prefix and leading blanks in
        // base 16. These rows fail if the size text is handed to one without a check of its
        // digits.
        QTest::newRow("plus sign") << QByteArray("+2\r\n{}\r\n" + end) << 400 << QString();
        QTest::newRow("minus sign") << QByteArray("-2\r\n{}\r\n" + end) << 400 << QString();
        QTest::newRow("0x prefix") << QByteArray("0x2\r\n{}\r\n" + end) << 400 << QString();
        QTest::newRow("leading space") << QByteArray(" 2\r\n{}\r\n" + end) << 400 << QString();
        QTest::newRow("trailing space") << QByteArray("2 \r\n{}\r\n" + end) << 400 << QString();
        // With the blank dropped this would be hex 10, and exactly 16 bytes follow, so a parser
        // that skips blanks would accept the body.
        QTest::newRow("space inside")
            << QByteArray("1 0\r\n" + QByteArray(16, 'a') + "\r\n" + end) << 400 << QString();
        QTest::newRow("empty size") << QByteArray("\r\n{}\r\n" + end) << 400 << QString();
        // No data follows, so the refusal has to come from the size line alone.
        QTest::newRow("not hex") << QByteArray("zz\r\n") << 400 << QString();
        QTest::newRow("extension without a name") << QByteArray("2;\r\n{}\r\n" + end) << 400 << QString();
        QTest::newRow("extension value with a space")
            << QByteArray("2;a=b c\r\n{}\r\n" + end) << 400 << QString();
        QTest::newRow("unterminated quoted value")
            << QByteArray("2;a=\"b\r\n{}\r\n" + end) << 400 << QString();
        QTest::newRow("bare LF after the size") << QByteArray("2\n{}\r\n" + end) << 400 << QString();
        // After the two announced bytes a CRLF must follow. The decoder finds "x" there instead.
        QTest::newRow("data longer than its size") << QByteArray("2\r\n{}x\r\n" + end) << 400 << QString();
        QTest::newRow("size line over its cap")
            << QByteArray("2;a=" + QByteArray(5000, 'b') + "\r\n{}\r\n" + end) << 400 << QString();
        // No line end ever comes, so the cap must apply to the bytes buffered so far and not just
        // to a finished line.
        QTest::newRow("size line over its cap, unterminated")
            << QByteArray("2;a=" + QByteArray(5000, 'b')) << 400 << QString();
        QTest::newRow("trailer without a colon")
            << QByteArray("2\r\n{}\r\n0\r\nno colon\r\n\r\n") << 400 << QString();
        QTest::newRow("trailer with NUL")
            << (QByteArray("2\r\n{}\r\n0\r\nX-T: a") + '\0' + "b\r\n\r\n") << 400 << QString();
        QTest::newRow("trailer over its cap")
            << QByteArray("2\r\n{}\r\n0\r\nX-T: " + QByteArray(5000, 'v') + "\r\n\r\n") << 400 << QString();
        // The digits are valid but the value does not fit 64 bits. It must count as too large,
        // hence 413 and not 400, and must not wrap round to a small size.
        QTest::newRow("size beyond 64 bits") << QByteArray("fffffffffffffffffffff\r\n") << 413 << QString();
        // Hex 100001 is 1,048,577, one byte more than 1 MiB. The refusal comes from the announced
        // size, before any data is sent.
        QTest::newRow("size over the body limit") << QByteArray("100001\r\n") << 413 << QString();
    }
    void decodesChunkedBodiesStrictly() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, echoed);
        const QByteArray answer = m_sandbox->rawExchange(chunkedEcho + body);
        QCOMPARE(httpStatusOf(answer), status);
        // Accepted bodies are compared after decoding, which shows that no framing leaked into
        // them. Refusals must carry a nonzero error code besides the status.
        if (status == 200)
            QCOMPARE(httpBodyOf(answer)[u"body"_s].toString(), echoed);
        else
            QVERIFY(httpBodyOf(answer)[u"code"_s].toInt() != 0);
    }

    // Extension bytes carry no data, yet a client could send megabytes of them: the framing
    // counts toward the body limit like the data does.
    void countsChunkFramingTowardTheBodyLimit() {
        std::unique_ptr<QSslSocket> socket = openConnection(*m_sandbox);
        QVERIFY(socket->waitForEncrypted(5000));
        socket->write(chunkedEcho);
        // Each chunk is 3,009 bytes on the wire for a single byte of data.
        const QByteArray line = "1;x=" + QByteArray(3000, 'a') + "\r\nb\r\n";
        QByteArray answer;
        // At most 697 chunks fit in 2 MiB, which is just 697 bytes of data, so a 413 can only come
        // from counting the framing. The loop stops at the first sign of an answer.
        for (int sent = 0; sent < 2 * 1024 * 1024 && answer.isEmpty(); sent += line.size()) {
            socket->write(line);
            socket->waitForBytesWritten(1000);
            // Bytes may already have been pulled in while waiting for the write, and
            // waitForReadyRead would not report those again. The zero timeout polls without
            // slowing the sender.
            if (socket->bytesAvailable() || socket->waitForReadyRead(0))
                answer += socket->readAll();
        }
        // Collects the rest when the refusal arrived in pieces or only after the last chunk was
        // sent.
        while (!httpResponseComplete(answer) && socket->waitForReadyRead(3000))
            answer += socket->readAll();
        QCOMPARE(httpStatusOf(answer), 413);
    }

    // A head sent a few bytes at a time never finishes before the deadline, which starts at its
    // first byte; trickling must not keep the connection alive.
    void cutsASlowHeadOffAtTheDeadline() {
        std::unique_ptr<QSslSocket> socket = openConnection(*m_sandbox);
        QVERIFY(socket->waitForEncrypted(5000));
        QElapsedTimer clock;
        clock.start();
        // The head never gets its blank line, so nothing but the deadline can end it.
        socket->write("GET /sandbox/state HTTP/1.1\r\nX-Slow: ");
        QByteArray answer;
        // The bound of four deadlines, 8 seconds, ends the test even if the server never cuts the
        // connection.
        while (clock.elapsed() < 4 * requestTimeoutMs && !httpResponseComplete(answer)) {
            socket->write("abc");
            socket->waitForBytesWritten(200);
            if (socket->waitForReadyRead(250))
                answer += socket->readAll();
            if (socket->state() != QAbstractSocket::ConnectedState)
                break;
        }
        // The loop can leave on a disconnect with the last bytes still buffered.
        answer += socket->readAll();
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(httpStatusOf(answer), 408);
        // The lower bound of 1,900 ms lies above the idle limit of 1,500 ms, so the test also
        // fails if the idle timer cuts the head off.
        QVERIFY2(elapsed >= requestTimeoutMs - 100, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < 2 * requestTimeoutMs, qPrintable(QString::number(elapsed)));
        // waitForDisconnected returns false on a socket that is already closed, so that state is
        // tested first.
        QVERIFY(socket->state() == QAbstractSocket::UnconnectedState || socket->waitForDisconnected(2000));
    }

    void closesIdleConnections_data() {
        QTest::addColumn<bool>("afterARequest");
        QTest::newRow("never used") << false;
        QTest::newRow("kept alive after a reply") << true;
    }
    void closesIdleConnections() {
        QFETCH(bool, afterARequest);
        std::unique_ptr<QSslSocket> socket = openConnection(*m_sandbox);
        QVERIFY(socket->waitForEncrypted(5000));
        // The reply is read to its end before the clock starts, so the measured time is idle time
        // after a served request.
        if (afterARequest) {
            socket->write("GET /sandbox/state HTTP/1.1\r\n\r\n");
            const QByteArray answer = readResponse(*socket);
            QCOMPARE(httpStatusOf(answer), 200);
            QVERIFY(answer.contains("Connection: keep-alive"));
        }
        QElapsedTimer clock;
        clock.start();
        QVERIFY(socket->waitForDisconnected(3 * idleTimeoutMs));
        // The server's timer starts slightly before this clock, which waits for the handshake or
        // the reply to reach the client. The 300 ms allow for that.
        QVERIFY2(clock.elapsed() >= idleTimeoutMs - 300, qPrintable(QString::number(clock.elapsed())));
    }

    // Beyond the cap a connection waits (it is neither served nor refused) until one closes.
    void servesAtMostTheConnectionCap() {
        std::vector<std::unique_ptr<QSslSocket>> open;
        for (int i = 0; i < maxConnections; ++i) {
            open.push_back(openConnection(*m_sandbox));
            QVERIFY(open.back()->waitForEncrypted(5000));
        }
        std::unique_ptr<QSslSocket> waiting = openConnection(*m_sandbox);
        // TCP alone may connect through the system's listen queue, so the finished TLS handshake
        // is the sign that the server has taken the connection.
        QSignalSpy encrypted(waiting.get(), &QSslSocket::encrypted);
        QVERIFY(!encrypted.wait(idleTimeoutMs / 3));
        open.front()->disconnectFromHost();
        // Both waits add up to 1,250 ms, under the 1,500 ms idle limit, so the slot comes from the
        // closed connection and not from another one idling out.
        QVERIFY(encrypted.wait(idleTimeoutMs / 2));
        waiting->write("GET /sandbox/state HTTP/1.1\r\n\r\n");
        const QByteArray answer = readResponse(*waiting);
        QCOMPARE(httpStatusOf(answer), 200);
    }

    // A client that pipelines requests but never reads must not make the server answer (and
    // hold) all of them: it stops reading until the client takes its replies.
    void pausesReadingWhileRepliesWait() {
        const QString path = u"/static/orders/pictures/7.jpg"_s;
        QVERIFY(m_sandbox->call("GET", path).raw.size() > 10'000); // generated once, then cached
        // Removes the warm-up call from the log, so that it holds the pipelined requests alone.
        m_sandbox->clearRequests();
        constexpr int requests = 1000;
        QSslSocket socket;
        socket.setSslConfiguration(m_sandbox->tlsTrustingSandbox());
        socket.connectToHostEncrypted(u"127.0.0.1"_s, m_sandbox->port());
        QVERIFY(socket.waitForEncrypted(5000));
        QByteArray pipeline;
        // The number in the query tells later how far the server got through the pipeline.
        for (int i = 0; i < requests; ++i)
            pipeline += "GET " + path.toLatin1() + "?n=" + QByteArray::number(i) + " HTTP/1.1\r\n\r\n";
        socket.write(pipeline);
        socket.waitForBytesWritten(1000);
        // Not reading: no event loop runs for the socket meanwhile.
        QThread::msleep(idleTimeoutMs / 2);
        // The newest request the sandbox has answered; the rest wait unread in the socket.
        const QJsonArray answered = m_sandbox->requests(path);
        QVERIFY(!answered.isEmpty());
        // A query of "n=41" gives 41 once its first two characters are dropped.
        const int newest = answered.first()[u"query"_s].toString().mid(2).toInt();
        // Replies also fit in the system's socket buffers, so the exact stopping point varies.
        // Half the pipeline is a bound that still shows the pause.
        QVERIFY2(newest < requests / 2, qPrintable(QString::number(newest)));

        // Once the client takes its replies, the sandbox reads and answers again.
        QByteArray received;
        int responses = 0;
        QElapsedTimer clock;
        clock.start();
        // Numbers start at 0: if the newest was 41, 42 requests were answered before the client
        // read anything. Only a 43rd reply proves that reading resumed.
        while (responses <= newest + 1 && clock.elapsed() < 10'000 && socket.waitForReadyRead(3000)) {
            received += socket.readAll();
            responses += takeResponses(received);
        }
        QVERIFY2(responses > newest + 1, qPrintable(QString::number(responses)));
    }
};

TW_TEST_GUILESS_MAIN(SandboxHttpTest)
#include "tst_sandbox_http.moc"
