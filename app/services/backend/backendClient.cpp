/*
 * Turns a path, a query and a body into a signed request, sends it over the transport and sorts
 * the reply into one kind of outcome. get(), post() and postJsonText() go through call(), which
 * renews the signature headers, runs send() and, if the renewal policy allows it, passes the
 * outcome to acceptRenewal() to store the new token. send() stamps the outcome with the session
 * generation it started under, and acceptRenewal() compares that with the current one. The
 * signature headers sit in one map that overlapping requests of a client share.
 */
#include "services/backend/backendClient.h"

#include "config.h"
#include "services/backend/networkTransport.h"
#include "services/constantData/tokenService.h"
#include "services/settings/deploymentSettings.h"
#include "utils/clock.h"
#include "utils/console.h"
#include "utils/logCategories.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSequentialIterable>

using namespace Qt::StringLiterals;

namespace {

// Handed out by reference so that shared(), install() and the destructor change the same slot. The
// QPointer turns null when the client is deleted, and the next shared() then makes a new one.
QPointer<BackendClient> &installed() {
    static QPointer<BackendClient> client;
    return client;
}

QString queryText(const QVariant &value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? u"true"_s : u"false"_s;
    // Seventeen significant digits let a double be read back exactly, at the price of long texts:
    // 0.1 goes out as 0.10000000000000001.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}

// Text and byte arrays are ruled out first, so they stay single values whatever conversions the
// meta-type system offers.
bool isList(const QVariant &value) {
    return value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray &&
           value.canConvert<QVariantList>();
}

// Parameters follow the map's key order. A list repeats its key, so "id" with 1 and 2 gives
// "id=1&id=2", and an empty list adds nothing. Keys and values are escaped separately, so "a&b"
// becomes "a%26b" and cannot split a parameter.
QString encodeQuery(const QVariantMap &query) {
    QStringList parts;
    const auto add = [&parts](const QString &key, const QVariant &value) {
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' +
                                     QUrl::toPercentEncoding(queryText(value)));
    };
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        if (isList(it.value())) {
            const QSequentialIterable items = it.value().value<QSequentialIterable>();
            for (const QVariant &item : items)
                add(it.key(), item);
        } else {
            add(it.key(), it.value());
        }
    }
    return parts.join(u'&');
}

BackendOutcome decode(const TransportReply &reply) {
    BackendOutcome outcome;
    // The kind stays at its default, TransportFailed, on this path.
    if (reply.failure != TransportFailure::None) {
        outcome.failure = reply.failure;
        outcome.status = reply.status;
        outcome.detail = reply.detail;
        return outcome;
    }
    outcome.status = reply.status;
    if (reply.status < 200 || reply.status > 299) {
        outcome.kind = BackendOutcome::Kind::HttpStatus;
        outcome.detail = u"HTTP 状态 %1"_s.arg(reply.status);
        return outcome;
    }
    // Set in advance so that each early return below already carries the right kind; it is
    // replaced only once an envelope was read.
    outcome.kind = BackendOutcome::Kind::Undecodable;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        outcome.detail = u"响应不是有效的JSON: %1"_s.arg(parseError.errorString());
        return outcome;
    }
    if (!document.isObject()) {
        outcome.detail = u"响应不是JSON对象"_s;
        return outcome;
    }
    // Stored before the envelope is checked, so an object that is no envelope still reaches
    // callers, and isRequestError() can tell it from a body that is no JSON object.
    outcome.body = document.object();
    outcome.envelope = ReplyEnvelope::fromJson(*outcome.body);
    if (!outcome.envelope) {
        outcome.detail = u"回复格式错误"_s;
        return outcome;
    }
    outcome.kind =
        outcome.envelope->succeeded() ? BackendOutcome::Kind::Succeeded : BackendOutcome::Kind::Refused;
    if (!outcome.envelope->succeeded())
        outcome.detail = u"code %1"_s.arg(outcome.envelope->code);
    return outcome;
}

