#include "services/httpsClient.h"

#include "config.h"
#include "services/constantData/tokenService.h"
#include "services/settings/deploymentSettings.h"
#include "utils/clock.h"
#include "utils/console.h"
#include "utils/logCategories.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSequentialIterable>
#include <QSslConfiguration>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// What the spec calls the shared transport: one access manager for the process plus the default
// headers every request copies at the moment it is sent.
struct Transport {
    QPointer<QNetworkAccessManager> manager;
    QUrl baseUrl;
    QMap<QByteArray, QByteArray> headers;
    QSslConfiguration tls;
    QString caFile;
};

Transport &shared() {
    static Transport transport;
    return transport;
}

QNetworkAccessManager &ensureManager() {
    Transport &transport = shared();
    if (!transport.manager) {
        // Owned by the application object so it goes away before the process does.
        transport.manager = new QNetworkAccessManager(QCoreApplication::instance());
        transport.manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return *transport.manager;
}

void refreshTls() {
    Transport &transport = shared();
    const QString caFile = DeploymentSettings::caFile();
    if (!transport.tls.isNull() && caFile == transport.caFile)
        return;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.addCaCertificates(DeploymentSettings::extraCaCertificates());
    if (!transport.tls.isNull() && transport.manager)
        transport.manager->clearConnectionCache(); // connections made under the old trust
    transport.tls = tls;
    transport.caFile = caFile;
}

QString queryText(const QVariant &value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? u"true"_s : u"false"_s;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}

bool isList(const QVariant &value) {
    return value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray &&
           value.canConvert<QVariantList>();
}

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

// Aborts a reply that takes too long to connect or goes quiet while receiving. QNetworkAccessManager
// has no connect time-out, and its transfer time-out counts from the start of the operation, so the
// two phases are watched here: connecting (TCP and TLS) from the moment the socket starts, then
// sending and receiving, each gap between signs of progress.
class ReplyWatchdog : public QObject {
public:
    explicit ReplyWatchdog(QNetworkReply *reply)
        : QObject(reply)
        , m_reply(reply) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_reason = m_phase == Phase::Connecting
                           ? u"连接超时 (%1 ms)"_s.arg(HttpsClient::connectTimeoutMs)
                           : u"接收超时 (%1 ms)"_s.arg(HttpsClient::receiveTimeoutMs);
            m_reply->abort();
        });
        connect(reply, &QNetworkReply::socketStartedConnecting, this, [this] { arm(Phase::Connecting); });
        connect(reply, &QNetworkReply::encrypted, this, [this] { arm(Phase::Transferring); });
        connect(reply, &QNetworkReply::uploadProgress, this, [this] { progress(); });
        connect(reply, &QNetworkReply::requestSent, this, [this] { arm(Phase::Transferring); });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { progress(); });
        connect(reply, &QNetworkReply::downloadProgress, this, [this] { progress(); });
        connect(reply, &QNetworkReply::redirected, this, [this] { arm(Phase::Transferring); });
        connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
    }

    // Empty unless the watchdog aborted the reply.
    QString reason() const { return m_reason; }

private:
    enum class Phase { Connecting, Transferring };

    void arm(Phase phase) {
        m_phase = phase;
        m_timer.start(phase == Phase::Connecting ? HttpsClient::connectTimeoutMs
                                                 : HttpsClient::receiveTimeoutMs);
    }
    void progress() {
        // Progress during the handshake cannot happen; any data means the connection stands.
        arm(Phase::Transferring);
    }

    QNetworkReply *m_reply;
    QTimer m_timer;
    Phase m_phase = Phase::Connecting;
    QString m_reason;
};

std::optional<HttpReply> failed(const QString &error) {
    Console::line(u"请求错误: "_s + error);
    return std::nullopt;
}

} // namespace

HttpsClient::HttpsClient() {
    ensureManager();
    refreshTls();
    Transport &transport = shared();
    transport.baseUrl = DeploymentSettings::backendBaseUrl();

    const QByteArray time = QByteArray::number(Clock::instance().nowMs());
    const QByteArray signature =
        QCryptographicHash::hash(QByteArray(ConstConfig::encrypt().toUtf8() + time), QCryptographicHash::Md5)
            .toHex();
    transport.headers.insert("verify-encrypt", signature);
    transport.headers.insert("verify-time", time);
    if (const std::optional<QString> referer = ConstConfig::cdnReferer())
        transport.headers.insert("referer", referer->toUtf8());
    else
        transport.headers.remove("referer");
}

QNetworkAccessManager &HttpsClient::transport() {
    return ensureManager();
}

QMap<QByteArray, QByteArray> HttpsClient::defaultHeaders() {
    return shared().headers;
}

QUrl HttpsClient::urlFor(const QString &path, const QVariantMap &query) {
    QUrl url = shared().baseUrl.isEmpty() ? DeploymentSettings::backendBaseUrl() : shared().baseUrl;
    QString basePath = url.path();
    if (!basePath.endsWith(u'/'))
        basePath += u'/';
    url.setPath(basePath + (path.startsWith(u'/') ? path.mid(1) : path));
    if (!query.isEmpty())
        url.setQuery(encodeQuery(query), QUrl::StrictMode);
    return url;
}

QCoro::Task<QMap<QByteArray, QByteArray>> HttpsClient::getUpdatedHeaders() {
    const QString token = co_await TokenService::getData();
    QMap<QByteArray, QByteArray> headers;
    if (!token.isEmpty())
        headers.insert("Authorization", token.toUtf8());
    co_return headers;
}

QCoro::Task<std::optional<HttpReply>> HttpsClient::get(const QString &path, const QVariantMap &query) {
    return send(Method::Get, urlFor(path, query), {});
}

QCoro::Task<std::optional<HttpReply>> HttpsClient::post(const QString &path, const QJsonObject &body) {
    return send(Method::Post, urlFor(path), QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QCoro::Task<std::optional<HttpReply>> HttpsClient::postJsonText(const QString &path, QByteArray json) {
    return send(Method::Post, urlFor(path), std::move(json));
}

QCoro::Task<std::optional<HttpReply>> HttpsClient::send(Method method, QUrl url, QByteArray body) {
    const QMap<QByteArray, QByteArray> session = co_await getUpdatedHeaders();
    Transport &transport = shared();
    if (session.contains("Authorization"))
        transport.headers.insert("Authorization", session.value("Authorization"));
    else
        transport.headers.remove("Authorization");

    QNetworkRequest request(url);
    for (auto it = transport.headers.cbegin(); it != transport.headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    request.setSslConfiguration(transport.tls);
    request.setMaximumRedirectsAllowed(maxRedirects);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(0); // the watchdog below owns the time-outs

    QNetworkAccessManager &manager = ensureManager();
    QNetworkReply *reply = nullptr;
    if (method == Method::Get) {
        reply = manager.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        reply = manager.post(request, body);
    }
    auto *watchdog = new ReplyWatchdog(reply);
    const QPointer<QNetworkReply> guard(reply);
    co_await qCoro(reply).waitForFinished();
    if (!guard)
        co_return failed(u"请求已取消"_s);
    reply->deleteLater();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!watchdog->reason().isEmpty())
        co_return failed(watchdog->reason());
    if (reply->error() != QNetworkReply::NoError)
        co_return failed(reply->errorString());
    if (status < 200 || status > 299)
        co_return failed(u"HTTP 状态 %1"_s.arg(status));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        co_return failed(u"响应不是有效的JSON: %1"_s.arg(parseError.errorString()));
    if (!document.isObject())
        co_return failed(u"响应不是JSON对象"_s);
    co_return HttpReply{status, document.object()};
}
