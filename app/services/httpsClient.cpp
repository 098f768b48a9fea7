/*
 * Sends GET and POST requests through a BackendClient and narrows each outcome to a status and a
 * JSON object. Both public methods end in the private send; a GET carries just a query, a POST
 * just a body.
 */
#include "services/httpsClient.h"

#include <QJsonDocument>

HttpsClient::HttpsClient(BackendClient &client)
    : m_client(client) {
    m_client.renewSignature();
}

QCoro::Task<std::optional<HttpReply>> HttpsClient::get(const QString &path, const QVariantMap &query) {
    return send("GET", path, query, {});
}

QCoro::Task<std::optional<HttpReply>> HttpsClient::post(const QString &path, const QJsonObject &body) {
    return send("POST", path, {}, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Parameters are taken by value so they live in the coroutine's frame while it is suspended.
QCoro::Task<std::optional<HttpReply>> HttpsClient::send(QByteArray method, QString path, QVariantMap query,
                                                        QByteArray body) {
    const BackendOutcome outcome =
        co_await m_client.send(std::move(method), std::move(path), std::move(query), std::move(body));
    // Only a missing body counts as failure here; what the body says is left to the caller.
    if (!outcome.body)
        co_return std::nullopt;
    co_return HttpReply{outcome.status, *outcome.body};
}
