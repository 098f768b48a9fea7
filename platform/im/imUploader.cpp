/*
 * Sends one local file as the body of an HTTP POST and turns the outcome into an ImResult. Checks
 * that need no network come first; then the coroutine waits for the reply, and the HTTP status and
 * JSON body decide the code. setTarget() must have run before, or the call ends with notLoggedIn.
 * The uploader's members are used only before the wait.
 */
#include "imUploader.h"

#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

#include <memory>

using namespace Qt::StringLiterals;

namespace im {

QCoro::Task<ImResult<QJsonObject>> ImUploader::upload(Kind kind, QString localPath, QString fileName,
                                                      QString userID, QString userSig, Progress progress) {
    const bool image = kind == Kind::image;
    const qint64 limit = image ? ImLimits::maxImageBytes : ImLimits::maxFileBytes;
    if (!m_baseUrl.isValid() || m_baseUrl.isEmpty())
        co_return ImResult<QJsonObject>{ImCode::notLoggedIn, u"尚未登录即时通信服务，无法上传"_s, {}};
    // The reply reads from this file while the coroutine is suspended, and post() takes no
    // ownership, so the file has to stay open in the coroutine's frame until the reply has
    // finished.
    auto file = std::make_unique<QFile>(localPath);
    const QFileInfo info(localPath);
    if (!info.isFile() || !file->open(QIODevice::ReadOnly))
        co_return ImResult<QJsonObject>{
            ImCode::invalidParameters, u"文件不存在或无法读取："_s + localPath, {}};
    if (info.size() == 0)
        co_return ImResult<QJsonObject>{ImCode::invalidParameters, u"不能发送空文件"_s, {}};
    // A file of exactly the limit passes: 10485760 bytes is accepted for a picture, 10485761 is
    // not.
    if (info.size() > limit) {
        co_return ImResult<QJsonObject>{ImCode::fileTooLarge,
                                        image ? u"图片大小超过 10 MB，无法发送"_s
                                              : u"文件大小超过 20 MB，无法发送"_s,
                                        {}};
    }
    // Resolving replaces whatever follows the last slash of the base path: "/a/b/" gives
    // "/a/b/image", but "/a/b" gives "/a/image".
    QUrl url = m_baseUrl.resolved(QUrl(image ? u"image"_s : u"file"_s));
    QUrlQuery query;
    // QUrlQuery takes "%" sequences as already encoded, so a file really named "a%20b.png" would
    // otherwise arrive as "a b.png".
    query.addQueryItem(u"name"_s, QString::fromLatin1(QUrl::toPercentEncoding(
                                      fileName.isEmpty() ? info.fileName() : fileName)));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setSslConfiguration(m_tls);
    request.setTransferTimeout(transferTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/octet-stream"_s);
    request.setHeader(QNetworkRequest::ContentLengthHeader, info.size());
    request.setRawHeader("X-Chat-User", userID.toUtf8());
    request.setRawHeader("X-Chat-Sig", userSig.toUtf8());
    QNetworkReply *sent = m_network.post(request, file.get());
    if (progress) {
        QObject::connect(sent, &QNetworkReply::uploadProgress, sent, [progress](qint64 done, qint64 total) {
            // Reports without a known total are dropped, so a receiver can divide by it.
            if (total > 0)
                progress(done, total);
        });
    }
    // The network manager deletes its replies when it goes: never touch one that went with it.
    const QPointer<QNetworkReply> reply(sent);
    co_await qCoro(sent).waitForFinished();
    if (!reply)
        co_return ImResult<QJsonObject>{ImCode::networkError, u"上传已中止"_s, {}};
    // Deletion waits for the event loop, so the reply stays usable below as long as no further
    // co_await comes before its last use.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    if (status == 413) {
        co_return ImResult<QJsonObject>{ImCode::fileTooLarge,
                                        image ? u"图片大小超过 10 MB，无法发送"_s
                                              : u"文件大小超过 20 MB，无法发送"_s,
                                        {}};
    }
    // HTTP error statuses also set error(); status 0 means no HTTP response came at all. The
    // others go on, so that the service's own code can be read.
    if (reply->error() != QNetworkReply::NoError && status == 0)
        co_return ImResult<QJsonObject>{ImCode::networkError, u"上传失败："_s + reply->errorString(), {}};
    // Without a code in the body the status decides: 200 gives ok, 500 gives uploadFailed.
    const int code = body.value(u"code"_s).toInt(status == 200 ? ImCode::ok : ImCode::uploadFailed);
    if (status != 200 || code != ImCode::ok) {
        const QString desc = body.value(u"desc"_s).toString();
        // A body with code 0 under status 403 must not pass as success, so it becomes
        // uploadFailed; without a description the text ends in "HTTP 403".
        co_return ImResult<QJsonObject>{code == ImCode::ok ? ImCode::uploadFailed : code,
                                        u"上传失败："_s + (desc.isEmpty() ? u"HTTP %1"_s.arg(status) : desc),
                                        {}};
    }
    co_return ImResult<QJsonObject>{ImCode::ok, {}, body.value(u"data"_s).toObject()};
}

} // namespace im