// The request error line: every call that got no usable answer (the envelope check is the
// caller's business, as is a refusal).
bool isRequestError(const BackendOutcome &outcome) {
    return outcome.kind == BackendOutcome::Kind::TransportFailed ||
           outcome.kind == BackendOutcome::Kind::HttpStatus ||
           (outcome.kind == BackendOutcome::Kind::Undecodable && !outcome.body);
}

const char *kindName(const BackendOutcome &outcome) {
    switch (outcome.kind) {
    case BackendOutcome::Kind::TransportFailed:
        return "transport failure";
    case BackendOutcome::Kind::HttpStatus:
        return "http status";
    case BackendOutcome::Kind::Undecodable:
        return "undecodable";
    case BackendOutcome::Kind::Refused:
        return "refused";
    case BackendOutcome::Kind::Succeeded:
        return "ok";
    }
    return "";
}

} // namespace

BackendClient::BackendClient(std::unique_ptr<BackendTransport> transport, QObject *parent)
    : QObject(parent)
    , m_transport(std::move(transport)) {
    // send() does not sign, so a client used through send() alone needs a pair from the start.
    renewSignature();
}

// Destroying a client that is not the installed one leaves the installed one in place.
BackendClient::~BackendClient() {
    if (installed() == this)
        installed() = nullptr;
}

BackendClient &BackendClient::shared() {
    if (!installed()) {
        // Owned by the application object so it goes away before the process does.
        installed() = new BackendClient(std::make_unique<NetworkTransport>(), QCoreApplication::instance());
    }
    return *installed();
}

// Takes no ownership and does not delete the client it replaces.
void BackendClient::install(BackendClient *client) {
    installed() = client;
}

void BackendClient::renewSignature() {
    // The same bytes are hashed and sent. Reading the clock twice could give a signature that does
    // not match its "verify-time".
    const QByteArray time = QByteArray::number(Clock::instance().nowMs());
    const QByteArray signature =
        QCryptographicHash::hash(QByteArray(ConstConfig::encrypt().toUtf8() + time), QCryptographicHash::Md5)
            .toHex();
    m_headers.insert("verify-encrypt", signature);
    m_headers.insert("verify-time", time);
    // Without the removal, a referer from an earlier configuration would stay in the map and go
    // out with later requests.
    if (const std::optional<QString> referer = ConstConfig::cdnReferer())
        m_headers.insert("referer", referer->toUtf8());
    else
        m_headers.remove("referer");
}

quint64 BackendClient::sessionGeneration() const {
    return TokenService::sessionGeneration();
}

void BackendClient::endSession() {
    TokenService::endSessionGeneration();
}

QNetworkAccessManager *BackendClient::networkManager() const {
    return m_transport->networkManager();
}

// A base path of "/api" with either "/user/list" or "user/list" gives "/api/user/list". The query
// is already percent-encoded, hence the strict mode.
QUrl BackendClient::urlFor(const QString &path, const QVariantMap &query) {
    QUrl url = DeploymentSettings::backendBaseUrl();
    QString basePath = url.path();
    if (!basePath.endsWith(u'/'))
        basePath += u'/';
    url.setPath(basePath + (path.startsWith(u'/') ? path.mid(1) : path));
    if (!query.isEmpty())
        url.setQuery(encodeQuery(query), QUrl::StrictMode);
    return url;
}

