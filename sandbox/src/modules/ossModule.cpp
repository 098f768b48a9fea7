/*
 * Serves an object store over HTTP, along with the session endpoints that hand out its credentials
 * and report its usage. Object bytes lie in files under the data directory, while their metadata
 * and the temporary credentials lie in two SQL tables. A client first gets credentials from
 * get_oss_auth; authorize() later reads that row to check a PUT, or a GET of an object whose ACL
 * is not public. Writes go through storeObject(), file first and row second, so getObject() starts
 * from the row and expects the file to be there. Object requests are refused with XML replies
 * passed back as values, whereas the session endpoints throw ApiError.
 */
#include "ossModule.h"

#include "core/jsonResponse.h"
#include "core/signature.h"
#include "ossWatermark.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QMessageAuthenticationCode>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrlQuery>

#include <cmath>
#include <variant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// 64 MiB, or 67,108,864 bytes, for PUT bodies; GET keeps the router's default. An upload is held
// in memory as one byte array while it is written and hashed.
constexpr qint64 objectBodyLimit = 64LL * 1024 * 1024;

// The service's error body: <Error><Code/><Message/><RequestId/><HostId/></Error>.
HttpResponse xmlError(int status, const QString &code, const QString &message) {
    HttpResponse response;
    response.status = status;
    response.contentType = "application/xml";
    // Both texts are escaped because a message can come from elsewhere, such as the watermark
    // parser or the image writer, and a bare < or & would break the XML.
    response.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>\n  <Code>" +
                    code.toHtmlEscaped().toUtf8() + "</Code>\n  <Message>" +
                    message.toHtmlEscaped().toUtf8() + "</Message>\n  <RequestId>" + randomHex(12).toUtf8() +
                    "</RequestId>\n  <HostId>127.0.0.1</HostId>\n</Error>\n";
    return response;
}

// The routes take this name once, at registration, while signatures and public paths read it at
// each call, so it has to stay the same while the sandbox runs.
QString bucketName(const SandboxContext &context) {
    return context.settings().appConfig().value(u"OssBucketName"_s).toString();
}

QString objectFile(const SandboxContext &context, const QString &key) {
    // The file name is the key's SHA-256 in hex, 64 characters, so slashes, odd characters and
    // long keys never reach the file system. The key cannot be read back from the name; only the
    // oss_objects row ties the two together.
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
    return QDir(context.dataDir()).filePath(u"oss/objects/"_s + name);
}

// The independent check of the client's signature (same rule as the service's, written apart):
// VERB, Content-MD5, Content-Type, the date line, the sorted lower-case x-oss-* headers and the
// resource with its signed sub-resources.
QByteArray expectedSignature(const HttpRequest &request, const QByteArray &dateLine,
                             const QByteArray &resource, const QString &secret) {
    // The prefix test is case-sensitive, so it relies on request.headers holding lower-case names.
    // Sorting makes the signed text independent of the order in which the headers arrived.
    QList<std::pair<QByteArray, QByteArray>> ossHeaders;
    for (const auto &[name, value] : request.headers)
        if (name.startsWith("x-oss-"))
            ossHeaders.append({name, value.trimmed()});
    std::sort(ossHeaders.begin(), ossHeaders.end());
    // Each of these four fields keeps its line even when it is empty. A PUT of image/png without
    // an MD5 gives PUT, an empty line, image/png and then the date line.
    QByteArray text = request.method + '\n' + request.header("content-md5") + '\n' +
                      request.header("content-type") + '\n' + dateLine + '\n';
    for (const auto &[name, value] : ossHeaders)
        text += name + ':' + value + '\n';
    // The resource comes last without a newline after it; the header lines before it each end in
    // one, so it needs no separator either.
    text += resource;
    // HMAC-SHA1 yields 20 bytes, which are 28 Base64 characters; authorize() compares this text,
    // not the raw bytes, with the offered signature.
    return QMessageAuthenticationCode::hash(text, secret.toUtf8(), QCryptographicHash::Sha1).toBase64();
}

