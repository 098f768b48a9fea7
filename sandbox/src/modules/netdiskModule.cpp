#include "netdiskModule.h"

#include "core/apiCall.h"
#include "core/apiError.h"
#include "core/database.h"
#include "core/jsonReader.h"
#include "core/jsonResponse.h"
#include "core/sandboxSettings.h"
#include "demoUsers.h"
#include "netdiskStore.h"
#include "workspaceDemo.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
const QString filePath = u"/rest/2.0/xpan/file"_s;
const QString multimediaPath = u"/rest/2.0/xpan/multimedia"_s;
const QString nasPath = u"/rest/2.0/xpan/nas"_s;
const QString uploadPath = u"/rest/2.0/pcs/superfile2"_s;
const QString downloadPrefix = u"/file/"_s;
constexpr qint64 uploadBodyLimit = NetdiskStore::maxPartBytes + 256 * 1024;
constexpr qint64 dlinkLifetimeSeconds = 8 * 3600;

// Sandbox time in milliseconds times 1000 plus a random number from 0 to 999, so two requests in
// the same millisecond usually differ. Uniqueness is not guaranteed.
qint64 requestId(const SandboxContext &context) {
    return context.clock().nowMs() * 1000 + (QRandomGenerator::global()->bounded(1000));
}

HttpResponse fileOk(SandboxContext &context, QJsonObject object) {
    object.insert(u"errno"_s, 0);
    object.insert(u"request_id"_s, requestId(context));
    return jsonResponse(object);
}

// The file API answers refusals with HTTP 200 and an "errno"; the upload host with an HTTP error
// and an "error_code".
HttpResponse fileError(SandboxContext &context, const NetdiskError &error) {
    return jsonResponse(
        {{u"errno"_s, error.number}, {u"errmsg"_s, error.message}, {u"request_id"_s, requestId(context)}},
        error.httpStatus);
}

HttpResponse uploadError(SandboxContext &context, const NetdiskError &error) {
    return jsonResponse({{u"error_code"_s, error.number},
                         {u"error_msg"_s, error.message},
                         {u"request_id"_s, requestId(context)}},
                        error.httpStatus == 200 ? 400 : error.httpStatus);
}

// application/x-www-form-urlencoded, "+" meaning a blank as browsers and servers read it.
QUrlQuery formOf(const HttpRequest &request) {
    // Replaced before the percent sequences are decoded, so an encoded plus survives: "a+b%2Bc"
    // reads as "a b+c".
    QByteArray body = request.body;
    body.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(body));
}

// A missing key reads as empty text, the same as a key without a value; callers that need to tell
// them apart use hasQueryItem.
QString field(const QUrlQuery &form, const QString &key) {
    return form.queryItemValue(key, QUrl::FullyDecoded);
}

// The fallback counts only when the key is absent and not required. A key that is present must
// hold a whole number, so "start=" is refused even where start is optional.
qint64 integerField(const QUrlQuery &form, const QString &key, bool required = true, qint64 fallback = 0) {
    if (!form.hasQueryItem(key)) {
        if (required)
            throw NetdiskError{NetdiskErrno::badParameter, u"param error: "_s + key};
        return fallback;
    }
    bool ok = false;
    const qint64 value = field(form, key).toLongLong(&ok);
    if (!ok)
        throw NetdiskError{NetdiskErrno::badParameter, u"param error: "_s + key};
    return value;
}

// An absent field is refused as well, because empty text does not parse as JSON.
QJsonArray jsonArrayField(const QUrlQuery &form, const QString &key) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(field(form, key).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        throw NetdiskError{NetdiskErrno::badParameter, u"param error: "_s + key};
    return document.array();
}

// Accepts lower-case hex only, because the digests are later compared as text with the output of
// toHex, which is lower case. An empty array passes, so callers must check the count themselves.
QStringList md5List(const QUrlQuery &form, const QString &key) {
    static const QRegularExpression hex(u"^[0-9a-f]{32}$"_s);
    QStringList digests;
    for (const QJsonValue &value : jsonArrayField(form, key)) {
        if (!value.isString() || !hex.match(value.toString()).hasMatch())
            throw NetdiskError{NetdiskErrno::badParameter, u"param error: "_s + key};
        digests << value.toString();
    }
    return digests;
}

// Every client path should come through here, so that lookups and comparisons work on one
// normalized form.
QString pathField(const QString &raw) {
    const std::optional<QString> path = NetdiskStore::normalizedPath(raw);
    if (!path)
        throw NetdiskError{NetdiskErrno::noAccess, u"file name is invalid"_s};
    return *path;
}

// Tests the folder rule on the normalized path, which is the form that gets stored. Reading uses
// pathField alone and is not bound to the app folder.
QString writablePath(const QString &raw) {
    const QString path = pathField(raw);
    if (!NetdiskStore::insideAppFolder(path))
        throw NetdiskError{NetdiskErrno::noAccess, u"no permission outside the app folder"_s};
    return path;
}

