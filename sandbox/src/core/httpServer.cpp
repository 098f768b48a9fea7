/*
 * Accepts TLS connections, cuts the bytes of each into HTTP requests and writes back what the
 * handler returns. The listener passes raw descriptors to HttpServer, which serves them up to the
 * connection cap and queues the rest. An HttpConnection then runs a state machine: a head, a body
 * or its chunks, a reply, and back to the next head or on to closing. Socket signals and two
 * timers drive it, and unsent output holds back further reading. When a connection object is
 * destroyed, the server takes the next waiting descriptor.
 */
#include "httpServer.h"

#include "httpSyntax.h"

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QSslSocket>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// A protocol-level error reply; the body has the same shape as every other sandbox reply.
HttpResponse protocolError(int status, const QString &message) {
    // The message is placed into the JSON unescaped, so it must hold no quotes, backslashes or
    // control characters. Status 413 gives code 41300.
    HttpResponse response;
    response.status = status;
    // Codes follow the sandbox's scheme: HTTP status × 100.
    response.body = QByteArray(R"({"code":)") + QByteArray::number(status * 100) +
                    R"(,"data":null,"exdata":null,"message":")" + message.toUtf8() + R"(","time":)" +
                    QByteArray::number(QDateTime::currentSecsSinceEpoch()) + R"(,"token":""})";
    return response;
}

} // namespace

class HttpServer::Listener : public QTcpServer {
public:
    explicit Listener(HttpServer *owner)
        : QTcpServer(owner)
        , m_owner(owner) {}

protected:
    // Overriding this keeps QTcpServer from wrapping the descriptor in a plain socket of its own;
    // from here on the owner must serve or close it.
    void incomingConnection(qintptr descriptor) override { m_owner->accept(descriptor); }

private:
    HttpServer *m_owner;
};

// One client connection: reads requests one at a time, answers them in order.
class HttpConnection : public QObject {
public:
    HttpConnection(HttpServer *server, QSslSocket *socket)
        : QObject(server)
        , m_server(server)
        , m_socket(socket) {
        // The connection owns the socket and the server owns the connection, so deleting the
        // connection also frees the socket and tells the server through destroyed().
        socket->setParent(this);
        // What a client sends while its request waits stays in the kernel, not in our memory.
        socket->setReadBufferSize(readBufferBytes);
        m_idle.setSingleShot(true);
        // Both intervals are read once here, so a later change of the limits does not reach this
        // connection's timers.
        m_idle.setInterval(server->limits().idleTimeoutMs);
        m_requestDeadline.setSingleShot(true);
        // A coarse timer may fire up to 5 % early: a client is never cut off before its deadline.
        m_requestDeadline.setTimerType(Qt::PreciseTimer);
        m_requestDeadline.setInterval(server->limits().requestTimeoutMs);
        connect(&m_idle, &QTimer::timeout, this, [this] { m_socket->abort(); });
        connect(&m_requestDeadline, &QTimer::timeout, this,
                [this] { respondAndClose(protocolError(408, QStringLiteral("请求超时"))); });
        connect(socket, &QSslSocket::readyRead, this, &HttpConnection::pump);
        // Output waits first as plain text and then as encrypted bytes. Both signals are needed to
        // notice that either buffer has drained.
        connect(socket, &QSslSocket::bytesWritten, this, &HttpConnection::onOutputTaken);
        connect(socket, &QSslSocket::encryptedBytesWritten, this, &HttpConnection::onOutputTaken);
        connect(socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
        // While the socket is still connected, the disconnected signal does the cleanup; this
        // covers errors that leave it in another state, where that signal may not follow.
        connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                deleteLater();
        });
        // Also bounds a peer that never finishes the TLS handshake.
        m_idle.start();
    }