// What a request offers as its credentials: the Authorization header (with Date or x-oss-date)
// or, for a link handed to someone else, the signed query (OSSAccessKeyId, Expires, Signature,
// security-token).
struct OfferedCredentials {
    QString keyId;
    QByteArray signature;
    QByteArray securityToken;
    // Enters the signed text exactly as received: the date header's value or, for a signed link,
    // the digits of Expires.
    QByteArray dateLine;
    QByteArray resource;
    // Counted from the epoch. Unset for header-signed requests, which makes authorize() skip the
    // link's expiry check.
    std::optional<qint64> expiresSeconds; // the signed query's own expiry
};

// Only collects what the request claims; authorize() does the checking. The Authorization header
// wins, since the query is looked at only when that header is empty. The result is either the
// credentials or a finished 403 reply that the caller passes on.
std::variant<OfferedCredentials, HttpResponse> offeredCredentials(const HttpRequest &request,
                                                                  const QString &bucket, const QString &key) {
    const QByteArray resource = '/' + bucket.toUtf8() + '/' + key.toUtf8();
    const QUrlQuery query = request.query();
    const QByteArray authorization = request.header("authorization");
    if (authorization.isEmpty() && query.hasQueryItem(u"OSSAccessKeyId"_s)) {
        OfferedCredentials offered;
        offered.keyId = query.queryItemValue(u"OSSAccessKeyId"_s, QUrl::FullyDecoded);
        offered.signature = query.queryItemValue(u"Signature"_s, QUrl::FullyDecoded).toUtf8();
        offered.securityToken = query.queryItemValue(u"security-token"_s, QUrl::FullyDecoded).toUtf8();
        bool expiresOk = false;
        const QString expires = query.queryItemValue(u"Expires"_s, QUrl::FullyDecoded);
        offered.expiresSeconds = expires.toLongLong(&expiresOk);
        // A missing Expires reads as empty text, which fails to parse just as letters would, so
        // one test covers both.
        if (!expiresOk)
            return xmlError(403, u"AccessDenied"_s, u"Expires is required and must be seconds."_s);
        offered.dateLine = expires.toUtf8();
        // The sub-resources a signed link covers, sorted by name, with their decoded values.
        QByteArray subResources;
        // The list itself is in sorted order, and a further name must be put in its sorted place.
        // With both present the resource ends in ?security-token=T&x-oss-process=P, so changing
        // the processing of a signed link breaks its signature.
        for (const QString &name : {u"security-token"_s, u"x-oss-process"_s}) {
            if (!query.hasQueryItem(name))
                continue;
            subResources += (subResources.isEmpty() ? '?' : '&') + name.toUtf8() + '=' +
                            query.queryItemValue(name, QUrl::FullyDecoded).toUtf8();
        }
        offered.resource = resource + subResources;
        return offered;
    }
    // The expected form is "OSS keyId:signature". As the four leading characters hold no colon,
    // the one found here must lie in the part after them, so the splits below always find it.
    if (!authorization.startsWith("OSS ") || !authorization.contains(':'))
        return xmlError(403, u"AccessDenied"_s, u"You have no right to access this object."_s);
    const QByteArray credential = authorization.mid(4);
    OfferedCredentials offered;
    offered.keyId = QString::fromUtf8(credential.left(credential.indexOf(':')));
    offered.signature = credential.mid(credential.indexOf(':') + 1);
    offered.securityToken = request.header("x-oss-security-token");
    // x-oss-date stands in for Date (a client library that cannot set Date sends it).
    offered.dateLine =
        request.header("date").isEmpty() ? request.header("x-oss-date") : request.header("date");
    if (offered.dateLine.isEmpty())
        return xmlError(403, u"AccessDenied"_s, u"Date header is required."_s);
    offered.resource = resource;
    return offered;
}

// The success side of authorize(): the user the credentials row was issued to, not an id the
// request claims.
struct Signer {
    qint64 userId = 0;
};

