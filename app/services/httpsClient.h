#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

class QNetworkAccessManager;

// A reply of the backend: the HTTP status (always 200–299) and the decoded JSON object body.
struct HttpReply {
    int status = 0;
    QJsonObject body;
};

// The client of the service's own backend. Services create one per operation; all of them share
// one transport (a QNetworkAccessManager plus the default headers). Constructing an HttpsClient
// renews the signature pair on the transport, so every request carries the pair of the most
// recently constructed client (last writer wins).
//
// Every request: base URL from the deployment settings, "verify-encrypt"/"verify-time",
// "referer" when the configuration gave one, "Authorization" with the bare session token while
// one is held; 5 s to connect, 5 s between received data; at most 5 redirects; statuses outside
// 200–299 and bodies that are not a JSON object are failures. TLS is always verified; the only
// extra trust is the CA file of the deployment settings.
class HttpsClient {
public:
    static constexpr int connectTimeoutMs = 5000;
    static constexpr int receiveTimeoutMs = 5000;
    static constexpr int maxRedirects = 5;

    HttpsClient();

    // `query` values may be texts, numbers, booleans or lists (sent as the key repeated once per
    // element, in order). `path` may start with "/" or not.
    QCoro::Task<std::optional<HttpReply>> get(const QString &path, const QVariantMap &query = {});
    // `body` is sent as JSON (application/json).
    QCoro::Task<std::optional<HttpReply>> post(const QString &path, const QJsonObject &body = {});
    // `json` is sent as it stands (application/json): for bodies whose member order matters.
    QCoro::Task<std::optional<HttpReply>> postJsonText(const QString &path, QByteArray json);

    // The URL a path addresses: the base URL followed by the path without its leading "/".
    static QUrl urlFor(const QString &path, const QVariantMap &query = {});
    // The shared transport's current default headers (what the next request carries besides
    // "Authorization", which is set per request).
    static QMap<QByteArray, QByteArray> defaultHeaders();
    static QNetworkAccessManager &transport();

private:
    enum class Method { Get, Post };
    static QCoro::Task<QMap<QByteArray, QByteArray>> getUpdatedHeaders();
    static QCoro::Task<std::optional<HttpReply>> send(Method method, QUrl url, QByteArray body);
};