private:
    // Head to ChunkTrailer name the input awaited next. Responding lasts through the handler, a
    // delay and a streamed body, and leaves new input unparsed; Closing reads input and drops it.
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkTrailer, Responding, Closing };
    static constexpr qint64 readBufferBytes = 256 * 1024;
    static constexpr int lingerMs = 500;
    // A piece is added while less than the window is unsent, so a streamed body holds at most
    // about 256 + 64 = 320 KiB in the socket.
    static constexpr qint64 streamWindowBytes = 256 * 1024;
    static constexpr qint64 streamPieceBytes = 64 * 1024;

    // Counts plain and encrypted bytes together, since a reply moves from one buffer to the other
    // on its way out.
    bool outputBlocked() const {
        return m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() >
               m_server->limits().maxPendingOutputBytes;
    }

    // Takes what the client sent, unless the connection must wait: a reply under way, or replies
    // the client has not taken yet (a client that sends but never reads cannot make us buffer).
    void pump() {
        if (m_state == State::Closing)
            return (void)m_socket->readAll();
        if (m_state == State::Responding || outputBlocked())
            return;
        // An empty buffer in the Head state means that these are the first bytes of a new request,
        // so its deadline starts now. Later bytes must not restart it.
        const QByteArray incoming = m_socket->readAll();
        if (!incoming.isEmpty() && m_state == State::Head && m_buffer.isEmpty())
            startRequestClock();
        m_buffer += incoming;
        process();
    }

    void onOutputTaken() {
        // A client still taking its replies is not idle.
        if (m_idle.isActive())
            m_idle.start();
        // A streamed body has to go out in full before anything else is written, so a drained
        // socket is refilled here and no input is read.
        if (m_stream) {
            feedStream();
            return;
        }
        // pump() may have left bytes unread while output was blocked, and readyRead need not fire
        // again for them, so reading is resumed from here.
        if (m_state != State::Responding && m_state != State::Closing && !outputBlocked())
            pump();
    }

    // Writes the next pieces of a streamed body while the socket holds little unsent output.
    void feedStream() {
        // With nothing to send, for instance an empty file, the loop is skipped and the response
        // finishes at once.
        while (m_streamRemaining > 0 &&
               m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < streamWindowBytes) {
            const QByteArray piece = m_stream->read(std::min(m_streamRemaining, streamPieceBytes));
            if (piece.isEmpty()) {
                // The file shrank under us: the client sees a short body, never a wrong one.
                m_stream.reset();
                m_state = State::Closing;
                m_socket->abort();
                return;
            }
            m_socket->write(piece);
            m_streamRemaining -= piece.size();
        }
        // The socket is full enough for now; onOutputTaken() calls back when some of it has been
        // sent.
        if (m_streamRemaining > 0)
            return;
        m_stream.reset();
        finishResponse(m_streamKeepAlive);
    }

    // The whole request, head and body, must arrive within the deadline from its first byte on,
    // however slowly it trickles in.
    void startRequestClock() {
        // The two timers take turns: the deadline covers a request coming in, the idle timer
        // covers the handshake, the wait between requests and the client taking a reply.
        m_idle.stop();
        m_requestDeadline.start();
    }

    void process() {
        // Each pass consumes one complete unit from m_buffer. If too little has arrived it returns
        // with the state unchanged, and the next pump() resumes there. A reply sent at once sets
        // the state back to Head, so the loop can go straight on to a pipelined request.
        while (m_state != State::Responding && m_state != State::Closing) {
            if (m_state == State::Head) {
                // Pipelined requests wait, too, until the client takes the replies before them.
                if (m_buffer.isEmpty() || outputBlocked())
                    return;
                // A pipelined request's clock starts once it is its turn, not while it waits.
                if (!m_requestDeadline.isActive())
                    startRequestClock();
                const qsizetype end = m_buffer.indexOf("\r\n\r\n");
                if (end < 0) {
                    // An unfinished head is measured by the buffer and a finished one by its end
                    // position below, because an oversized head may also arrive complete in one
                    // read.
                    if (m_buffer.size() > HttpServer::maxHeadBytes)
                        respondAndClose(protocolError(431, QStringLiteral("请求头过大")));
                    return;
                }
                if (end > HttpServer::maxHeadBytes)
                    return respondAndClose(protocolError(431, QStringLiteral("请求头过大")));
                const QByteArray head = m_buffer.left(end);
                m_buffer.remove(0, end + 4);
                if (!parseHead(head))
                    return;
            } else if (m_state == State::Body) {
                // A request without a body has m_remaining 0, passes this test at once and is
                // dispatched with an empty body.
                if (m_buffer.size() < m_remaining)
                    return;
                m_request.body = m_buffer.left(m_remaining);
                m_buffer.remove(0, m_remaining);
                dispatch();
            } else if (m_state == State::ChunkData) {
                // The data and its closing CRLF are taken together: a chunk of 5 bytes waits until
                // 7 are in the buffer.
                if (m_buffer.size() < m_remaining + 2)
                    return;
                if (m_buffer.mid(m_remaining, 2) != "\r\n")
                    return respondAndClose(malformed());
                m_request.body += m_buffer.left(m_remaining);
                m_buffer.remove(0, m_remaining + 2);
                m_state = State::ChunkSize;
            } else {
                // Size lines and trailer fields are both read line by line. An empty optional
                // means either that more input is needed or that an error reply has gone out;
                // returning is right in both cases.
                const std::optional<QByteArray> line = takeBodyLine();
                if (!line)
                    return;
                if (m_state == State::ChunkSize ? !readChunkSize(*line) : !readTrailer(*line))
                    return;
            }
        }
    }

    // The next CRLF-terminated line of a chunked body. Every byte of the framing counts toward
    // the body limit like the data does, and no line may grow beyond its own cap.
    std::optional<QByteArray> takeBodyLine() {
        const qsizetype end = m_buffer.indexOf("\r\n");
        // An unfinished line is measured by what has arrived so far, so a client cannot avoid the
        // limits by leaving out the line end.
        const qsizetype length = end < 0 ? m_buffer.size() : end + 2;
        if (m_bodyBytes + length > m_limit) {
            respondAndClose(protocolError(413, QStringLiteral("请求内容过大")));
            return std::nullopt;
        }
        if ((end < 0 ? m_buffer.size() : end) > HttpServer::maxBodyLineBytes) {
            respondAndClose(malformed());
            return std::nullopt;
        }
        if (end < 0)
            return std::nullopt;
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        // Counted once the line is complete; a partial line is measured afresh on the next call
        // and must not be added twice.
        m_bodyBytes += length;
        return line;
    }

    bool readChunkSize(const QByteArray &line) {
        const HttpSyntax::ChunkSize chunk = HttpSyntax::parseChunkSize(line, m_limit);
        if (chunk.outcome == HttpSyntax::ChunkSize::Outcome::Malformed || !HttpSyntax::isFieldValueSafe(line))
            return respondAndClose(malformed()), false;
        // The announced size is checked before its data arrives, with 2 for the closing CRLF. With
        // a limit of 1000 and 990 bytes counted, a chunk of 8 just fits and one of 9 gets a 413.
        if (chunk.outcome == HttpSyntax::ChunkSize::Outcome::TooLarge ||
            m_bodyBytes + chunk.size + 2 > m_limit)
            return respondAndClose(protocolError(413, QStringLiteral("请求内容过大"))), false;
        m_bodyBytes += chunk.size + 2;
        m_remaining = chunk.size;
        // A chunk of size 0 ends the data, and the trailer lines follow.
        m_state = chunk.size == 0 ? State::ChunkTrailer : State::ChunkData;
        return true;
    }

    // Trailer fields are checked like header fields and then dropped: no handler relies on one.
    bool readTrailer(const QByteArray &line) {
        // The blank line after the trailer completes the request.
        if (line.isEmpty()) {
            dispatch();
            return true;
        }
        QByteArray name;
        QByteArray value;
        if (!HttpSyntax::splitFieldLine(line, &name, &value))
            return respondAndClose(malformed()), false;
        return true;
    }

    bool parseHead(const QByteArray &head) {
        // Returns false once an error reply has been sent; on success the state has moved on to
        // the body or its first chunk size. The previous request's fields and byte count are
        // cleared first.
        m_request = HttpRequest{};
        m_request.peer = m_socket->peerAddress();
        m_bodyBytes = 0;
        const std::optional<QList<QByteArray>> lines = HttpSyntax::headLines(head);
        if (!lines) {
            respondAndClose(protocolError(400, QStringLiteral("请求头包含非法字符")));
            return false;
        }
        // Splitting at single spaces must give exactly three parts, so a doubled space makes four
        // and is refused. The target has to be a path, which excludes full URLs and "*".
        const QList<QByteArray> requestLine = lines->first().split(' ');
        if (requestLine.size() != 3 || !HttpSyntax::isToken(requestLine[0]) ||
            !requestLine[1].startsWith('/') ||
            !(requestLine[2] == "HTTP/1.1" || requestLine[2] == "HTTP/1.0")) {
            respondAndClose(malformed());
            return false;
        }
        m_request.method = requestLine[0];
        m_http10 = requestLine[2] == "HTTP/1.0";
        const QByteArray &target = requestLine[1];
        const qsizetype question = target.indexOf('?');
        // The query is cut off before percent-decoding, so an encoded question mark stays in the
        // path: "/a%3Fb?c=1" gives path "/a?b" and query "c=1".
        const QByteArray rawPath = question < 0 ? target : target.left(question);
        m_request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
        m_request.path = QUrl::fromPercentEncoding(rawPath);
        for (qsizetype i = 1; i < lines->size(); ++i) {
            QByteArray name;
            QByteArray value;
            if (!HttpSyntax::splitFieldLine(lines->at(i), &name, &value)) {
                respondAndClose(malformed());
                return false;
            }
            m_request.headers.append({name, value});
        }

        // HTTP/1.1 keeps the connection unless told to close it; HTTP/1.0 closes it unless asked
        // to keep it.
        const QByteArray connection = m_request.header("connection").toLower();
        m_keepAlive = m_http10 ? connection.contains("keep-alive") : !connection.contains("close");
        // The limit can depend on method and path, so it is fetched here, after both are known and
        // before the body is taken. Without a callback it is 1 MiB.
        m_limit =
            m_server->m_bodyLimit ? m_server->m_bodyLimit(m_request.method, m_request.path) : 1024 * 1024;

        // Codings are collected over all Transfer-Encoding headers, so two headers or a list such
        // as "gzip, chunked" count as two codings and get a 501.
        QByteArrayList codings;
        for (const auto &[name, value] : m_request.headers) {
            if (name == "transfer-encoding")
                codings += value.toLower().split(',');
        }
        const bool hasLength = m_request.hasHeader("content-length");
        if (!codings.isEmpty()) {
            if (codings.size() != 1 || codings.first().trimmed() != "chunked") {
                respondAndClose(protocolError(501, QStringLiteral("不支持的传输编码")));
                return false;
            }
            // A request giving both a length and chunked coding has two possible ends. It is
            // refused, since a wrong choice would read body bytes as the next request.
            if (hasLength) {
                respondAndClose(malformed());
                return false;
            }
            m_state = State::ChunkSize;
        } else {
            qint64 length = 0;
            if (hasLength) {
                bool ok = false;
                const QByteArray text = m_request.header("content-length");
                length = text.toLongLong(&ok);
                // toLongLong() would also accept a sign, so "+5" is caught by the digit test.
                const bool digitsOnly =
                    std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
                int lengthHeaders = 0;
                for (const auto &entry : m_request.headers)
                    lengthHeaders += entry.first == "content-length";
                // A repeated Content-Length is refused even if the values agree, and numbers are
                // capped at 15 digits.
                if (!ok || !digitsOnly || text.size() > 15 || lengthHeaders > 1) {
                    respondAndClose(malformed());
                    return false;
                }
            }
            if (length > m_limit) {
                respondAndClose(protocolError(413, QStringLiteral("请求内容过大")));
                return false;
            }
            m_remaining = length;
            m_state = State::Body;
        }
        // Comes after the checks above, so a request refused for its headers or announced length
        // gets its error reply and is not first invited to send the body.
        if (m_request.header("expect").toLower() == "100-continue")
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        return true;
    }

    static HttpResponse malformed() { return protocolError(400, QStringLiteral("请求格式错误")); }

    void dispatch() {
        // Set before the handler runs, so input that arrives during the handler or a delay stays
        // in the socket.
        m_state = State::Responding;
        m_requestDeadline.stop();
        m_idle.stop();
        HttpDelivery delivery;
        // An exception must not escape into Qt's event loop, so it becomes a 500 reply.
        try {
            delivery = m_server->m_handler ? m_server->m_handler(m_request)
                                           : HttpDelivery{protocolError(404, QStringLiteral("接口不存在"))};
        } catch (...) {
            delivery = HttpDelivery{protocolError(500, QStringLiteral("服务器内部错误"))};
        }
        // Frees the request body before a delay or a long stream begins.
        m_request = HttpRequest{};
        if (delivery.delayMs > 0) {
            // With this connection as its context, the timer call is dropped if the client leaves
            // and the object is deleted first. The lambda keeps its own copy of the delivery.
            QTimer::singleShot(delivery.delayMs, Qt::PreciseTimer, this,
                               [this, delivery] { deliver(delivery); });
        } else {
            deliver(delivery);
        }
    }

    void deliver(const HttpDelivery &delivery) {
        if (delivery.drop) {
            m_state = State::Closing;
            m_socket->abort();
            return;
        }
        const HttpResponse &response = delivery.response;
        // For a truncated or unannounced body, the close is what tells the client that it has
        // ended.
        const bool keepAlive = m_keepAlive && !delivery.truncate && !delivery.unannounced;
        QByteArray out =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        if (!response.contentType.isEmpty())
            out += "Content-Type: " + response.contentType + "\r\n";
        for (const auto &[name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        std::unique_ptr<QFile> stream;
        qint64 bodySize = response.body.size();
        if (!response.bodyFile.isEmpty()) {
            stream = std::make_unique<QFile>(response.bodyFile);
            // The file is opened before anything is written, since its size goes into the headers.
            // If that fails, the connection is dropped without a reply.
            if (!stream->open(QIODevice::ReadOnly)) {
                m_state = State::Closing;
                m_socket->abort();
                return;
            }
            bodySize = stream->size();
        }
        if (!delivery.unannounced)
            out += "Content-Length: " + QByteArray::number(bodySize) + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        // Content-Length still announces the full size: a truncated body of 1001 bytes promises
        // 1001 and sends 500.
        const qint64 bodyToSend = delivery.truncate ? bodySize / 2 : bodySize;
        if (!stream)
            out += response.body.left(bodyToSend);
        m_socket->write(out);
        // A closing connection, too, is bounded: its client may never take the last reply.
        m_idle.start();
        if (stream) {
            // Keeps new input waiting until feedStream() has written the last piece.
            m_state = State::Responding;
            m_stream = std::move(stream);
            m_streamRemaining = bodyToSend;
            m_streamKeepAlive = keepAlive;
            feedStream();
            return;
        }
        finishResponse(keepAlive);
    }

    void finishResponse(bool keepAlive) {
        if (!keepAlive) {
            m_state = State::Closing;
            if (m_lingering) {
                // Closing while the client still sends would reset the connection and could take
                // the error reply with it: keep reading (and dropping) for a moment first.
                QTimer::singleShot(lingerMs, this, [this] { m_socket->disconnectFromHost(); });
            } else {
                m_socket->disconnectFromHost();
            }
            return;
        }
        m_state = State::Head;
        // A pipelined request may already wait in the buffer or the socket.
        QTimer::singleShot(0, this, [this] {
            // Runs after the current call has returned, by which time process() may already have
            // begun on another request, so the state is checked again.
            if (m_state == State::Head)
                pump();
        });
    }

    void respondAndClose(const HttpResponse &response) {
        // Every path through here ends in the Closing state, so callers need only return. Clearing
        // the buffer keeps bytes after a bad request from being parsed as a new one.
        m_requestDeadline.stop();
        m_keepAlive = false;
        m_lingering = true;
        m_buffer.clear();
        deliver(HttpDelivery{response});
    }

    HttpServer *m_server;
    QSslSocket *m_socket;
    QTimer m_idle;
    QTimer m_requestDeadline;
    State m_state = State::Head;
    // Bytes received but not yet consumed; they may already hold the start of the next request.
    QByteArray m_buffer;
    HttpRequest m_request;
    // Size of the body or chunk being awaited. It is not counted down as bytes arrive.
    qint64 m_remaining = 0;
    qint64 m_limit = 0;
    qint64 m_bodyBytes = 0;          // of a chunked body, framing included
    std::unique_ptr<QFile> m_stream; // the body file being streamed, if any
    qint64 m_streamRemaining = 0;
    // deliver()'s decision on keep-alive, held until the stream ends.
    bool m_streamKeepAlive = false;
    bool m_keepAlive = true;
    bool m_http10 = false;
    bool m_lingering = false;
};

HttpServer::HttpServer(QObject *parent)
    : QObject(parent)
    , m_listener(new Listener(this)) {
    m_acceptRetry.setSingleShot(true);
    m_acceptRetry.setInterval(acceptRetryMs);
    connect(&m_acceptRetry, &QTimer::timeout, this, [this] {
        // The flag has to be cleared first, as updateAccepting() stays paused while it is set. If
        // accepting fails again, onAcceptError() starts another round.
        m_descriptorShortage = false;
        updateAccepting();
    });
    connect(m_listener, &QTcpServer::acceptError, this, &HttpServer::onAcceptError);
}

HttpServer::~HttpServer() {
    // Waiting descriptors have no socket object yet that would close them.
    for (qintptr descriptor : m_waiting)
        ::close(int(descriptor));
}

void HttpServer::setTlsConfiguration(const QSslConfiguration &configuration) {
    m_tls = configuration;
}

void HttpServer::setHandler(Handler handler) {
    m_handler = std::move(handler);
}

void HttpServer::setBodyLimit(BodyLimit limit) {
    m_bodyLimit = std::move(limit);
}

void HttpServer::setLimits(const HttpServerLimits &limits) {
    m_limits = limits;
}

bool HttpServer::listen(const QHostAddress &address, quint16 port) {
    return m_listener->listen(address, port);
}

quint16 HttpServer::port() const {
    return m_listener->serverPort();
}

QString HttpServer::errorString() const {
    return m_listener->errorString();
}

// QTcpServer accepts everything pending in one go, even after pauseAccepting(); what comes in
// beyond the cap waits here instead of being served or refused.
void HttpServer::accept(qintptr descriptor) {
    // A successful accept ends the shortage, so the next one is reported again.
    m_shortageReported = false;
    if (m_connections >= m_limits.maxConnections)
        m_waiting.push_back(descriptor);
    else
        serve(descriptor);
    updateAccepting();
}

void HttpServer::serve(qintptr descriptor) {
    auto *socket = new QSslSocket;
    // A socket that refuses the descriptor does not own it, so it is closed by hand.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    // Must be set before startServerEncryption(), which uses it for the handshake.
    socket->setSslConfiguration(m_tls);
    auto *connection = new HttpConnection(this, socket);
    // Paired with the decrement in connectionClosed(), which runs once per connection object
    // through destroyed().
    ++m_connections;
    connect(connection, &QObject::destroyed, this, &HttpServer::connectionClosed);
    // A peer that never finishes the handshake is dropped by the connection's idle timer.
    QObject::connect(socket, &QSslSocket::sslErrors, socket,
                     [socket](const QList<QSslError> &) { socket->abort(); });
    socket->startServerEncryption();
}

void HttpServer::connectionClosed() {
    --m_connections;
    // The freed place goes to the descriptor that has waited longest.
    if (!m_waiting.empty()) {
        const qintptr next = m_waiting.front();
        m_waiting.pop_front();
        serve(next);
    }
    updateAccepting();
}

// QTcpServer stops accepting for good when accept() fails for want of descriptors (EMFILE,
// ENFILE, ENOBUFS): descriptors come back as connections close, so try again shortly.
void HttpServer::onAcceptError() {
    // Repeated failures during one shortage print a single line.
    if (!m_shortageReported) {
        QTextStream(stderr) << "tarnwick-sandbox: cannot accept a connection (" << m_listener->errorString()
                            << "); accepting again in " << acceptRetryMs << " ms" << Qt::endl;
        m_shortageReported = true;
    }
    m_descriptorShortage = true;
    updateAccepting();
    m_acceptRetry.start();
}

void HttpServer::updateAccepting() {
    // Waiting descriptors count too. With a cap of 2 and 3 arrivals, 2 are served and 1 waits;
    // after one close the sum is still 2, so accepting resumes only after the second.
    const bool full = m_connections + qsizetype(m_waiting.size()) >= m_limits.maxConnections;
    if (full || m_descriptorShortage)
        m_listener->pauseAccepting();
    else
        m_listener->resumeAccepting();
}