// Checks the offered credentials, the security token and that the key lies under the prefix the
// credentials were handed out for; the refusal as the service words it otherwise.
std::variant<Signer, HttpResponse> authorize(const HttpRequest &request, SandboxContext &context,
                                             const QString &key) {
    // The key id only selects a row; the token, both expiry times, the signature and the prefix
    // are then checked in that order, and the first failure decides the reply.
    const auto offer = offeredCredentials(request, bucketName(context), key);
    if (const auto *refusal = std::get_if<HttpResponse>(&offer))
        return *refusal;
    const OfferedCredentials &offered = std::get<OfferedCredentials>(offer);
    QSqlQuery row =
        runSql(context.db(),
               u"SELECT secret, security_token, user_id, expires_ms, key_prefix FROM oss_credentials "
               u"WHERE access_key_id = ?"_s,
               {offered.keyId});
    if (!row.next())
        return xmlError(403, u"InvalidAccessKeyId"_s,
                        u"The OSS Access Key Id you provided does not exist in our records."_s);
    if (!Signature::constantTimeEquals(offered.securityToken, row.value(1).toString().toUtf8()))
        return xmlError(403, u"InvalidSecurityToken"_s, u"The security token you provided is invalid."_s);
    // Milliseconds on the sandbox clock, and the exact moment of expiry already counts as expired.
    // Credentials issued with a lifetime of 0 are therefore refused from the start.
    if (row.value(3).toLongLong() <= context.clock().nowMs())
        return xmlError(403, u"SecurityTokenExpired"_s, u"The security token you provided has expired."_s);
    // The link's time is in seconds and is scaled for the comparison: Expires 100 still passes at
    // 100,000 ms and fails at 100,001. The credentials' own expiry was tested above, so a link
    // never outlives the credentials that signed it.
    if (offered.expiresSeconds && *offered.expiresSeconds * 1000 < context.clock().nowMs())
        return xmlError(403, u"AccessDenied"_s, u"Request has expired."_s);
    if (!Signature::constantTimeEquals(
            offered.signature,
            expectedSignature(request, offered.dateLine, offered.resource, row.value(0).toString())))
        return xmlError(403, u"SignatureDoesNotMatch"_s,
                        u"The request signature we calculated does not match the signature you provided."_s);
    // startsWith() is true for an empty prefix, hence the separate test; without it, rows that
    // predate the key_prefix column would reach the whole bucket.
    const QString prefix = row.value(4).toString();
    if (prefix.isEmpty() || !key.startsWith(prefix))
        return xmlError(403, u"AccessDenied"_s, u"The object is outside what these credentials may reach."_s);
    return Signer{row.value(2).toLongLong()};
}

// The part of the bucket a user's credentials reach.
QString keyPrefixOf(qint64 userId) {
    // The closing slash matters: user 1's prefix resource/uploads/1/ does not match
    // resource/uploads/12/a.jpg, which it would without the slash.
    return u"resource/uploads/%1/"_s.arg(userId);
}

} // namespace

QList<Migration> OssModule::migrations() const {
    // The second step alters a table that the first creates, so their order is fixed. SQLite
    // accepts a NOT NULL column on an existing table only with a default that is not null.
    return {{
                u"CREATE TABLE oss_credentials (access_key_id TEXT PRIMARY KEY, secret TEXT NOT NULL, "
                u"security_token TEXT NOT NULL, user_id INTEGER NOT NULL, expires_ms INTEGER NOT NULL)"_s,
                u"CREATE TABLE oss_objects (object_key TEXT PRIMARY KEY, size INTEGER NOT NULL, "
                u"content_type TEXT NOT NULL, acl TEXT NOT NULL, user_id INTEGER NOT NULL, "
                u"updated_ms INTEGER NOT NULL)"_s,
            },
            {
                // The key prefix the credentials reach (credentials without one reach nothing).
                u"ALTER TABLE oss_credentials ADD COLUMN key_prefix TEXT NOT NULL DEFAULT ''"_s,
            }};
}