// What "access_token" reaches; the disk refuses everything else.
NetdiskAccess accessOf(const HttpRequest &request, SandboxContext &context, int httpStatus = 200) {
    const QString token = request.query().queryItemValue(u"access_token"_s, QUrl::FullyDecoded);
    bool expired = false;
    const std::optional<NetdiskAccess> access = netdiskAccessFor(context, token, &expired);
    if (expired)
        throw NetdiskError{NetdiskErrno::tokenExpired, u"access token expired"_s, httpStatus};
    if (!access)
        throw NetdiskError{NetdiskErrno::badToken, u"access token invalid or no longer valid"_s, httpStatus};
    return *access;
}

// `path`, when the token reaches it.
QString reachable(const NetdiskAccess &access, const QString &path) {
    if (!access.covers(path))
        throw NetdiskError{NetdiskErrno::noAccess, u"no permission for this path"_s};
    return path;
}

// The insert takes effect only the first time; later calls make a random value too, but the
// conflict clause discards it. The key therefore stays the same as long as the database does, and
// links signed earlier keep verifying.
QString linkKey(SandboxContext &context) {
    runSql(context.db(),
           u"INSERT INTO netdisk_keys (name, value) VALUES ('dlink', ?) ON CONFLICT DO NOTHING"_s,
           {randomHex(32)});
    QSqlQuery query = runSql(context.db(), u"SELECT value FROM netdisk_keys WHERE name = 'dlink'"_s);
    query.next();
    return query.value(0).toString();
}

// HMAC-SHA256 over the file id and the issue time, in hex. Both values also stand in the link, so
// download can compute the signature again and a change to either one shows. The colon keeps 1 and
// 23 apart from 12 and 3.
QString linkSignature(SandboxContext &context, qint64 fsId, qint64 issued) {
    const QByteArray message = QByteArray::number(fsId) + ':' + QByteArray::number(issued);
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, linkKey(context).toLatin1(), QCryptographicHash::Sha256)
            .toHex());
}

// In bytes: 32 MB for type 2, 16 MB for type 1 and 4 MB for anything else. precreate derives the
// least number of parts from it and uploadApi refuses larger parts, so both must use the same
// function.
qint64 partLimit(int vipType) {
    return vipType == 2 ? 32LL * 1024 * 1024 : vipType == 1 ? 16LL * 1024 * 1024 : 4LL * 1024 * 1024;
}

// What the client announced at precreate, against which the parts and the final create call are
// checked. The position in blocks is the part's sequence number; contentMd5 covers the whole file,
// sliceMd5 its beginning, and sliceMd5 may be empty.
struct UploadSession {
    qint64 size = 0;
    QString path;
    QStringList blocks;
    QString contentMd5;
    QString sliceMd5;
    int rtype = 0;
};

void dropUpload(SandboxContext &context, NetdiskAssembly &assembly, const QString &uploadId) {
    runSql(context.db(), u"DELETE FROM netdisk_uploads WHERE upload_id = ?"_s, {uploadId});
    assembly.drop(context, uploadId);
}

// Sessions nobody finished within their lifetime are gone with their parts (and stop holding
// quota).
void dropExpiredUploads(SandboxContext &context, NetdiskAssembly &assembly, qint64 account) {
    QSqlQuery expired =
        runSql(context.db(), u"SELECT upload_id FROM netdisk_uploads WHERE user_id = ? AND created_ms < ?"_s,
               {account, context.clock().nowMs() - NetdiskStore::uploadSessionMs});
    QStringList ids;
    while (expired.next())
        ids << expired.value(0).toString();
    for (const QString &id : std::as_const(ids))
        dropUpload(context, assembly, id);
}

// Sessions live 24 hours on the disk's clock; an expired one is gone with its parts.
UploadSession openUpload(SandboxContext &context, NetdiskAssembly &assembly, qint64 account,
                         const QString &uploadId) {
    static const QRegularExpression safeId(u"^[A-Za-z0-9]{1,64}$"_s);
    if (!safeId.match(uploadId).hasMatch())
        throw NetdiskError{NetdiskErrno::uploadUnknown, u"uploadid is invalid"_s};
    QSqlQuery query = runSql(context.db(),
                             u"SELECT size, path, block_list, content_md5, slice_md5, rtype, created_ms"
                             " FROM netdisk_uploads WHERE upload_id = ? AND user_id = ?"_s,
                             {uploadId, account});
    if (!query.next())
        throw NetdiskError{NetdiskErrno::uploadUnknown, u"uploadid is invalid"_s};
    if (context.clock().nowMs() - query.value(6).toLongLong() > NetdiskStore::uploadSessionMs) {
        dropUpload(context, assembly, uploadId);
        throw NetdiskError{NetdiskErrno::uploadUnknown, u"uploadid has expired"_s};
    }
    UploadSession session;
    session.size = query.value(0).toLongLong();
    session.path = query.value(1).toString();
    session.blocks = QJsonDocument::fromJson(query.value(2).toByteArray()).toVariant().toStringList();
    session.contentMd5 = query.value(3).toString();
    session.sliceMd5 = query.value(4).toString();
    session.rtype = query.value(5).toInt();
    return session;
}

