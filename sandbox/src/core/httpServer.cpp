#include "httpServer.h"

#include <QDateTime>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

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

bool isToken(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

// A protocol-level error reply; the body has the same shape as every other sandbox reply.
HttpResponse protocolError(int status, const QString &message) {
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
    void incomingConnection(qintptr descriptor) override;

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
        socket->setParent(this);
        m_idle.setSingleShot(true);
        m_idle.setInterval(HttpServer::idleTimeoutMs);
        m_requestDeadline.setSingleShot(true);
        m_requestDeadline.setInterval(HttpServer::requestTimeoutMs);
        connect(&m_idle, &QTimer::timeout, this, [this] { m_socket->abort(); });
        connect(&m_requestDeadline, &QTimer::timeout, this,
                [this] { respondAndClose(protocolError(408, QStringLiteral("请求超时"))); });
        connect(socket, &QSslSocket::readyRead, this, &HttpConnection::onReadyRead);
        connect(socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
        connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                deleteLater();
        });
        m_idle.start();
    }

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkTrailer, Responding, Closing };

    void onReadyRead() {
        if (m_state == State::Closing)
            return (void)m_socket->readAll();
        m_buffer += m_socket->readAll();
        m_idle.start();
        process();
    }

    void process() {
        while (m_state != State::Responding && m_state != State::Closing) {
            if (m_state == State::Head) {
                if (m_buffer.isEmpty())
                    return;
                const qsizetype end = m_buffer.indexOf("\r\n\r\n");
                if (end < 0) {
                    if (m_buffer.size() > HttpServer::maxHeadBytes)
                        respondAndClose(protocolError(431, QStringLiteral("请求头过大")));
                    return;
                }
                if (end > HttpServer::maxHeadBytes)
                    return respondAndClose(protocolError(431, QStringLiteral("请求头过大")));
                const QByteArray head = m_buffer.left(end);
                m_buffer.remove(0, end + 4);
                m_requestDeadline.start();
                if (!parseHead(head))
                    return;
            } else if (m_state == State::Body) {
                if (m_buffer.size() < m_remaining)
                    return;
                m_request.body = m_buffer.left(m_remaining);
                m_buffer.remove(0, m_remaining);
                dispatch();
            } else if (m_state == State::ChunkSize) {
                const qsizetype end = m_buffer.indexOf("\r\n");
                if (end < 0) {
                    if (m_buffer.size() > 1024)
                        respondAndClose(protocolError(400, QStringLiteral("请求格式错误")));
                    return;
                }
                QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 2);
                if (const qsizetype semicolon = line.indexOf(';'); semicolon >= 0)
                    line.truncate(semicolon);
                bool ok = false;
                const qint64 size = line.trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0 || line.trimmed().size() > 15)
                    return respondAndClose(protocolError(400, QStringLiteral("请求格式错误")));
                if (m_request.body.size() + size > m_limit)
                    return respondAndClose(protocolError(413, QStringLiteral("请求内容过大")));
                m_remaining = size;
                m_state = size == 0 ? State::ChunkTrailer : State::ChunkData;
            } else if (m_state == State::ChunkData) {
                if (m_buffer.size() < m_remaining + 2)
                    return;
                if (m_buffer.mid(m_remaining, 2) != "\r\n")
                    return respondAndClose(protocolError(400, QStringLiteral("请求格式错误")));
                m_request.body += m_buffer.left(m_remaining);
                m_buffer.remove(0, m_remaining + 2);
                m_state = State::ChunkSize;
            } else if (m_state == State::ChunkTrailer) {
                const qsizetype end = m_buffer.indexOf("\r\n");
                if (end < 0) {
                    if (m_buffer.size() > HttpServer::maxHeadBytes)
                        respondAndClose(protocolError(431, QStringLiteral("请求头过大")));
                    return;
                }
                m_buffer.remove(0, end + 2);
                if (end == 0)
                    dispatch();
            }
        }
    }

    bool parseHead(const QByteArray &head) {
        m_request = HttpRequest{};
        m_request.peer = m_socket->peerAddress();
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !isToken(requestLine[0]) || !requestLine[1].startsWith('/') ||
            !(requestLine[2] == "HTTP/1.1" || requestLine[2] == "HTTP/1.0")) {
            respondAndClose(protocolError(400, QStringLiteral("请求格式错误")));
            return false;
        }
        m_request.method = requestLine[0];
        m_http10 = requestLine[2] == "HTTP/1.0";
        const QByteArray &target = requestLine[1];
        const qsizetype question = target.indexOf('?');
        const QByteArray rawPath = question < 0 ? target : target.left(question);
        m_request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
        m_request.path = QUrl::fromPercentEncoding(rawPath);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || !isToken(line.left(colon))) {
                respondAndClose(protocolError(400, QStringLiteral("请求格式错误")));
                return false;
            }
            m_request.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
        }

        const QByteArray connection = m_request.header("connection").toLower();
        m_keepAlive = m_http10 ? connection.contains("keep-alive") : !connection.contains("close");
        m_limit =
            m_server->m_bodyLimit ? m_server->m_bodyLimit(m_request.method, m_request.path) : 1024 * 1024;

        const QByteArray transferEncoding = m_request.header("transfer-encoding").toLower();
        const bool hasLength = m_request.hasHeader("content-length");
        if (!transferEncoding.isEmpty()) {
            if (transferEncoding != "chunked") {
                respondAndClose(protocolError(501, QStringLiteral("不支持的传输编码")));
                return false;
            }
            if (hasLength) {
                respondAndClose(protocolError(400, QStringLiteral("请求格式错误")));
                return false;
            }
            m_state = State::ChunkSize;
        } else {
            qint64 length = 0;
            if (hasLength) {
                bool ok = false;
                const QByteArray text = m_request.header("content-length");
                length = text.toLongLong(&ok);
                const bool digitsOnly =
                    std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
                int lengthHeaders = 0;
                for (const auto &entry : m_request.headers)
                    lengthHeaders += entry.first == "content-length";
                if (!ok || !digitsOnly || text.size() > 15 || lengthHeaders > 1) {
                    respondAndClose(protocolError(400, QStringLiteral("请求格式错误")));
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
        if (m_request.header("expect").toLower() == "100-continue")
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        return true;
    }

    void dispatch() {
        m_state = State::Responding;
        m_requestDeadline.stop();
        m_idle.stop();
        HttpDelivery delivery;
        try {
            delivery = m_server->m_handler ? m_server->m_handler(m_request)
                                           : HttpDelivery{protocolError(404, QStringLiteral("接口不存在"))};
        } catch (...) {
            delivery = HttpDelivery{protocolError(500, QStringLiteral("服务器内部错误"))};
        }
        m_request = HttpRequest{};
        if (delivery.delayMs > 0) {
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
        const bool keepAlive = m_keepAlive && !delivery.truncate;
        QByteArray out =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        if (!response.contentType.isEmpty())
            out += "Content-Type: " + response.contentType + "\r\n";
        for (const auto &[name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (delivery.truncate) {
            out += response.body.left(response.body.size() / 2);
            m_socket->write(out);
            m_state = State::Closing;
            m_socket->disconnectFromHost();
            return;
        }
        out += response.body;
        m_socket->write(out);
        if (!keepAlive) {
            m_state = State::Closing;
            m_socket->disconnectFromHost();
            return;
        }
        m_state = State::Head;
        m_idle.start();
        // A pipelined request may already wait in the buffer.
        QTimer::singleShot(0, this, [this] {
            if (m_state == State::Head)
                process();
        });
    }

    void respondAndClose(const HttpResponse &response) {
        m_requestDeadline.stop();
        m_keepAlive = false;
        m_buffer.clear();
        deliver(HttpDelivery{response});
    }

    HttpServer *m_server;
    QSslSocket *m_socket;
    QTimer m_idle;
    QTimer m_requestDeadline;
    State m_state = State::Head;
    QByteArray m_buffer;
    HttpRequest m_request;
    qint64 m_remaining = 0;
    qint64 m_limit = 0;
    bool m_keepAlive = true;
    bool m_http10 = false;
};

void HttpServer::Listener::incomingConnection(qintptr descriptor) {
    auto *socket = new QSslSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(m_owner->m_tls);
    auto *connection = new HttpConnection(m_owner, socket);
    Q_UNUSED(connection);
    // A peer that never finishes the handshake is dropped by the connection's idle timer.
    QObject::connect(socket, &QSslSocket::sslErrors, socket,
                     [socket](const QList<QSslError> &) { socket->abort(); });
    socket->startServerEncryption();
}

HttpServer::HttpServer(QObject *parent)
    : QObject(parent)
    , m_listener(new Listener(this)) {}

void HttpServer::setTlsConfiguration(const QSslConfiguration &configuration) {
    m_tls = configuration;
}

void HttpServer::setHandler(Handler handler) {
    m_handler = std::move(handler);
}

void HttpServer::setBodyLimit(BodyLimit limit) {
    m_bodyLimit = std::move(limit);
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