void OssModule::registerRoutes(Router &router) {
    // Holds the slash on both sides of the bucket name, so cutting its length off the path leaves
    // the bare key: /bucket/a/b.jpg becomes a/b.jpg.
    const QString prefix = u'/' + bucketName(router.context()) + u'/';
    // Wraps a handler member so that PUT and GET share the same key extraction and checks; both
    // handlers can count on a key that passed them.
    const auto objectRoute = [this, prefix](auto member) {
        return [this, prefix, member](const HttpRequest &request, SandboxContext &context) {
            const QString key = request.path.mid(prefix.size());
            // Only a whole ".." segment is refused; a name such as a..b.jpg passes. Without this
            // test a key could match a user's prefix and still spell a way out of it.
            if (key.isEmpty() || key.contains(u"//"_s) || key.split(u'/').contains(u".."_s))
                return xmlError(400, u"InvalidObjectName"_s, u"The specified object name is not valid."_s);
            return (this->*member)(request, context, key);
        };
    };
    router.raw("PUT", prefix, objectRoute(&OssModule::putObject), objectBodyLimit, true);
    router.raw("GET", prefix, objectRoute(&OssModule::getObject), Router::defaultBodyLimit, true);

    // Temporary credentials for the signed-in user, valid for the configured lifetime.
    router.get(
        u"mobileapp/common/aliupload/get_oss_auth"_s, Access::Session, [this](ApiCall &call) -> ApiReply {
            // A session may ask only for its own id, and the row and prefix below are built from
            // the session's id rather than the parameter.
            if (call.queryInteger(u"user_id"_s) != call.userId())
                throw ApiError::forbidden(u"无权获取该用户的上传授权"_s);
            // Every call adds a new row and leaves earlier ones alone, so credentials handed out
            // before keep working until their own expiry.
            const QString keyId = u"STS."_s + randomAlphanumeric(24);
            const QString secret = randomAlphanumeric(40);
            const QString token = randomAlphanumeric(120);
            // Fixed at issue in milliseconds: a lifetime of 3600 adds 3,600,000 to the clock. A
            // later change of the setting does not touch rows already stored.
            const qint64 expires = call.nowMs() + m_credentialLifetimeSeconds * 1000;
            const QString prefix = keyPrefixOf(call.userId());
            runSql(
                call.db(),
                u"INSERT INTO oss_credentials (access_key_id, secret, security_token, user_id, expires_ms, "
                u"key_prefix) VALUES (?, ?, ?, ?, ?, ?)"_s,
                {keyId, secret, token, call.userId(), expires, prefix});
            return QJsonObject{
                {u"accessKeyId"_s, keyId},
                {u"keyPrefix"_s, prefix},
                {u"access KeySecret"_s, secret},
                {u"securityToken"_s, token},
                {u"expiration"_s, QDateTime::fromMSecsSinceEpoch(expires, Qt::UTC).toString(Qt::ISODate)}};
        });

    // The user's storage: every object the user wrote to the bucket, newest first.
    router.get(
        u"mobileapp/user/cloud_space/get_space_detail"_s, Access::Session, [](ApiCall &call) -> ApiReply {
            if (call.queryInteger(u"user_id"_s) != call.userId())
                throw ApiError::forbidden(u"无权查看该用户的云空间"_s);
            // The rowid settles the order of objects written in the same millisecond and also
            // serves as target_id. Overwriting an object updates its row in place, so its id stays
            // the same.
            QSqlQuery rows =
                runSql(call.db(),
                       u"SELECT rowid, object_key, size, updated_ms FROM oss_objects WHERE user_id = ? "
                       u"ORDER BY updated_ms DESC, rowid DESC"_s,
                       {call.userId()});
            QJsonArray detail;
            qint64 total = 0;
            while (rows.next()) {
                total += rows.value(2).toLongLong();
                // The title is the part of the key after its last slash, so
                // resource/uploads/7/a.jpg shows as a.jpg. The stored milliseconds are cut to
                // whole seconds.
                detail.append(QJsonObject{{u"total_size"_s, rows.value(2).toLongLong()},
                                          {u"target_type"_s, 1},
                                          {u"target_id"_s, rows.value(0).toLongLong()},
                                          {u"title"_s, rows.value(1).toString().section(u'/', -1)},
                                          {u"updatetime"_s, rows.value(3).toLongLong() / 1000}});
            }
            const double pricePerGiB =
                call.context().settings().appConfig().value(u"CloudPricePerGB"_s).toDouble();
            // Rounds to two decimals by scaling to hundredths and back: 1.5 GiB at a price of 0.25
            // is 0.375, then 37.5, rounded to 38, which gives 0.38. A small total can come out as
            // 0.
            const double expense =
                std::round(double(total) / (1024.0 * 1024 * 1024) * pricePerGiB * 100) / 100;
            return QJsonObject{{u"contentFileSize"_s, 0},
                               {u"orderFileSize"_s, total},
                               {u"spaceDetail"_s, detail},
                               {u"totalSpaceSize"_s, total},
                               {u"monthCloudExpense"_s, expense}};
        });
    registerHelpers(router);
}