QCoro::Task<BackendOutcome> BackendClient::send(QByteArray method, QString path, QVariantMap query,
                                                QByteArray body) {
    // The generation is taken before the token is read: a sign-out while the token is being read
    // already makes this request's renewal stale.
    const quint64 generation = sessionGeneration();
    const QString token = co_await TokenService::getData();
    TransportRequest request{method, urlFor(path, query), {}, std::move(body)};
    // Copied after the token await, so a pair renewed by another call in the meantime is the one
    // sent. Nothing suspends between setting the two values, so they match.
    for (auto it = m_headers.cbegin(); it != m_headers.cend(); ++it)
        request.headers.append({it.key(), it.value()});
    if (!token.isEmpty())
        request.headers.append({"Authorization", token.toUtf8()});

    // Started after the token was read, so the traced time covers the transport alone.
    QElapsedTimer timer;
    timer.start();
    // Taken now because the request is moved into the transport below; the path alone keeps the
    // query out of the log.
    const QString tracedPath = request.url.path();
    const TransportReply reply = co_await m_transport->send(std::move(request));
    BackendOutcome outcome = decode(reply);
    outcome.sessionGeneration = generation;
    qCDebug(lcNet).noquote() << method << tracedPath << kindName(outcome) << outcome.status
                             << transportFailureText(outcome.failure) << timer.elapsed() << "ms";
    if (isRequestError(outcome))
        Console::line(u"请求错误: "_s + outcome.detail);
    co_return outcome;
}

QCoro::Task<BackendOutcome> BackendClient::call(QByteArray method, QString path, QVariantMap query,
                                                QByteArray body, Renewal renewal) {
    renewSignature();
    BackendOutcome outcome =
        co_await send(std::move(method), std::move(path), std::move(query), std::move(body));
    // For a refused reply that carries a token, OnAnyReply stores it and OnSuccess does not; with
    // Never both conditions are false. The storing is awaited, so it is over before the caller
    // sees the outcome.
    const bool renews = (renewal == Renewal::OnSuccess && outcome.succeeded()) ||
                        (renewal == Renewal::OnAnyReply && outcome.answered());
    if (renews)
        co_await acceptRenewal(outcome);
    co_return outcome;
}

QCoro::Task<void> BackendClient::acceptRenewal(BackendOutcome outcome) {
    // An empty token would sign the session out of memory; a stale one would undo a sign-out.
    if (!outcome.envelope || outcome.envelope->token.isEmpty())
        co_return;
    // A request sent under generation 3 whose reply comes after a sign-out moved the counter to 4
    // is dropped here.
    if (outcome.sessionGeneration != sessionGeneration()) {
        qCDebug(lcNet) << "renewed token of an ended session dropped";
        co_return;
    }
    co_await TokenService::setData(outcome.envelope->token);
}

QCoro::Task<BackendOutcome> BackendClient::get(QString path, QVariantMap query, Renewal renewal) {
    return call("GET", std::move(path), std::move(query), {}, renewal);
}

// QJsonObject keeps its members sorted by key, so the text does not follow the order of insertion.
QCoro::Task<BackendOutcome> BackendClient::post(QString path, QJsonObject body, Renewal renewal) {
    return call("POST", std::move(path), {}, QJsonDocument(body).toJson(QJsonDocument::Compact), renewal);
}

QCoro::Task<BackendOutcome> BackendClient::postJsonText(QString path, QByteArray json, Renewal renewal) {
    return call("POST", std::move(path), {}, std::move(json), renewal);
}

namespace BackendAccept {

bool succeeded(const BackendOutcome &outcome) {
    return outcome.succeeded();
}

bool anyReply(const BackendOutcome &outcome) {
    return outcome.answered();
}

// Numbers and booleans count as data, even 0 and false.
bool succeededWithData(const BackendOutcome &outcome) {
    if (!outcome.succeeded())
        return false;
    const QJsonValue data = outcome.data();
    return !(data.isNull() || data.isUndefined() || (data.isString() && data.toString().isEmpty()) ||
             (data.isArray() && data.toArray().isEmpty()) || (data.isObject() && data.toObject().isEmpty()));
}

bool noMoreRows(const BackendOutcome &outcome) {
    return outcome.succeeded() && outcome.data().isArray() && outcome.data().toArray().isEmpty();
}

// Stricter than succeeded() only for an empty array: a null "data" passes here but fails
// succeededWithData().
bool succeededWithRows(const BackendOutcome &outcome) {
    return outcome.succeeded() && !noMoreRows(outcome);
}

} // namespace BackendAccept
