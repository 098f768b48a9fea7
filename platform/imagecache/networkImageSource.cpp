#include "imagecache/networkImageSource.h"

#include "imagecache/imageCacheLog.h"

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

QCoro::Task<std::optional<QByteArray>> NetworkImageSource::fetch(QUrl url) {
    if (!m_transport)
        co_return std::nullopt;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(m_transferTimeoutMs);
    if (m_tls)
        request.setSslConfiguration(m_tls(url));
    QNetworkReply *reply = m_transport->get(request);
    const qint64 limit = m_maxBytes;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, limit](qint64 received, qint64 total) {
                         if (received > limit || total > limit)
                             reply->abort();
                     });

    // From here on only locals: the source may be gone when the reply finishes.
    auto finished = qCoro(reply, &QNetworkReply::finished);
    co_await finished;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->bytesAvailable() > limit) {
        qCWarning(lcImageCache) << "图片过大，已放弃:" << loggable(url) << reply->bytesAvailable();
        co_return std::nullopt;
    }
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        qCWarning(lcImageCache) << "图片下载失败:" << loggable(url) << status
                                << reply->error(); // errorString() repeats the query
        co_return std::nullopt;
    }
    co_return reply->readAll();
}
