#pragma once

#include "services/backend/backendOutcome.h"
#include "services/backend/backendTransport.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QNetworkAccessManager;

// What one read came to: the outcome, the reply decoded as `Model` (whenever a body came with an
// answer in 200–299, accepted or not: a refusal's own fields are in it) and whether the read's
// acceptance rule counted it.
template <typename Model> struct BackendRead {
    BackendOutcome outcome;
    std::optional<Model> model;
    // Why `model` is absent although a body came.
    QString decodeError;
    bool accepted = false;

    // The accepted, decoded model.
    const Model *value() const { return accepted && model ? &*model : nullptr; }
    // For a log line: the refusal's message, why a successful reply did not decode, or the
    // outcome's detail.
    QString failure() const {
        if (outcome.answered() && !outcome.succeeded())
            return outcome.envelope->message;
        return outcome.succeeded() && !model ? decodeError : outcome.detail;
    }
};

// The acceptance rules the reads share.
namespace BackendAccept {
// Code 0.
bool succeeded(const BackendOutcome &outcome);
// A reply envelope came, whatever its code.
bool anyReply(const BackendOutcome &outcome);
// Code 0 with a "data" that is not null, "", [] or {}.
bool succeededWithData(const BackendOutcome &outcome);
// Code 0 with a "data" other than an empty array (which means: no more pages).
bool succeededWithRows(const BackendOutcome &outcome);
// Code 0 with a "data" that is an empty array.
bool noMoreRows(const BackendOutcome &outcome);
} // namespace BackendAccept

// The client of the service's own backend, one per run: AppMain creates it, registers it in the
// TypeRegistry and installs it; services get it handed in (or through shared()); tests build one
// on a fake transport.
//
// Every request: base URL from the deployment settings; the signature pair "verify-encrypt" (MD5
// of the signing salt followed by "verify-time", the millisecond clock) and "referer" when the
// configuration gave one, as last renewed; "Authorization" with the bare session token while a
// valid one is stored. The pair is renewed by every get()/post() and by renewSignature() (what
// constructing an HttpsClient does), so a request carries the pair of the latest renewal.
//
// The calling convention lives here and nowhere else: code 0 is success; the reply's renewed
// "token" is stored (per `Renewal`) — but only while the session the request went out under is
// still current, so a reply that arrives after sign-out cannot sign the user in again; failures
// give a message for the toast; requests that got no usable answer write the console line
// "请求错误: …". Every request leaves a debug trace on tarnwick.net (method, path, status or
// failure, duration; never a header value or a query).
class BackendClient : public QObject {
    Q_OBJECT
public:
    // When the reply's "token" renews the session.
    enum class Renewal {
        OnSuccess,  // code 0 (the common case)
        OnAnyReply, // any well-formed envelope, refused or not
        Never,      // the caller decides (acceptRenewal) or the endpoint's token is not used
    };

    explicit BackendClient(std::unique_ptr<BackendTransport> transport, QObject *parent = nullptr);
    ~BackendClient() override;

    // The installed client, or one on the real network made on first use.
    static BackendClient &shared();
    // Makes `client` the one shared() answers (nullptr: back to the default). A client
    // uninstalls itself when destroyed.
    static void install(BackendClient *client);

    // `query` values may be texts, numbers, booleans or lists (the key repeated per element, in
    // order). `path` may start with "/" or not.
    QCoro::Task<BackendOutcome> get(QString path, QVariantMap query = {},
                                    Renewal renewal = Renewal::OnSuccess);
    // `body` goes out as JSON.
    QCoro::Task<BackendOutcome> post(QString path, QJsonObject body = {},
                                     Renewal renewal = Renewal::OnSuccess);
    // `json` goes out as it stands: for bodies whose member order matters.
    QCoro::Task<BackendOutcome> postJsonText(QString path, QByteArray json,
                                             Renewal renewal = Renewal::OnSuccess);

    // GET `path` as a read: the body decoded as `Model`, then `accept` (called with the outcome, or
    // with the outcome and the decoded model) decides whether the reply counts; only a reply that
    // counts renews the session.
    template <typename Model, typename Accept>
    QCoro::Task<BackendRead<Model>> read(QString path, QVariantMap query, Accept accept);

    // Stores the outcome's renewed token when it carries one and its session is still current.
    QCoro::Task<void> acceptRenewal(BackendOutcome outcome);

    // A fresh signature pair (and the referer of the configuration in use) for the next requests.
    void renewSignature();
    // Sends without renewing the signature and without the convention: what HttpsClient does.
    QCoro::Task<BackendOutcome> send(QByteArray method, QString path, QVariantMap query, QByteArray body);

    // The session generation; sign-out (TokenService::clearData) moves it on.
    quint64 sessionGeneration() const;
    // Ends the current session's generation now: replies still in flight renew nothing.
    void endSession();

    // The URL a path addresses: the base URL followed by the path without its leading "/".
    static QUrl urlFor(const QString &path, const QVariantMap &query = {});
    // The headers every request carries besides "Authorization".
    QMap<QByteArray, QByteArray> defaultHeaders() const { return m_headers; }
    // Shared with plain downloads and the image cache; nullptr on a fake transport.
    QNetworkAccessManager *networkManager() const;

private:
    QCoro::Task<BackendOutcome> call(QByteArray method, QString path, QVariantMap query, QByteArray body,
                                     Renewal renewal);

    std::unique_ptr<BackendTransport> m_transport;
    QMap<QByteArray, QByteArray> m_headers;
};

template <typename Model, typename Accept>
QCoro::Task<BackendRead<Model>> BackendClient::read(QString path, QVariantMap query, Accept accept) {
    BackendRead<Model> read;
    read.outcome = co_await get(std::move(path), std::move(query), Renewal::Never);
    if (read.outcome.body && read.outcome.kind != BackendOutcome::Kind::HttpStatus)
        read.model = Model::fromJson(*read.outcome.body, &read.decodeError);
    if constexpr (std::is_invocable_r_v<bool, Accept, const BackendOutcome &, const std::optional<Model> &>)
        read.accepted = accept(std::as_const(read.outcome), std::as_const(read.model));
    else
        read.accepted = accept(std::as_const(read.outcome));
    if (read.accepted)
        co_await acceptRenewal(read.outcome);
    co_return read;
}
