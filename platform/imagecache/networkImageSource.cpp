/*
 * Fetches one picture's bytes with a coroutine that loops once per address. Each pass checks the
 * address, sends a GET, waits for the reply and then either moves on to the redirect target, gives
 * up or returns the body. Failures come back as an empty optional, not an exception, so a caller
 * has one case to handle. The size limit is watched while data arrives and tested again once the
 * reply has finished.
 */
#include "imagecache/networkImageSource.h"

#include "imagecache/imageCacheLog.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoro/QCoroSignal>

namespace {

// URLs of pictures may carry access tokens: never log the query.
QString loggable(const QUrl &url) {
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

} // namespace

NetworkImageSource::NetworkImageSource(QNetworkAccessManager *transport, qint64 maxBytes,
                                       int transferTimeoutMs)
    : m_transport(transport)
    , m_maxBytes(maxBytes)
    , m_transferTimeoutMs(transferTimeoutMs) {}

bool NetworkImageSource::isFetchable(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QCoro::Task<std::optional<QByteArray>> NetworkImageSource::fetch(QUrl url) {
    const qint64 limit = m_maxBytes;
    for (int hop = 0;; ++hop) {
        if (!m_transport)
            co_return std::nullopt;
        if (!isFetchable(url)) {
            qCWarning(lcImageCache) << "图片地址不受支持:" << loggable(url);
            co_return std::nullopt;
        }
        QNetworkRequest request(url);
        // Followed here, so that every hop is checked and gets the trust chosen for its address.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(m_transferTimeoutMs);
        if (m_tls)
            request.setSslConfiguration(m_tls(url));
        QNetworkReply *reply = m_transport->get(request);
        // The total is -1 while the size is unknown, so the received count has to be compared as
        // well. abort() also makes the reply emit finished, which ends the wait below.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, limit](qint64 received, qint64 total) {
                             if (received > limit || total > limit)
                                 reply->abort();
                         });

        // From here on only locals: the source may be gone when the reply finishes.
        auto finished = qCoro(reply, &QNetworkReply::finished);
        co_await finished;
        // Deletion waits for the event loop, so the reply can still be read below.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (status >= 300 && status < 400 && target.isValid()) {
            const QUrl next = url.resolved(target);
            const bool downgrade = url.scheme().toLower() == QLatin1String("https") &&
                                   next.scheme().toLower() != QLatin1String("https");
            // Hop 0 is the first request: redirects seen at hops 0 to 4 are followed, and one at
            // hop 5 is refused, after six requests.
            if (hop >= maxRedirects || downgrade) {
                qCWarning(lcImageCache) << "图片重定向被拒绝:" << loggable(url) << loggable(next);
                co_return std::nullopt;
            }
            url = next;
            continue;
        }
        if (reply->bytesAvailable() > limit) {
            qCWarning(lcImageCache) << "图片过大，已放弃:" << loggable(url) << reply->bytesAvailable();
            co_return std::nullopt;
        }
        // Without an HTTP answer the status converts to 0 and fails here too.
        if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
            qCWarning(lcImageCache) << "图片下载失败:" << loggable(url) << status
                                    << reply->error(); // errorString() repeats the query
            co_return std::nullopt;
        }
        co_return reply->readAll();
    }
}