bool OssModule::storeObject(SandboxContext &context, const QString &key, const QByteArray &bytes,
                            const QString &contentType, const QString &acl, qint64 userId) {
    const QString path = objectFile(context, key);
    // The result needs no test of its own, because a directory that is still missing makes open()
    // fail below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a write that fails
    // halfway leaves the previous content of the object whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    // Reached only once the file is in place, so a failed write leaves the table as it was. On a
    // known key the update replaces the owner too, so a caller that must respect ownership has to
    // check it beforehand, as putObject() does.
    runSql(context.db(),
           u"INSERT INTO oss_objects (object_key, size, content_type, acl, user_id, updated_ms) "
           u"VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(object_key) DO UPDATE SET size = excluded.size, "
           u"content_type = excluded.content_type, acl = excluded.acl, user_id = excluded.user_id, "
           u"updated_ms = excluded.updated_ms"_s,
           {key, qint64(bytes.size()), contentType, acl, userId, context.clock().nowMs()});
    return true;
}

QString OssModule::publicPath(const SandboxContext &context, const QString &key) {
    return bucketName(context) + u'/' + key;
}

HttpResponse OssModule::putObject(const HttpRequest &request, SandboxContext &context, const QString &key) {
    // Comes before the other checks, so an unauthorized request learns nothing about the ACL rules
    // or who owns the key.
    const auto signer = authorize(request, context, key);
    if (const auto *refusal = std::get_if<HttpResponse>(&signer))
        return *refusal;
    const QByteArray acl = request.header("x-oss-object-acl");
    if (!acl.isEmpty() && acl != "private" && acl != "public-read" && acl != "public-read-write" &&
        acl != "default")
        return xmlError(400, u"InvalidArgument"_s, u"no such object access control exists"_s);
    // Another user's object is never replaced, wherever its key lies.
    QSqlQuery owner = runSql(context.db(), u"SELECT user_id FROM oss_objects WHERE object_key = ?"_s, {key});
    // No row means a new key, which passes. The prefix alone does not settle ownership, since
    // storeObject() accepts any key with any user id.
    if (owner.next() && owner.value(0).toLongLong() != std::get<Signer>(signer).userId)
        return xmlError(403, u"AccessDenied"_s, u"The object belongs to another user."_s);

    // An absent ACL header is stored as private. The value "default" is stored as it stands, and
    // getObject() asks for a signature there too, because it exempts only the two public values.
    if (!storeObject(context, key, request.body, QString::fromUtf8(request.header("content-type")),
                     QString::fromLatin1(acl.isEmpty() ? QByteArray("private") : acl),
                     std::get<Signer>(signer).userId))
        return xmlError(500, u"InternalError"_s, u"could not store the object"_s);
    HttpResponse response;
    response.contentType = "text/plain";
    // The ETag is the body's MD5 in upper-case hex, inside double quotes that are part of the
    // value.
    response.headers.append(
        {"ETag",
         '"' + QCryptographicHash::hash(request.body, QCryptographicHash::Md5).toHex().toUpper() + '"'});
    return response;
}

