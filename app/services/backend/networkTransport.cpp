/*
 * Sends one backend request over Qt's network stack and turns whatever happens into a
 * TransportReply. send() first drops pooled connections if the extra certificates changed, then
 * builds the request with its own TLS setup, redirect rule and headers, and suspends until the
 * reply finishes. A watchdog attached to the reply enforces the two time-outs by aborting it.
 * Afterwards the abort reason, the Qt error and the HTTP status are weighed in a fixed order to
 * decide between a failure and an answer with a body.
 */
#include "services/backend/networkTransport.h"

#include "services/backend/serviceTrust.h"
#include "services/settings/deploymentSettings.h"
#include "utils/maskedUrl.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Aborts a reply that takes too long to connect or goes quiet while sending or receiving.
// QNetworkAccessManager has no connect time-out, and its transfer time-out counts from the start
// of the operation, so the two phases are watched here: connecting (TCP and TLS) from the moment
// the socket starts, then each gap between signs of progress.
class ReplyWatchdog : public QObject {
public:
    // As a child of the reply, the watchdog is destroyed with it, so m_reply stays valid for the
    // watchdog's whole life.
    explicit ReplyWatchdog(QNetworkReply *reply)
        : QObject(reply)
        , m_reply(reply) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The kind is stored before abort(), because aborting finishes the reply and send()
            // then reads fired() to tell a time-out from another cancellation.
            m_fired = m_phase == Phase::Connecting ? TransportFailure::ConnectTimeout
                                                   : TransportFailure::ReceiveTimeout;
            m_reply->abort();
        });
        connect(reply, &QNetworkReply::socketStartedConnecting, this, [this] { arm(Phase::Connecting); });
        connect(reply, &QNetworkReply::encrypted, this, [this] { arm(Phase::Transferring); });
        connect(reply, &QNetworkReply::uploadProgress, this, [this] { arm(Phase::Transferring); });
        connect(reply, &QNetworkReply::requestSent, this, [this] { arm(Phase::Transferring); });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { arm(Phase::Transferring); });
        connect(reply, &QNetworkReply::downloadProgress, this, [this] { arm(Phase::Transferring); });
        connect(reply, &QNetworkReply::redirected, this, [this] { arm(Phase::Transferring); });
        // Once the reply has finished, the timer must not fire while send() is still reading the
        // result.
        connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
    }

    // None unless the watchdog aborted the reply.
    TransportFailure fired() const { return m_fired; }

private:
    enum class Phase { Connecting, Transferring };

    // Starting a running timer restarts it, so the limit applies to each gap and not to the total.
    // With data arriving at 3 s and 7 s the transfer goes on, as no gap reaches 5 s.
    void arm(Phase phase) {
        m_phase = phase;
        m_timer.start(phase == Phase::Connecting ? NetworkTransport::connectTimeoutMs
                                                 : NetworkTransport::receiveTimeoutMs);
    }

    QNetworkReply *m_reply;
    QTimer m_timer;
    Phase m_phase = Phase::Connecting;
    TransportFailure m_fired = TransportFailure::None;
};

// Used only when no HTTP status arrived; kinds without a case of their own, such as a closed
// connection, become Other.
TransportFailure classify(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return TransportFailure::Refused;
    case QNetworkReply::HostNotFoundError:
        return TransportFailure::HostNotFound;
    case QNetworkReply::TimeoutError:
        return TransportFailure::ReceiveTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return TransportFailure::Tls;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return TransportFailure::Redirect;
    default:
        return TransportFailure::Other;
    }
}

} // namespace

NetworkTransport::NetworkTransport()
    : m_manager(new QNetworkAccessManager) {
    // Covers requests that others issue through networkManager() without a redirect policy of
    // their own.
    m_manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

NetworkTransport::~NetworkTransport() {
    // QPointer does not own its object, so the manager is deleted here by hand.
    delete m_manager.data();
}

QNetworkAccessManager *NetworkTransport::networkManager() {
    return m_manager;
}

void NetworkTransport::forgetConnectionsIfTrustChanged() {
    const QList<QSslCertificate> extra = DeploymentSettings::extraCaCertificates();
    // An unchanged list keeps the pooled connections. The first call with no extra certificates
    // also ends here, since m_trustedExtra starts empty.
    if (extra == m_trustedExtra)
        return;
    m_trustedExtra = extra;
    m_manager->clearConnectionCache();
}

// The request is taken by value, so its URL is still there for the failure texts after the
// suspension.
QCoro::Task<TransportReply> NetworkTransport::send(TransportRequest request) {
    forgetConnectionsIfTrustChanged();
    QNetworkRequest outgoing(request.url);
    for (const auto &[name, value] : request.headers)
        outgoing.setRawHeader(name, value);
    outgoing.setSslConfiguration(ServiceTrust::configurationFor(request.url));
    outgoing.setMaximumRedirectsAllowed(maxRedirects);
    // Qt's default (no-less-safe) policy would carry "Authorization" to any https host.
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::SameOriginRedirectPolicy);
    outgoing.setTransferTimeout(0); // the watchdog owns the time-outs

    QNetworkReply *reply = nullptr;
    if (request.method == "POST") {
        outgoing.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        reply = m_manager->post(outgoing, request.body);
    } else {
        reply = m_manager->get(outgoing);
    }
    auto *watchdog = new ReplyWatchdog(reply);
    const QPointer<QNetworkReply> guard(reply);
    co_await qCoro(reply).waitForFinished();
    TransportReply result;
    // The reply can be destroyed during the wait, for instance together with its manager. The
    // watchdog is gone with it, so neither pointer may be used from here.
    if (!guard) {
        result.failure = TransportFailure::Other;
        result.detail = u"请求已取消 "_s + maskedUrl(request.url);
        co_return result;
    }
    // Deletion waits for the event loop, so the reply and its watchdog stay readable below as long
    // as no further co_await is added.
    reply->deleteLater();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    // The watchdog comes first because its abort shows up as a plain cancellation, which
    // classify() would call Other. An HTTP error such as 404 also sets a Qt error, but with status
    // 404 it matches no branch, so the failure stays None and the caller gets status and body.
    if (watchdog->fired() != TransportFailure::None)
        result.failure = watchdog->fired();
    else if (error != QNetworkReply::NoError && result.status == 0)
        result.failure = classify(error);
    else if (error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError)
        result.failure = TransportFailure::Redirect;
    else if (error != QNetworkReply::NoError && (result.status >= 200 && result.status <= 299))
        result.failure = TransportFailure::Other; // the answer broke off
    if (result.failure != TransportFailure::None) {
        const int timeout =
            result.failure == TransportFailure::ConnectTimeout ? connectTimeoutMs : receiveTimeoutMs;
        // Qt can report a time-out of its own, also mapped to ReceiveTimeout. The limit in ms is
        // printed only when the watchdog enforced it; otherwise the Qt error number is.
        const bool timedOut = result.failure == TransportFailure::ConnectTimeout ||
                              (result.failure == TransportFailure::ReceiveTimeout &&
                               watchdog->fired() != TransportFailure::None);
        result.detail =
            transportFailureText(result.failure) +
            (timedOut ? u" (%1 ms)"_s.arg(timeout) : u" (QNetworkReply 错误 %1)"_s.arg(int(error))) + u' ' +
            maskedUrl(reply->url());
        co_return result;
    }
    result.body = reply->readAll();
    co_return result;
}
