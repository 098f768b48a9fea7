#include "services/txim/linkPreviewService.h"

#include "services/backend/backendClient.h"
#include "services/backend/serviceTrust.h"
#include "services/txim/linkPreviewHtml.h"
#include "utils/logCategories.h"
#include "utils/maskedUrl.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

bool isHtml(const QNetworkReply &reply) {
    const QByteArray type = reply.header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    return type.startsWith("text/html") || type.startsWith("application/xhtml+xml");
}

QByteArray charsetOf(const QNetworkReply &reply) {
    const QByteArray type = reply.header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const qsizetype at = type.toLower().indexOf("charset=");
    if (at < 0)
        return {};
    QByteArray charset = type.mid(at + 8);
    if (const qsizetype end = charset.indexOf(';'); end >= 0)
        charset.truncate(end);
    return charset.trimmed().replace('"', "");
}

} // namespace

LinkPreviewService::LinkPreviewService(QNetworkAccessManager *network, TlsForUrl tls, Limits limits,
                                       QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_tls(std::move(tls))
    , m_limits(limits) {
    m_cache.setMaxCost(std::max(1, limits.cachedAddresses));
}

LinkPreviewService::~LinkPreviewService() = default;

LinkPreviewService &LinkPreviewService::shared() {
    static QPointer<LinkPreviewService> service;
    if (!service)
        service = new LinkPreviewService(BackendClient::shared().networkManager(),
                                         &ServiceTrust::configurationFor, {}, QCoreApplication::instance());
    return *service;
}

bool LinkPreviewService::isFetchable(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
           (scheme == u"http" || scheme == u"https");
}

QCoro::Task<std::optional<LinkPreviewData>> LinkPreviewService::preview(QString link) {
    QPointer<LinkPreviewService> self(this);
    while (m_inFlight.contains(link)) {
        // Someone fetches it already: its result is the answer.
        auto done = qCoro(this, &LinkPreviewService::fetched);
        const std::optional<QString> finished = co_await done;
        if (!self)
            co_return std::nullopt;
        Q_UNUSED(finished);
    }
    if (const LinkPreviewData *cached = m_cache.object(link))
        co_return cached->isEmpty() ? std::nullopt : std::optional(*cached);
    m_inFlight.insert(link);
    auto task = fetch(QUrl(link));
    std::optional<LinkPreviewData> result = co_await task;
    if (!self)
        co_return std::nullopt;
    if (result)
        result->url = link;
    m_inFlight.remove(link);
    m_cache.insert(link, new LinkPreviewData(result && !result->isEmpty() ? *result : LinkPreviewData{}));
    emit fetched(link);
    if (!result || result->isEmpty())
        co_return std::nullopt;
    co_return result;
}

QCoro::Task<std::optional<LinkPreviewData>> LinkPreviewService::fetch(QUrl url) {
    const Limits limits = m_limits;
    // The fetch outlives a service taken down meanwhile: each hop asks first.
    const QPointer<LinkPreviewService> self(this);
    // One deadline for the whole fetch, redirects included.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(limits.timeoutMs);
    for (int hop = 0;; ++hop) {
        if (!m_network || !isFetchable(url)) {
            qCDebug(lcNet) << "链接预览地址不受支持:" << maskedUrl(url);
            co_return std::nullopt;
        }
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        request.setRawHeader("Accept", "text/html,application/xhtml+xml");
        if (m_tls)
            request.setSslConfiguration(m_tls(url));
        const auto deleteLater = [](QNetworkReply *reply) { reply->deleteLater(); };
        std::unique_ptr<QNetworkReply, decltype(deleteLater)> reply(m_network->get(request), deleteLater);
        QNetworkReply *raw = reply.get();
        auto body = std::make_shared<QByteArray>();
        auto refused = std::make_shared<bool>(false);
        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, refused] {
            const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 200 && status < 300 && !isHtml(*raw)) {
                *refused = true;
                raw->abort();
            }
        });
        QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, body, limit = limits.maxBytes] {
            body->append(raw->read(limit - body->size()));
            // Enough for a page's head: the rest is not read at all.
            if (body->size() >= limit)
                raw->abort();
        });
        const QMetaObject::Connection timeUp =
            QObject::connect(&deadline, &QTimer::timeout, raw, [raw] { raw->abort(); });
        if (!raw->isFinished()) {
            auto finished = qCoro(raw, &QNetworkReply::finished);
            co_await finished;
        }
        QObject::disconnect(timeUp);
        if (!self || !deadline.isActive() || *refused)
            co_return std::nullopt;
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            const QUrl target = raw->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (!target.isValid() || hop >= limits.maxRedirects)
                co_return std::nullopt;
            url = url.resolved(target);
            continue;
        }
        const bool cut = body->size() >= limits.maxBytes;
        if (status < 200 || status >= 300 || (raw->error() != QNetworkReply::NoError && !cut))
            co_return std::nullopt;
        co_return LinkPreviewHtml::read(*body, url, charsetOf(*raw));
    }
}