// The "file" member of a multipart/form-data body.
std::optional<QByteArray> multipartFile(const HttpRequest &request) {
    // Walks the body from boundary to boundary and returns the bytes of the first part whose
    // headers name "file". Another content type, a missing boundary or a part without an end gives
    // nullopt.
    const QByteArray contentType = request.header("content-type");
    const qsizetype at = contentType.indexOf("boundary=");
    if (!contentType.startsWith("multipart/form-data") || at < 0)
        return std::nullopt;
    // 9 is the length of "boundary=". Parameters after a semicolon and quotes around the value are
    // removed, and the two dashes that introduce a boundary in the body are put in front.
    QByteArray boundary = contentType.mid(at + 9);
    if (const qsizetype semicolon = boundary.indexOf(';'); semicolon >= 0)
        boundary.truncate(semicolon);
    boundary = "--" + boundary.trimmed().replace("\"", "");
    const QByteArray &body = request.body;
    qsizetype start = body.indexOf(boundary);
    while (start >= 0) {
        // The 2 skips the line break after the boundary. At the closing boundary it skips the two
        // final dashes instead, no header block follows, and the search ends with nullopt.
        const qsizetype headStart = start + boundary.size() + 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", headStart);
        if (headEnd < 0)
            return std::nullopt;
        // The line break before a boundary belongs to the boundary, not to the content. Searching
        // for both together keeps those two bytes out of the file, which would otherwise change
        // its digest.
        const QByteArray delimiter = "\r\n" + boundary;
        const qsizetype next = body.indexOf(delimiter, headEnd + 4);
        if (next < 0)
            return std::nullopt;
        const QByteArray head = body.mid(headStart, headEnd - headStart).toLower();
        // The content starts after the blank line, 4 bytes past headEnd: with headEnd at 100 and
        // next at 150 it is the 46 bytes from 104 on.
        if (head.contains("name=\"file\""))
            return body.mid(headEnd + 4, next - headEnd - 4);
        // next points at the line break, so 2 further is the boundary itself, which is where start
        // stood in the first round.
        start = next + 2;
    }
    return std::nullopt;
}

// Draws a sky gradient and an ellipse whose colours and position follow from the seed alone, so
// the same seed gives the same picture. Seed 8 gives hue 376 % 360 = 16 and an ellipse centred at
// 150 + 776 % 500 = 426.
QByteArray demoJpeg(int seed) {
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 90, 240));
    sky.setColorAt(1, QColor::fromHsv((seed * 47 + 40) % 360, 140, 160));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor::fromHsv((seed * 83) % 360, 160, 110));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(150 + seed * 97 % 500, 420), 260, 140);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}
} // namespace

QList<Migration> NetdiskModule::migrations() const {
    return {
        {
            u"CREATE TABLE netdisk_accounts (user_id INTEGER PRIMARY KEY REFERENCES users(id),"
            " refresh_token TEXT NOT NULL, quota_bytes INTEGER NOT NULL, vip_type INTEGER NOT NULL)"_s,
            u"CREATE TABLE netdisk_files (fs_id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL,"
            " path TEXT NOT NULL, parent TEXT NOT NULL, isdir INTEGER NOT NULL, size INTEGER NOT NULL,"
            " md5 TEXT NOT NULL, category INTEGER NOT NULL, ctime INTEGER NOT NULL, mtime INTEGER NOT NULL,"
            " UNIQUE (user_id, path))"_s,
            u"CREATE INDEX netdisk_files_parent ON netdisk_files (user_id, parent)"_s,
            u"CREATE TABLE netdisk_uploads (upload_id TEXT PRIMARY KEY, user_id INTEGER NOT NULL,"
            " path TEXT NOT NULL, size INTEGER NOT NULL, block_list TEXT NOT NULL, content_md5 TEXT NOT NULL,"
            " slice_md5 TEXT NOT NULL, rtype INTEGER NOT NULL, created_ms INTEGER NOT NULL)"_s,
            u"CREATE TABLE netdisk_parts (upload_id TEXT NOT NULL, partseq INTEGER NOT NULL,"
            " md5 TEXT NOT NULL, size INTEGER NOT NULL, PRIMARY KEY (upload_id, partseq))"_s,
            u"CREATE TABLE netdisk_keys (name TEXT PRIMARY KEY, value TEXT NOT NULL)"_s,
        },
        {
            // How far the parts are put together (see NetdiskAssembly).
            u"ALTER TABLE netdisk_uploads ADD COLUMN assembled_parts INTEGER NOT NULL DEFAULT 0"_s,
            u"ALTER TABLE netdisk_uploads ADD COLUMN assembled_bytes INTEGER NOT NULL DEFAULT 0"_s,
        },
        {
            // Tokens for one order's folder tree on the seller's disk (see NetdiskAccess).
            u"CREATE TABLE netdisk_order_tokens (access_token TEXT PRIMARY KEY, order_id INTEGER NOT NULL,"
            " seller_id INTEGER NOT NULL, expires_ms INTEGER NOT NULL)"_s,
            u"CREATE INDEX netdisk_order_tokens_order ON netdisk_order_tokens (order_id)"_s,
        }};
}

// Looks up a fault and uses up one of its turns. With remaining 2 the first call leaves 1 and the
// second removes the entry; with 0 or less it does not count down and stays until cleared. The
// fault is copied first because erasing ends the iterator.
std::optional<NetdiskModule::MethodFault> NetdiskModule::takeFault(const QString &method) {
    auto it = m_faults.find(method);
    if (it == m_faults.end())
        return std::nullopt;
    const MethodFault fault = *it;
    if (it->remaining > 0 && --it->remaining == 0)
        m_faults.erase(it);
    return fault;
}

