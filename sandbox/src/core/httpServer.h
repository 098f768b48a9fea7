#pragma once

#include "httpMessage.h"

#include <QSslConfiguration>
#include <QTcpServer>

#include <functional>

// A small HTTPS/1.1 server for the sandbox. It parses requests itself so that it can bound them
// (head and body size, slow senders), answer "Expect: 100-continue", and deliver faults at the
// socket level (delays, truncated bodies, dropped connections) for the client's failure tests.
class HttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<HttpDelivery(const HttpRequest &)>;
    // The largest body accepted for a request line; bodies above it get 413 before they are read.
    using BodyLimit = std::function<qint64(const QByteArray &method, const QString &path)>;

    static constexpr qint64 maxHeadBytes = 64 * 1024;
    static constexpr int idleTimeoutMs = 30'000;
    static constexpr int requestTimeoutMs = 120'000;

    explicit HttpServer(QObject *parent = nullptr);

    void setTlsConfiguration(const QSslConfiguration &configuration);
    void setHandler(Handler handler);
    void setBodyLimit(BodyLimit limit);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    QString errorString() const;

private:
    class Listener;
    friend class HttpConnection;

    Listener *m_listener;
    QSslConfiguration m_tls;
    Handler m_handler;
    BodyLimit m_bodyLimit;
};
