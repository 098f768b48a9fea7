#pragma once

#include "services/backend/backendClient.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// A reply of the backend: the HTTP status (always 200–299) and the decoded JSON object body.
struct HttpReply {
    int status = 0;
    QJsonObject body;
};

// The light per-operation handle on the backend client: constructing one renews the signature
// pair of the client (every request carries the pair of the latest renewal, whoever sends it);
// get/post answer the reply body, or nothing when no JSON object came back within 200–299. No
// calling convention is applied here: services use BackendClient's get/post, which do.
class HttpsClient {
public:
    explicit HttpsClient(BackendClient &client = BackendClient::shared());

    QCoro::Task<std::optional<HttpReply>> get(const QString &path, const QVariantMap &query = {});
    QCoro::Task<std::optional<HttpReply>> post(const QString &path, const QJsonObject &body = {});

    static QUrl urlFor(const QString &path, const QVariantMap &query = {}) {
        return BackendClient::urlFor(path, query);
    }
    static QMap<QByteArray, QByteArray> defaultHeaders() { return BackendClient::shared().defaultHeaders(); }

private:
    QCoro::Task<std::optional<HttpReply>> send(QByteArray method, QString path, QVariantMap query,
                                               QByteArray body);
    BackendClient &m_client;
};
