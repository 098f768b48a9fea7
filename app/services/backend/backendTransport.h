#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

class QNetworkAccessManager;

// Why no HTTP answer came. Retries, transfer states and reconnects tell these apart.
enum class TransportFailure {
    None,
    ConnectTimeout, // no connection (TCP and TLS) within the connect time-out
    ReceiveTimeout, // the connection stood but went quiet for longer than the receive time-out
    Tls,            // the handshake failed: untrusted or wrong certificate, protocol error
    Refused,        // nobody listens at the address
    HostNotFound,   // the name does not resolve
    Redirect,       // a redirect to another origin, or too many redirects
    Other,          // dropped connection, broken reply, cancelled …
};

// "连接超时", "TLS 错误" …: the Chinese name of a failure kind for console lines and logs.
QString transportFailureText(TransportFailure failure);

struct TransportRequest {
    QByteArray method; // "GET" or "POST"
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body; // POST only; sent as application/json
};

struct TransportReply {
    TransportFailure failure = TransportFailure::None;
    // The HTTP status when an answer came (also with a failure, e.g. a refused redirect).
    int status = 0;
    QByteArray body;
    // Why it failed, safe to log: never a raw URL query or a header value.
    QString detail;
};

// The wire under the backend client: sends one request and answers what came back. The real one
// is NetworkTransport (QNetworkAccessManager); tests use an in-process fake.
class BackendTransport {
public:
    virtual ~BackendTransport() = default;
    virtual QCoro::Task<TransportReply> send(TransportRequest request) = 0;
    // The access manager behind the transport, shared with plain downloads and the image
    // cache; nullptr for transports without one.
    virtual QNetworkAccessManager *networkManager() { return nullptr; }
};