void NetdiskModule::registerRoutes(Router &router) {
    // Wraps a member handler so that injected faults and thrown NetdiskErrors are dealt with in
    // one place. The upload flag selects the error shape. Only NetdiskError is caught here; an
    // ApiError goes on to the caller.
    const auto guarded = [this](auto member, bool upload) {
        return [this, member, upload](const HttpRequest &request, SandboxContext &context) {
            const QString method = request.query().queryItemValue(u"method"_s);
            // Runs before the handler, so a fault fires even when the token is wrong, and the
            // disk's state stays untouched. Corrupting faults are left to uploadApi, which looks
            // them up under a name of its own.
            if (const std::optional<MethodFault> fault = takeFault(method); fault && !fault->corrupt)
                return fileError(context, {1, u"internal error"_s, fault->status});
            try {
                return (this->*member)(request, context);
            } catch (const NetdiskError &error) {
                return upload ? uploadError(context, error) : fileError(context, error);
            }
        };
    };
    router.raw("GET", filePath, guarded(&NetdiskModule::fileApi, false));
    router.raw("POST", filePath, guarded(&NetdiskModule::fileApi, false));
    router.raw("GET", multimediaPath, guarded(&NetdiskModule::multimediaApi, false));
    router.raw("GET", nasPath, guarded(&NetdiskModule::nasApi, false));
    router.raw("POST", uploadPath, guarded(&NetdiskModule::uploadApi, true), uploadBodyLimit);
    // The links carry the file's md5 after this path, so the route has to match by prefix. The
    // body limit is spelled out only to reach the last argument.
    router.raw("GET", downloadPrefix, guarded(&NetdiskModule::download, true), Router::defaultBodyLimit,
               true);

    // The user's own cloud-disk authorisation as the backend holds it.
    router.get(u"mobileapp/common/baidu_disk/get_check_expire_status"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   if (call.queryInteger(u"user_id"_s) != call.userId())
                       throw ApiError::forbidden(u"无权查看该用户的网盘授权"_s);
                   const QString token = netdiskTokenFor(call.context(), call.userId());
                   QSqlQuery row =
                       runSql(call.db(), u"SELECT refresh_token FROM netdisk_accounts WHERE user_id = ?"_s,
                              {call.userId()});
                   row.next();
                   // Reports the authorisation as valid every time, with an expiry 2592000 seconds
                   // (30 days) ahead that is computed anew on each call. The time is in seconds,
                   // hence the division.
                   return QJsonObject{{u"expire_status"_s, false},
                                      {u"expire_time"_s, call.nowMs() / 1000 + 30 * 24 * 3600},
                                      {u"expire_msg"_s, u"授权有效"_s},
                                      {u"access_token"_s, token},
                                      {u"refresh_token"_s, row.value(0).toString()}};
               });
    registerHelpers(router);
}