HttpResponse OssModule::getObject(const HttpRequest &request, SandboxContext &context, const QString &key) {
    QSqlQuery row =
        runSql(context.db(), u"SELECT content_type, acl FROM oss_objects WHERE object_key = ?"_s, {key});
    if (!row.next())
        return xmlError(404, u"NoSuchKey"_s, u"The specified key does not exist."_s);
    const QString acl = row.value(1).toString();
    // Any ACL other than these two needs credentials, so an unknown value falls on the private
    // side.
    if (acl != u"public-read"_s && acl != u"public-read-write"_s) {
        const auto signer = authorize(request, context, key);
        if (const auto *refusal = std::get_if<HttpResponse>(&signer))
            return *refusal;
    }
    QFile file(objectFile(context, key));
    // The row was found, so a file that cannot be opened is an internal error and not a 404.
    if (!file.open(QIODevice::ReadOnly))
        return xmlError(500, u"InternalError"_s, u"object data missing"_s);
    HttpResponse response;
    response.contentType = row.value(0).toString().toUtf8();
    response.body = file.readAll();

    const QString process = request.query().queryItemValue(u"x-oss-process"_s, QUrl::FullyDecoded);
    if (process.isEmpty())
        return response;
    QString error;
    const std::optional<OssTextWatermark> mark = OssTextWatermark::parse(process, &error);
    if (!mark)
        return xmlError(400, u"InvalidArgument"_s, error);
    // The reader works directly on response.body, so the new picture is encoded into a separate
    // array and swapped in only after everything has succeeded.
    QBuffer input(&response.body);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    // Asked of the reader because the decoded QImage does not carry its source format, which the
    // choice of output format below depends on.
    const QByteArray format = reader.format();
    const QImage picture = reader.read();
    if (picture.isNull())
        return xmlError(400, u"BadRequest"_s, u"The image format is not supported."_s);
    const std::optional<QImage> drawn = drawTextWatermark(picture, *mark, &error);
    if (!drawn)
        return xmlError(400, u"InvalidArgument"_s, error);
    QByteArray encoded;
    QBuffer output(&encoded);
    output.open(QIODevice::WriteOnly);
    // A PNG stays a PNG; every other readable format goes out as JPEG, so a GIF comes back as
    // image/jpeg whatever content type it was stored with.
    const QByteArray outFormat = format == "png" ? QByteArray("png") : QByteArray("jpeg");
    QImageWriter writer(&output, outFormat);
    writer.setQuality(90);
    if (!writer.write(*drawn))
        return xmlError(500, u"InternalError"_s, writer.errorString());
    response.body = encoded;
    response.contentType = "image/" + outFormat;
    return response;
}

void OssModule::registerHelpers(Router &router) {
    // {"credentialLifetimeSeconds": N}: lifetime of credentials handed out from now on.
    router.raw("POST", u"/sandbox/oss/settings"_s, [this](const HttpRequest &request, SandboxContext &) {
        const JsonReader body = JsonReader::parse(request.body);
        // Without the field the lifetime stays as it is, and the reply still reports the current
        // value. A negative number becomes 0, so -5 yields credentials that have expired on
        // arrival.
        if (const std::optional<qint64> lifetime = body.optionalInteger(u"credentialLifetimeSeconds"_s))
            m_credentialLifetimeSeconds = std::max<qint64>(0, *lifetime);
        return jsonResponse({{u"credentialLifetimeSeconds"_s, m_credentialLifetimeSeconds}});
    });
}

QJsonObject OssModule::dumpState(SandboxContext &context) const {
    QJsonArray objects;
    // Sorted by key, so the same objects come out in the same order however they were written.
    QSqlQuery rows =
        runSql(context.db(), u"SELECT object_key, size, acl, user_id FROM oss_objects ORDER BY object_key"_s);
    while (rows.next())
        objects.append(QJsonObject{{u"key"_s, rows.value(0).toString()},
                                   {u"size"_s, rows.value(1).toLongLong()},
                                   {u"acl"_s, rows.value(2).toString()},
                                   {u"userId"_s, rows.value(3).toLongLong()}});
    return {{u"objects"_s, objects}, {u"credentialLifetimeSeconds"_s, m_credentialLifetimeSeconds}};
}
