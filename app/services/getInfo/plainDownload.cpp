#include "services/getInfo/plainDownload.h"

#include "services/backend/backendClient.h"
#include "services/backend/networkTransport.h"
#include "services/backend/serviceTrust.h"
#include "utils/maskedUrl.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <memory>

using namespace Qt::StringLiterals;

QCoro::Task<PlainDownload> PlainDownload::get(QUrl url, std::function<void(qint64, qint64)> progress) {
    PlainDownload result;
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http")) {
        result.error = u"无效的下载地址"_s;
        co_return result;
    }
    QNetworkAccessManager *manager = BackendClient::shared().networkManager();
    if (!manager) {
        result.error = u"网络不可用"_s;
        co_return result;
    }
    QNetworkRequest request(url);
    // No credentials go out with a plain download, so any equally safe target may be followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(NetworkTransport::maxRedirects);
    request.setTransferTimeout(stallTimeoutMs);
    request.setSslConfiguration(ServiceTrust::configurationFor(url));

    // The reply goes with this coroutine, whatever way it ends; later, not at once: the coroutine
    // resumes inside the reply's own "finished" signal.
    const auto deleteLater = [](QNetworkReply *reply) { reply->deleteLater(); };
    std::unique_ptr<QNetworkReply, decltype(deleteLater)> reply(manager->get(request), deleteLater);
    QNetworkReply *raw = reply.get();
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, &result, &progress] {
        if (raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return;
        result.body += raw->readAll();
        if (progress) {
            const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
            progress(result.body.size(), length.isValid() ? length.toLongLong() : -1);
        }
    });
    co_await qCoro(raw).waitForFinished();

    result.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (result.status == 200)
        result.body += raw->readAll();
    else
        result.body = raw->readAll();
    if (raw->error() != QNetworkReply::NoError && !(result.status != 0 && result.status != 200))
        // Qt's own text repeats the whole address, query and all.
        result.error = u"QNetworkReply 错误 %1 %2"_s.arg(int(raw->error())).arg(maskedUrl(raw->url()));
    co_return result;
}
