/*
 * Uploads a local file to a bucket with a signed PUT. putObject opens the file, signs the request,
 * streams the body and suspends until the reply ends; then it tells apart no HTTP answer, a status
 * other than 200, a file not read to its end, and success. Calls use the client's network manager,
 * TLS settings and credentials, so the client must outlive them.
 */
#include "oss/ossClient.h"

#include "oss/ossSignature.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QFile>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace oss {

namespace {
constexpr int transferTimeoutMs = 120'000;
}

Client::Client(Endpoints endpoints, Credentials credentials, QObject *parent)
    : QObject(parent)
    , m_endpoints(std::move(endpoints))
    , m_credentials(std::move(credentials))
    , m_tls(QSslConfiguration::defaultConfiguration())
    , m_network(new QNetworkAccessManager(this)) {
    // The extra certificates join the default ones rather than replace them.
    m_tls.addCaCertificates(m_endpoints.extraCaCertificates);
    m_tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

Client::~Client() = default;

// The key is resolved as a relative reference, so a base path needs its closing slash: "/files/"
// with "a.jpg" gives "/files/a.jpg", but "/files" gives "/a.jpg".
QUrl Client::publicUrl(const QString &key) const {
    return m_endpoints.publicBaseUrl.resolved(QUrl(key));
}

QCoro::Task<Result<QUrl>> Client::putObject(QString key, QString localPath,
                                            std::function<void(qint64 sent, qint64 total)> progress) {
    // Qt reads the body from this device while the request runs, so the file lives in the
    // coroutine's frame across the wait.
    auto file = std::make_unique<QFile>(localPath);
    if (!file->open(QIODevice::ReadOnly))
        co_return Failure{FailureKind::LocalFile, 0, {}, file->errorString()};
    const qint64 size = file->size();

    // The unescaped path serves both the signature and the URL, so both name the same object.
    // DecodedMode leaves the escaping to QUrl, and a path in the endpoint is replaced.
    const QByteArray resource = '/' + m_endpoints.bucket.toUtf8() + '/' + key.toUtf8();
    QUrl url = m_endpoints.endpoint;
    url.setPath(QString::fromUtf8(resource), QUrl::DecodedMode);
    const QByteArray contentType =
        QMimeDatabase().mimeTypeForFile(localPath, QMimeDatabase::MatchExtension).name().toLatin1();
    const QByteArray date = httpDate(QDateTime::currentDateTimeUtc());
    const Headers ossHeaders{{"x-oss-object-acl", "public-read"},
                             {"x-oss-security-token", m_credentials.securityToken.toUtf8()}};
    // The content type, date and x-oss- headers signed here must go out below with the same
    // values, or the service computes a different signature. The MD5 field is empty because no
    // Content-MD5 header is sent.
    const QByteArray signed_ = signature(m_credentials.accessKeySecret,
                                         stringToSign("PUT", {}, contentType, date, ossHeaders, resource));

    QNetworkRequest request(url);
    request.setSslConfiguration(m_tls);
    request.setTransferTimeout(transferTimeoutMs);
    // A redirect is not followed; its 3xx status ends as a failure below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setHeader(QNetworkRequest::ContentLengthHeader, size);
    request.setRawHeader("Date", date);
    for (const auto &[name, value] : ossHeaders)
        request.setRawHeader(name, value);
    request.setRawHeader("Authorization", "OSS " + m_credentials.accessKeyId.toUtf8() + ':' + signed_);

    QNetworkReply *reply = m_network->put(request, file.get());
    // Qt reports (0, 0) once the body is out; only growth is passed on.
    auto reported = std::make_shared<qint64>(0);
    // The counter is shared so that the check after the reply can see what was last passed on.
    if (progress)
        connect(reply, &QNetworkReply::uploadProgress, this, [progress, size, reported](qint64 sent, qint64) {
            if (sent <= *reported)
                return;
            *reported = std::min(sent, size);
            progress(*reported, size);
        });
    // A finished reply does not emit finished() again, so waiting for it would never resume.
    if (!reply->isFinished()) {
        auto done = qCoro(reply, &QNetworkReply::finished);
        co_await done;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray body = reply->readAll();
    const QString transportError = reply->errorString();
    const bool bodyAllSent = file->pos() == size || file->atEnd();
    reply->deleteLater();

    if (!status.isValid())
        co_return Failure{FailureKind::Transport, 0, {}, transportError};
    if (status.toInt() != 200)
        co_return failureFromErrorBody(status.toInt(), body);
    // A file that shrank while it was sent would leave the stored object short.
    if (!bodyAllSent)
        co_return Failure{FailureKind::LocalFile, 200, {}, u"文件在上传时被修改"_s};
    // If the last report was 900 of 1000, the caller still gets 1000 of 1000. An empty file gets
    // no call, since 0 < 0 is false.
    if (progress && *reported < size)
        progress(size, size);
    co_return publicUrl(key);
}

} // namespace oss