HttpResponse NetdiskModule::fileApi(const HttpRequest &request, SandboxContext &context) {
    const NetdiskAccess access = accessOf(request, context);
    const qint64 account = access.account;
    NetdiskStore store(context, account);
    const QUrlQuery query = request.query();
    const QString method = query.queryItemValue(u"method"_s);
    const bool post = request.method == "POST";

    if (method == u"list"_s && !post) {
        const QString dir = pathField(field(query, u"dir"_s));
        if (!access.leadsTo(dir))
            reachable(access, dir);
        const std::optional<NetdiskEntry> folder = store.find(dir);
        if (dir != u"/"_s && (!folder || !folder->isDir))
            throw NetdiskError{NetdiskErrno::notFound, u"file does not exist"_s};
        QList<NetdiskEntry> entries = store.children(dir);
        entries.removeIf([&](const NetdiskEntry &entry) {
            return !access.covers(entry.path) && !access.leadsTo(entry.path);
        });
        const qint64 start = integerField(query, u"start"_s, false, 0);
        const qint64 limit = integerField(query, u"limit"_s, false, 1000);
        if (start < 0 || limit < 1 || limit > 10000)
            throw NetdiskError{NetdiskErrno::badParameter, u"param error: limit"_s};
        const QString order = field(query, u"order"_s);
        if (order == u"size"_s)
            std::stable_sort(entries.begin(), entries.end(),
                             [](auto &a, auto &b) { return a.size < b.size; });
        else if (order == u"time"_s)
            std::stable_sort(entries.begin(), entries.end(),
                             [](auto &a, auto &b) { return a.mtime < b.mtime; });
        if (field(query, u"desc"_s) == u"1"_s)
            std::reverse(entries.begin(), entries.end());
        QJsonArray list;
        for (qint64 i = start; i < entries.size() && i < start + limit; ++i)
            list.append(entries[i].toJson());
        return fileOk(context, {{u"list"_s, list}, {u"guid_info"_s, QString()}, {u"guid"_s, 0}});
    }
    if (method == u"imagelist"_s && !post) {
        const QString parent = pathField(field(query, u"parent_path"_s));
        if (!access.leadsTo(parent))
            reachable(access, parent);
        const qint64 page = integerField(query, u"page"_s, false, 1);
        const qint64 num = integerField(query, u"num"_s, false, 1000);
        if (page < 1 || num < 1 || num > 10000)
            throw NetdiskError{NetdiskErrno::badParameter, u"param error: num"_s};
        QList<NetdiskEntry> pictures = store.picturesUnder(parent, field(query, u"recursion"_s) == u"1"_s);
        pictures.removeIf([&](const NetdiskEntry &entry) { return !access.covers(entry.path); });
        QJsonArray info;
        for (qint64 i = (page - 1) * num; i < pictures.size() && i < page * num; ++i)
            info.append(pictures[i].toJson());
        return fileOk(context, {{u"info"_s, info}});
    }
    if (!post)
        throw NetdiskError{NetdiskErrno::badParameter, u"param error: method"_s};

    const QUrlQuery form = formOf(request);
    if (method == u"create"_s) {
        const QString path = reachable(access, writablePath(field(form, u"path"_s)));
        const int rtype = int(integerField(form, u"rtype"_s, false, 0));
        if (rtype < 0 || rtype > 3)
            throw NetdiskError{NetdiskErrno::badParameter, u"param error: rtype"_s};
        if (integerField(form, u"isdir"_s) == 1) {
            const NetdiskEntry folder = store.createFolder(path, rtype);
            return fileOk(context, {{u"fs_id"_s, folder.fsId},
                                    {u"category"_s, 6},
                                    {u"path"_s, folder.path},
                                    {u"ctime"_s, folder.ctime},
                                    {u"mtime"_s, folder.mtime},
                                    {u"isdir"_s, 1},
                                    {u"status"_s, 0},
                                    {u"name"_s, folder.path}});
        }
        const QString uploadId = field(form, u"uploadid"_s);
        const UploadSession session = openUpload(context, m_assembly, account, uploadId);
        const qint64 size = integerField(form, u"size"_s);
        const QStringList blocks = md5List(form, u"block_list"_s);
        if (size != session.size || blocks.size() != session.blocks.size())
            throw NetdiskError{NetdiskErrno::badParameter, u"size or block_list differs from precreate"_s};
        // Every part must be there with the digest announced at precreate: a corrupted part never
        // becomes a file.
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            QSqlQuery part =
                runSql(context.db(), u"SELECT md5 FROM netdisk_parts WHERE upload_id = ? AND partseq = ?"_s,
                       {uploadId, i});
            if (!part.next() || part.value(0).toString() != blocks[i] || blocks[i] != session.blocks[i])
                throw NetdiskError{NetdiskErrno::partsMissing, u"block miss in superfile2"_s};
        }
        const std::optional<NetdiskAssembly::Completed> assembled =
            m_assembly.complete(context, uploadId, blocks.size());
        if (!assembled)
            throw NetdiskError{NetdiskErrno::partsMissing, u"block miss in superfile2"_s};
        if (assembled->size != size || assembled->md5 != session.contentMd5 ||
            (!session.sliceMd5.isEmpty() && assembled->sliceMd5 != session.sliceMd5))
            throw NetdiskError{NetdiskErrno::partsMissing, u"content md5 does not match the parts"_s};
        const NetdiskEntry file = store.storeFile(session.path, assembled->path, size, assembled->md5, rtype);
        dropUpload(context, m_assembly, uploadId);
        return fileOk(context, {{u"fs_id"_s, file.fsId},
                                {u"md5"_s, file.md5},
                                {u"server_filename"_s, file.name()},
                                {u"category"_s, file.category},
                                {u"path"_s, file.path},
                                {u"size"_s, file.size},
                                {u"ctime"_s, file.ctime},
                                {u"mtime"_s, file.mtime},
                                {u"isdir"_s, 0},
                                {u"name"_s, file.path}});
    }
    if (method == u"precreate"_s) {
        const QString path = reachable(access, writablePath(field(form, u"path"_s)));
        const qint64 size = integerField(form, u"size"_s);
        if (integerField(form, u"isdir"_s) != 0 || integerField(form, u"autoinit"_s) != 1 || size < 0)
            throw NetdiskError{NetdiskErrno::badParameter, u"param error"_s};
        const QStringList blocks = md5List(form, u"block_list"_s);
        const qint64 limit = partLimit(store.vipType());
        const qint64 partsNeeded = size / limit + (size % limit != 0 ? 1 : 0); // no overflow near 2^63
        if (blocks.isEmpty() || blocks.size() > 2048 || partsNeeded > blocks.size())
            throw NetdiskError{NetdiskErrno::partRefused, u"block_list does not fit the size"_s};
        dropExpiredUploads(context, m_assembly, account);
        if (store.openUploads() >= NetdiskStore::maxOpenUploads)
            throw NetdiskError{NetdiskErrno::tooManyUploads, u"too many open uploads"_s};
        if (!store.fitsQuota(size, 0, true))
            throw NetdiskError{NetdiskErrno::quotaFull, u"capacity insufficient"_s};
        const QString contentMd5 = field(form, u"content-md5"_s);
        if (!QRegularExpression(u"^[0-9a-f]{32}$"_s).match(contentMd5).hasMatch())
            throw NetdiskError{NetdiskErrno::badParameter, u"param error: content-md5"_s};
        const QString uploadId = randomAlphanumeric(32);
        runSql(context.db(),
               u"INSERT INTO netdisk_uploads (upload_id, user_id, path, size, block_list, content_md5, "
               u"slice_md5,"
               " rtype, created_ms) VALUES (?, ?, ?, ?, ?, ?, COALESCE(?, ''), ?, ?)"_s,
               {uploadId, account, path, size,
                QString::fromUtf8(
                    QJsonDocument(QJsonArray::fromStringList(blocks)).toJson(QJsonDocument::Compact)),
                contentMd5, field(form, u"slice-md5"_s), integerField(form, u"rtype"_s, false, 0),
                context.clock().nowMs()});
        QJsonArray needed;
        for (qsizetype i = 0; i < blocks.size(); ++i)
            needed.append(i);
        return fileOk(
            context,
            {{u"path"_s, path}, {u"uploadid"_s, uploadId}, {u"return_type"_s, 1}, {u"block_list"_s, needed}});
    }
    if (method == u"filemanager"_s) {
        const QString opera = query.queryItemValue(u"opera"_s);
        if (opera != u"move"_s)
            throw NetdiskError{NetdiskErrno::badParameter, u"param error: opera"_s};
        const QString ondup = form.hasQueryItem(u"ondup"_s) ? field(form, u"ondup"_s) : u"fail"_s;
        if (ondup != u"fail"_s && ondup != u"newcopy"_s && ondup != u"overwrite"_s && ondup != u"skip"_s)
            throw NetdiskError{NetdiskErrno::badParameter, u"param error: ondup"_s};
        QJsonArray info;
        bool failed = false;
        for (const QJsonValue &item : jsonArrayField(form, u"filelist"_s)) {
            const QJsonObject object = item.toObject();
            const QString from = object.value(u"path"_s).toString();
            int number = 0;
            try {
                const QString source = reachable(access, writablePath(from));
                store.move(source, reachable(access, writablePath(object.value(u"dest"_s).toString())),
                           object.value(u"newname"_s).toString(), object.value(u"ondup"_s).toString(ondup));
            } catch (const NetdiskError &error) {
                number = error.number;
                failed = true;
            }
            info.append(QJsonObject{{u"errno"_s, number}, {u"path"_s, from}});
        }
        if (failed)
            return jsonResponse({{u"errno"_s, NetdiskErrno::batchPartial},
                                 {u"info"_s, info},
                                 {u"request_id"_s, requestId(context)}});
        return fileOk(context, {{u"info"_s, info}, {u"taskid"_s, 0}});
    }
    throw NetdiskError{NetdiskErrno::badParameter, u"param error: method"_s};
}

