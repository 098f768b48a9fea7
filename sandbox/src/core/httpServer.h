#pragma once

#include "httpMessage.h"

#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>

#include <deque>
#include <functional>

// How long and how much the server lets one client take. The defaults suit the client and the
// tests; sandbox.ini's [server] group changes them.
struct HttpServerLimits {
    // From the first byte of a request's head to its last body byte.
    int requestTimeoutMs = 120'000;
    // A connection with no request under way (and no reply being taken by its client) closes.
    int idleTimeoutMs = 30'000;
    // Connections served at once; further ones wait (unaccepted or queued) until one closes.
    int maxConnections = 256;
    // Replies not yet taken by a client above which the server stops reading its next request.
    qint64 maxPendingOutputBytes = 1024 * 1024;
};

// A small HTTPS/1.1 server for the sandbox. It parses requests itself so that it can bound them
// (head and body size, slow senders, clients that do not read), answer "Expect: 100-continue",
// and deliver faults at the socket level (delays, truncated bodies, dropped connections) for the
// client's failure tests.
class HttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<HttpDelivery(const HttpRequest &)>;
    // The largest body accepted for a request line; bodies above it get 413 before they are read.
    using BodyLimit = std::function<qint64(const QByteArray &method, const QString &path)>;

    static constexpr qint64 maxHeadBytes = 64 * 1024;
    // Chunk-size lines and trailer lines of a chunked body.
    static constexpr qint64 maxBodyLineBytes = 4096;
    // How long accepting pauses after the process ran out of descriptors.
    static constexpr int acceptRetryMs = 250;

    explicit HttpServer(QObject *parent = nullptr);
    ~HttpServer() override;

    void setTlsConfiguration(const QSslConfiguration &configuration);
    void setHandler(Handler handler);
    void setBodyLimit(BodyLimit limit);
    void setLimits(const HttpServerLimits &limits);
    const HttpServerLimits &limits() const { return m_limits; }

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    QString errorString() const;

private:
    class Listener;
    friend class HttpConnection;

    void accept(qintptr descriptor);
    void serve(qintptr descriptor);
    void connectionClosed();
    void onAcceptError();
    void updateAccepting();

    Listener *m_listener;
    QSslConfiguration m_tls;
    Handler m_handler;
    BodyLimit m_bodyLimit;
    HttpServerLimits m_limits;
    int m_connections = 0;
    // Accepted in the same burst that reached the cap; served as connections close.
    std::deque<qintptr> m_waiting;
    bool m_descriptorShortage = false;
    bool m_shortageReported = false;
    QTimer m_acceptRetry;
};
