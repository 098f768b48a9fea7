#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace netdisk {

// One call of the disk's JSON API: a GET, or a POST of a url-encoded form.
struct ApiRequest {
    QByteArray method; // "GET" or "POST"
    QUrl url;          // the API method and the access token are in its query
    QByteArray form;   // POST only
};

struct ApiReply {
    bool answered = false; // an HTTP status line arrived
    int status = 0;
    QByteArray body;
    QString transportError;
};

// Where a client's JSON calls go instead of its network manager (tests answer them from an
// in-memory disk). Part uploads and downloads always use the network.
class ApiTransport {
public:
    virtual ~ApiTransport() = default;
    virtual QCoro::Task<ApiReply> send(ApiRequest request) = 0;
};

// What the clients of one process share: the access manager, so that connections are reused,
// and optionally the transport of their JSON calls. Empty members make a client its own manager
// and send everything through it.
struct Wire {
    std::shared_ptr<QNetworkAccessManager> network;
    std::shared_ptr<ApiTransport> api;
};

} // namespace netdisk