HttpResponse NetdiskModule::multimediaApi(const HttpRequest &request, SandboxContext &context) {
    const NetdiskAccess access = accessOf(request, context);
    NetdiskStore store(context, access.account);
    const QUrlQuery query = request.query();
    if (query.queryItemValue(u"method"_s) != u"filemetas"_s)
        throw NetdiskError{NetdiskErrno::badParameter, u"param error: method"_s};
    const bool withLink = field(query, u"dlink"_s) == u"1"_s;
    QJsonArray list;
    for (const QJsonValue &id : jsonArrayField(query, u"fsids"_s)) {
        const std::optional<NetdiskEntry> entry = store.findById(id.toInteger());
        if (!entry || !access.covers(entry->path))
            continue;
        QJsonObject object{
            {u"fs_id"_s, entry->fsId}, {u"filename"_s, entry->name()},     {u"path"_s, entry->path},
            {u"size"_s, entry->size},  {u"isdir"_s, entry->isDir ? 1 : 0}, {u"category"_s, entry->category},
            {u"md5"_s, entry->md5},    {u"server_ctime"_s, entry->ctime},  {u"server_mtime"_s, entry->mtime}};
        if (withLink && !entry->isDir) {
            const qint64 issued = context.clock().nowSeconds();
            object.insert(u"dlink"_s,
                          QString(context.baseUrl() + u"file/"_s + entry->md5 + u"?fid="_s +
                                  QString::number(entry->fsId) + u"&dstime="_s + QString::number(issued) +
                                  u"&rt=sh&sign="_s + linkSignature(context, entry->fsId, issued) +
                                  u"&expires=8h"_s));
        }
        list.append(object);
    }
    if (list.isEmpty())
        throw NetdiskError{NetdiskErrno::fileMissing, u"file does not exist"_s};
    return fileOk(context, {{u"list"_s, list}, {u"names"_s, QJsonObject()}, {u"errmsg"_s, u"succ"_s}});
}

HttpResponse NetdiskModule::nasApi(const HttpRequest &request, SandboxContext &context) {
    const qint64 account = accessOf(request, context).account;
    if (request.query().queryItemValue(u"method"_s) != u"uinfo"_s)
        throw NetdiskError{NetdiskErrno::badParameter, u"param error: method"_s};
    NetdiskStore store(context, account);
    QSqlQuery user = runSql(context.db(), u"SELECT name FROM users WHERE id = ?"_s, {account});
    const QString name = user.next() ? user.value(0).toString() : QString();
    return fileOk(context, {{u"baidu_name"_s, name},
                            {u"netdisk_name"_s, name},
                            {u"avatar_url"_s, QString()},
                            {u"vip_type"_s, store.vipType()},
                            {u"uk"_s, account},
                            {u"errmsg"_s, u"succ"_s}});
}

HttpResponse NetdiskModule::uploadApi(const HttpRequest &request, SandboxContext &context) {
    const NetdiskAccess access = accessOf(request, context, 403);
    const qint64 account = access.account;
    const QUrlQuery query = request.query();
    if (query.queryItemValue(u"method"_s) != u"upload"_s || query.queryItemValue(u"type"_s) != u"tmpfile"_s)
        throw NetdiskError{NetdiskErrno::badParameter, u"param error: method or type"_s};
    const QString uploadId = field(query, u"uploadid"_s);
    const UploadSession session = openUpload(context, m_assembly, account, uploadId);
    if (pathField(field(query, u"path"_s)) != session.path)
        throw NetdiskError{NetdiskErrno::badParameter, u"path differs from precreate"_s};
    if (!access.covers(session.path))
        throw NetdiskError{NetdiskErrno::noAccess, u"no permission for this path"_s, 403};
    const qint64 partseq = integerField(query, u"partseq"_s);
    std::optional<QByteArray> bytes = multipartFile(request);
    if (!bytes)
        throw NetdiskError{NetdiskErrno::badParameter, u"multipart member file is missing"_s};
    NetdiskStore store(context, account);
    if (partseq < 0 || partseq >= session.blocks.size() || bytes->size() > partLimit(store.vipType()))
        throw NetdiskError{NetdiskErrno::partRefused, u"part sequence or size not accepted"_s};
    if (std::optional<MethodFault> fault = takeFault(u"upload-corrupt"_s);
        fault && fault->corrupt && !bytes->isEmpty())
        (*bytes)[bytes->size() / 2] = char((*bytes)[bytes->size() / 2] ^ 0x5a);
    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash(*bytes, QCryptographicHash::Md5).toHex());
    // Bytes other than those announced are recorded (create refuses them) but never assembled.
    Transaction transaction(context.db());
    if (md5 == session.blocks[partseq])
        m_assembly.addPart(context, uploadId, session.blocks, partseq, *bytes);
    runSql(context.db(),
           u"INSERT INTO netdisk_parts (upload_id, partseq, md5, size) VALUES (?, ?, ?, ?)"
           " ON CONFLICT (upload_id, partseq) DO UPDATE SET md5 = excluded.md5, size = excluded.size"_s,
           {uploadId, partseq, md5, bytes->size()});
    transaction.commit();
    return jsonResponse({{u"md5"_s, md5}, {u"request_id"_s, requestId(context)}});
}

HttpResponse NetdiskModule::download(const HttpRequest &request, SandboxContext &context) {
    // Download links work only with the owner's token and, like the real host, only for the
    // disk's own user agent.
    const NetdiskAccess access = accessOf(request, context, 403);
    const qint64 account = access.account;
    if (request.header("user-agent") != "pan.baidu.com")
        throw NetdiskError{31326, u"user is not authorized, hitcode:119"_s, 403};
    const QUrlQuery query = request.query();
    const qint64 fsId = field(query, u"fid"_s).toLongLong();
    const qint64 issued = field(query, u"dstime"_s).toLongLong();
    if (field(query, u"sign"_s) != linkSignature(context, fsId, issued) ||
        context.clock().nowSeconds() - issued > dlinkLifetimeSeconds)
        throw NetdiskError{31360, u"url expired"_s, 403};
    const std::optional<NetdiskEntry> entry = NetdiskStore(context, account).findById(fsId);
    const QString stored = NetdiskStore::filesDir(context) + u'/' + QString::number(fsId);
    if (entry && !access.covers(entry->path))
        throw NetdiskError{NetdiskErrno::noAccess, u"no permission for this path"_s, 403};
    if (!entry || !QFile::exists(stored))
        throw NetdiskError{NetdiskErrno::fileMissing, u"file does not exist"_s, 404};
    HttpResponse response;
    response.contentType = "application/octet-stream";
    response.headers.append({"Content-MD5", entry->md5.toLatin1()});
    response.bodyFile = stored;
    return response;
}

void NetdiskModule::registerHelpers(Router &router) {
    // {"method":"create","status":500,"times":1} or {"method":"upload","corrupt":true,"times":1}.
    router.raw("POST", u"/sandbox/netdisk/faults"_s, [this](const HttpRequest &request, SandboxContext &) {
        const JsonReader body = JsonReader::parse(request.body);
        MethodFault fault;
        fault.status = int(body.optionalInteger(u"status"_s).value_or(500));
        fault.corrupt = body.optionalBoolean(u"corrupt"_s).value_or(false);
        fault.remaining = int(body.optionalInteger(u"times"_s).value_or(1));
        const QString method = body.string(u"method"_s);
        m_faults.insert(fault.corrupt ? u"upload-corrupt"_s : method, fault);
        return jsonResponse({{u"method"_s, method}, {u"set"_s, true}});
    });
    router.raw("DELETE", u"/sandbox/netdisk/faults"_s, [this](const HttpRequest &, SandboxContext &) {
        m_faults.clear();
        return jsonResponse({{u"cleared"_s, true}});
    });
    // {"userId","vipType"?,"quotaBytes"?} → {"accessToken"}: an account ready for tests.
    router.raw(
        "POST", u"/sandbox/netdisk/account"_s, [](const HttpRequest &request, SandboxContext &context) {
            const JsonReader body = JsonReader::parse(request.body);
            const qint64 userId = body.integer(u"userId"_s);
            const QString token = netdiskTokenFor(context, userId);
            if (const std::optional<qint64> vip = body.optionalInteger(u"vipType"_s))
                runSql(context.db(), u"UPDATE netdisk_accounts SET vip_type = ? WHERE user_id = ?"_s,
                       {*vip, userId});
            if (const std::optional<qint64> quota = body.optionalInteger(u"quotaBytes"_s))
                runSql(context.db(), u"UPDATE netdisk_accounts SET quota_bytes = ? WHERE user_id = ?"_s,
                       {*quota, userId});
            return jsonResponse(
                {{u"accessToken"_s, token}, {u"usedBytes"_s, NetdiskStore(context, userId).usedBytes()}});
        });
    // ?userId=N&folder=/apps/Tarnwick/… → {"names": [...]}: the files directly in one folder, by name.
    router.raw("GET", u"/sandbox/netdisk/files"_s, [](const HttpRequest &request, SandboxContext &context) {
        const QUrlQuery query = request.query();
        const qint64 userId = query.queryItemValue(u"userId"_s).toLongLong();
        QStringList names;
        for (const NetdiskEntry &entry :
             NetdiskStore(context, userId).children(query.queryItemValue(u"folder"_s, QUrl::FullyDecoded))) {
            if (!entry.isDir)
                names.append(entry.name());
        }
        names.sort();
        return jsonResponse({{u"names"_s, QJsonArray::fromStringList(names)}});
    });
    // The open upload sessions (they expire on the sandbox clock; /sandbox/clock ages them).
    router.raw("GET", u"/sandbox/netdisk/uploads"_s, [](const HttpRequest &, SandboxContext &context) {
        QSqlQuery rows = runSql(context.db(), u"SELECT upload_id, path, created_ms FROM netdisk_uploads"_s);
        QJsonArray uploads;
        while (rows.next())
            uploads.append(QJsonObject{{u"uploadId"_s, rows.value(0).toString()},
                                       {u"path"_s, rows.value(1).toString()},
                                       {u"createdMs"_s, rows.value(2).toLongLong()}});
        return jsonResponse({{u"uploads"_s, uploads}});
    });
}

void NetdiskModule::seedDemo(SandboxContext &context) {
    const qint64 seller = DemoUsers::sellerId;
    netdiskTokenFor(context, seller);
    NetdiskStore store(context, seller);
    if (store.find(u"/apps/Tarnwick"_s))
        return;
    static const QStringList stages = {u"未处理原图"_s, u"已推荐原图"_s, u"顾客初选"_s, u"待精修"_s,
                                       u"已精修"_s};
    QSqlQuery orders = runSql(context.db(),
                              u"SELECT o.id, u.name FROM orders o JOIN users u ON u.id = o.buyer_id"
                              " WHERE o.seller_id = ? ORDER BY o.id LIMIT 3"_s,
                              {seller});
    store.createFolder(u"/apps/Tarnwick"_s, 0);
    int seed = 0;
    while (orders.next()) {
        const QString order =
            u"/apps/Tarnwick/%1_%2"_s.arg(orders.value(0).toLongLong()).arg(orders.value(1).toString());
        for (const QString &variant : {u"原图"_s, u"压缩"_s}) {
            for (const QString &stage : stages)
                store.createFolder(order + u'/' + variant + u'/' + stage, 0);
        }
        for (int picture = 1; picture <= 3; ++picture, ++seed) {
            const QString name = u"IMG_%1.jpg"_s.arg(1000 + seed);
            for (const QString &variant : {u"原图"_s, u"压缩"_s}) {
                const QByteArray bytes = demoJpeg(seed);
                const QString source = NetdiskStore::filesDir(context) + u"/seed.tmp"_s;
                QDir().mkpath(NetdiskStore::filesDir(context));
                QFile file(source);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                    return;
                file.close();
                store.storeFile(
                    order + u'/' + variant + u"/未处理原图/"_s + name, source, bytes.size(),
                    QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()), 0);
            }
        }
    }
    WorkspaceDemo::seed(context);
}

// Counts folders as entries too. An account without any entry does not appear, and neither open
// uploads nor pending faults are part of the dump.
QJsonObject NetdiskModule::dumpState(SandboxContext &context) const {
    QSqlQuery rows =
        runSql(context.db(),
               u"SELECT user_id, COUNT(*), COALESCE(SUM(size), 0) FROM netdisk_files GROUP BY user_id"_s);
    QJsonArray accounts;
    while (rows.next())
        accounts.append(QJsonObject{{u"userId"_s, rows.value(0).toLongLong()},
                                    {u"entries"_s, rows.value(1).toLongLong()},
                                    {u"usedBytes"_s, rows.value(2).toLongLong()}});
    return {{u"accounts"_s, accounts}};
}
