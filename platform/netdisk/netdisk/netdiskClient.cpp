/*
 * Talks to a cloud disk's HTTP API through coroutines: listing, metadata, folder creation, moves,
 * resumable uploads in parts and verified downloads. A metadata call builds a URL with apiUrl(),
 * goes out through sendApi() and comes back through decode(), which turns the disk's own error
 * numbers, HTTP statuses and transport errors into one Failure type. An upload runs in a fixed
 * order: digest the local file, open or resume a session, send the missing parts through several
 * sendParts() coroutines sharing one PartRun, then create the file from the stored digests. Part
 * uploads and downloads use the network manager directly.
 */
#include "netdisk/netdiskClient.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

using namespace Qt::StringLiterals;

namespace netdisk {

namespace {
const QString filePath = u"rest/2.0/xpan/file"_s;
const QString multimediaPath = u"rest/2.0/xpan/multimedia"_s;
const QString nasPath = u"rest/2.0/xpan/nas"_s;
const QString uploadPath = u"rest/2.0/pcs/superfile2"_s;
// Qt applies this to a stretch without any transfer progress, not to the whole request, so a long
// upload or download may take longer as long as bytes keep moving.
constexpr int transferTimeoutMs = 120'000;

// Percent-encodes every value fully ("+" too: servers read a bare "+" as a blank).
QByteArray encodeParams(const QList<std::pair<QString, QString>> &params) {
    // Keys and values are encoded separately and joined afterwards, so a value cannot break the
    // pair structure: "a+b&c" becomes "a%2Bb%26c". The same text serves as URL query and as form
    // body.
    QByteArray encoded;
    for (const auto &[key, value] : params) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}

// "photos" becomes "/photos", an empty path becomes "/", and a path that already starts with a
// slash is unchanged.
QString absolutePath(const QString &path) {
    return path.startsWith(u'/') ? path : u'/' + path;
}

Failure badReply(const QString &message) {
    return Failure{FailureKind::BadReply, 0, 200, message};
}

// Waits for `reply` to finish; returns at once when it already has.
QCoro::Task<> finished(QNetworkReply *reply) {
    // A finished signal that has already been emitted does not come again, so waiting for it on a
    // completed reply would suspend the caller for good.
    if (!reply->isFinished()) {
        auto done = qCoro(reply, &QNetworkReply::finished);
        co_await done;
    }
}
} // namespace

// The part size decides how many requests an upload takes: a 20 MiB file makes five parts at 4
// MiB, two at 16 MiB and one at 32 MiB. Unknown levels fall back to the smallest size. A session
// is resumed only with the part size it was started with.
qint64 partSizeForVipType(int vipType) {
    switch (vipType) {
    case 2:
        return 32LL * 1024 * 1024;
    case 1:
        return 16LL * 1024 * 1024;
    default:
        return 4LL * 1024 * 1024;
    }
}

// Both members of `wire` are optional. Without a network manager the client makes its own; without
// an API sender, sendApi() uses that manager.
Client::Client(Endpoints endpoints, QString accessToken, Wire wire, QObject *parent)
    : QObject(parent)
    , m_endpoints(std::move(endpoints))
    , m_accessToken(std::move(accessToken))
    , m_tls(QSslConfiguration::defaultConfiguration())
    , m_network(wire.network ? std::move(wire.network) : std::make_shared<QNetworkAccessManager>())
    , m_api(std::move(wire.api)) {
    m_tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Copied after the verify mode is set, so both configurations verify the peer. They differ
    // only in the extra CA certificates, and request() picks one of them per URL.
    m_deploymentTls = m_tls;
    m_deploymentTls.addCaCertificates(m_endpoints.extraCaCertificates);
}

// Decides two things: which hosts get the deployment's CA in request(), and which hosts download()
// may send the access token to. Hosts are compared whole and without regard to case, so a
// subdomain of a listed host does not match. Widening this test widens both.
bool Client::isDiskHost(const QUrl &url) const {
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    if (host == m_endpoints.apiBaseUrl.host().toLower() || host == m_endpoints.uploadBaseUrl.host().toLower())
        return true;
    for (const QString &linkHost : m_endpoints.linkHosts) {
        if (host == linkHost.toLower())
            return true;
    }
    return false;
}

Client::~Client() = default;

QUrl Client::apiUrl(const QString &path, const QString &method, const Params &extra) const {
    // The API paths have no leading slash, so they resolve relative to the base URL: the part of
    // its path after the last slash is replaced, the rest is kept.
    QUrl url = m_endpoints.apiBaseUrl.resolved(QUrl(path));
    Params params{{u"method"_s, method}, {u"access_token"_s, m_accessToken}};
    params += extra;
    // The query is already percent-encoded. Strict mode takes it as it stands, where the tolerant
    // parser would try to correct it.
    url.setQuery(QString::fromLatin1(encodeParams(params)), QUrl::StrictMode);
    return url;
}

// Common base of API calls, part uploads and downloads. Callers add a content type where needed,
// and download() replaces the redirect policy because it follows redirects itself.
QNetworkRequest Client::request(const QUrl &url) const {
    QNetworkRequest request(url);
    // The deployment's CA vouches for the disk's own hosts only.
    request.setSslConfiguration(isDiskHost(url) ? m_deploymentTls : m_tls);
    request.setTransferTimeout(transferTimeoutMs);
    // The disk's hosts insist on their own client name (download links refuse others).
    request.setHeader(QNetworkRequest::UserAgentHeader, u"pan.baidu.com"_s);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

// Takes over the reply: waits for it, copies out what decode() needs and schedules its deletion,
// so callers must not touch the pointer afterwards. HTTP errors are not judged here; their body is
// kept because it may hold the disk's own error number.
QCoro::Task<Client::Reply> Client::send(QNetworkReply *reply) {
    auto done = finished(reply);
    co_await done;
    Reply result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status attribute exists only if an HTTP response arrived. That separates a server's
    // refusal from a connection that never got an answer.
    result.answered = status.isValid();
    result.status = status.toInt();
    result.body = reply->readAll();
    result.transportError = reply->errorString();
    reply->deleteLater();
    co_return result;
}

// The order of the checks matters. The disk's error number is looked at before the HTTP status,
// because it says more: status 403 with {"errno": 5} becomes a Disk failure with number 5 and
// status 403, not a bare HttpStatus failure. Callers such as uploadFile() depend on that number to
// recognise a lost session. A zero or absent number falls through to the status check.
Result<QJsonObject> Client::decode(const Reply &reply) {
    if (!reply.answered)
        return Failure{FailureKind::Transport, 0, 0, reply.transportError};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    const QJsonObject object = document.object();
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        // The file API says "errno"/"errmsg", the upload host "error_code"/"error_msg".
        const QJsonValue number =
            object.contains(u"errno"_s) ? object.value(u"errno"_s) : object.value(u"error_code"_s);
        if (!number.isUndefined()) {
            if (!number.isDouble())
                return badReply(u"errno must be a number"_s);
            if (number.toInt() != 0) {
                const QString message =
                    object.value(object.contains(u"errmsg"_s) ? u"errmsg"_s : u"error_msg"_s).toString();
                return Failure{FailureKind::Disk, number.toInt(), reply.status, message};
            }
        }
    }
    // The start of the body serves as the message, since a proxy's error page, for example, holds
    // no JSON to take one from. The cut at 200 bytes keeps it short.
    if (reply.status != 200)
        return Failure{FailureKind::HttpStatus, 0, reply.status, QString::fromUtf8(reply.body.left(200))};
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return badReply(u"not a JSON object"_s);
    return object;
}

// The one way out for the JSON calls. A sender given at construction takes the whole request and
// the network manager is left out; otherwise the method selects POST with the form as body, or GET
// for anything else.
QCoro::Task<Client::Reply> Client::sendApi(ApiRequest api) {
    if (m_api) {
        auto task = m_api->send(std::move(api));
        co_return co_await task;
    }
    QNetworkRequest outgoing = request(api.url);
    QNetworkReply *pending = nullptr;
    if (api.method == "POST") {
        outgoing.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
        pending = m_network->post(outgoing, api.form);
    } else {
        pending = m_network->get(outgoing);
    }
    auto task = send(pending);
    co_return co_await task;
}

QCoro::Task<Result<QJsonObject>> Client::getJson(QUrl url) {
    auto task = sendApi({"GET", std::move(url), {}});
    const Reply reply = co_await task;
    co_return decode(reply);
}

QCoro::Task<Result<QJsonObject>> Client::postForm(QUrl url, Params form) {
    auto task = sendApi({"POST", std::move(url), encodeParams(form)});
    const Reply reply = co_await task;
    co_return decode(reply);
}

// Turns the array called `member` into files, all or nothing: one malformed entry fails the whole
// reply. A failure already in `reply` is passed on unchanged, so callers need not test it first.
Result<QList<CloudDiskFile>> Client::fileList(const Result<QJsonObject> &reply, const QString &member) {
    if (!reply)
        return reply.failure();
    const QJsonValue list = reply.value().value(member);
    if (!list.isArray())
        return badReply(member + u" must be an array"_s);
    QList<CloudDiskFile> files;
    for (const QJsonValue &item : list.toArray()) {
        QString error;
        const std::optional<CloudDiskFile> file =
            item.isObject() ? CloudDiskFile::fromJson(item.toObject(), &error) : std::nullopt;
        // files.size() is the index of the entry being parsed, because every earlier one was
        // appended. A bad third entry of "info" is reported as "info[2]: ...".
        if (!file)
            return badReply(u"%1[%2]: %3"_s.arg(member)
                                .arg(files.size())
                                .arg(error.isEmpty() ? u"not an object"_s : error));
        files << *file;
    }
    return files;
}

QCoro::Task<Result<QList<CloudDiskFile>>> Client::listFolder(QString dir) {
    const QUrl url = apiUrl(filePath, u"list"_s,
                            {{u"dir"_s, absolutePath(dir)},
                             {u"order"_s, u"name"_s},
                             {u"start"_s, u"0"_s},
                             {u"limit"_s, QString::number(listLimit)}});
    auto task = getJson(url);
    const Result<QJsonObject> reply = co_await task;
    const QString member = u"list"_s;
    co_return fileList(reply, member);
}

QCoro::Task<Result<QList<CloudDiskFile>>> Client::listImages(QString parentPath, bool recursion, int page,
                                                             int num) {
    Params params{{u"parent_path"_s, absolutePath(parentPath)}};
    // The parameter is left out, not sent as 0, when subfolders are not wanted.
    if (recursion)
        params.append({u"recursion"_s, u"1"_s});
    params.append({u"page"_s, QString::number(page)});
    params.append({u"num"_s, QString::number(num)});
    const QUrl url = apiUrl(filePath, u"imagelist"_s, params);
    auto task = getJson(url);
    const Result<QJsonObject> reply = co_await task;
    const QString member = u"info"_s;
    co_return fileList(reply, member);
}

// Asks for a single id, wrapped as a JSON array such as "[123]", and requests the download link
// along with it.
QCoro::Task<Result<FileMeta>> Client::fileMeta(qint64 fsId) {
    const QUrl url =
        apiUrl(multimediaPath, u"filemetas"_s, {{u"fsids"_s, u"[%1]"_s.arg(fsId)}, {u"dlink"_s, u"1"_s}});
    auto task = getJson(url);
    const Result<QJsonObject> reply = co_await task;
    if (!reply)
        co_return reply.failure();
    const QJsonArray list = reply.value().value(u"list"_s).toArray();
    for (const QJsonValue &item : list) {
        const QJsonObject object = item.toObject();
        // The answer is matched by id, not by position, so an entry for another file is never
        // returned as this one.
        if (object.value(u"fs_id"_s).toInteger() != fsId)
            continue;
        FileMeta meta;
        meta.fsId = fsId;
        meta.filename = object.value(u"filename"_s).toString();
        meta.path = object.value(u"path"_s).toString();
        meta.md5 = object.value(u"md5"_s).toString();
        meta.dlink = QUrl(object.value(u"dlink"_s).toString(), QUrl::StrictMode);
        const QJsonValue size = object.value(u"size"_s);
        // A link that is not https is refused here already; download() would refuse it as well.
        // toInteger() alone would turn a missing size into 0, hence the type test.
        if (meta.filename.isEmpty() || !size.isDouble() || !meta.dlink.isValid() ||
            meta.dlink.scheme() != u"https"_s)
            co_return badReply(u"list[0] lacks filename, size or an https dlink"_s);
        meta.size = size.toInteger();
        co_return meta;
    }
    // The request itself succeeded but the id was not among the entries. It is reported with the
    // disk's own error number, so callers handle it like any other missing file.
    co_return Failure{FailureKind::Disk, Errno::fileMissing, 200, u"file does not exist"_s};
}

QCoro::Task<Result<CloudDiskFile>> Client::createFolder(QString path) {
    const QUrl url = apiUrl(filePath, u"create"_s);
    const Params form{{u"path"_s, absolutePath(path)}, {u"isdir"_s, u"1"_s}, {u"rtype"_s, u"0"_s}};
    auto task = postForm(url, form);
    const Result<QJsonObject> reply = co_await task;
    if (!reply)
        co_return reply.failure();
    QString error;
    std::optional<CloudDiskFile> folder = CloudDiskFile::fromJson(reply.value(), &error);
    if (!folder)
        co_return badReply(error);
    // The name is taken from the path the disk answered with, not from the one asked for: "/a/b"
    // gives "b".
    folder->serverFilename = folder->path.section(u'/', -1);
    co_return *folder;
}

QCoro::Task<Result<Done>> Client::move(QList<MoveItem> items) {
    QJsonArray list;
    for (const MoveItem &item : items)
        list.append(
            QJsonObject{{u"path"_s, item.path}, {u"dest"_s, item.dest}, {u"newname"_s, item.newname}});
    // The whole list travels as one form value holding compact JSON, which encodeParams() then
    // percent-encodes like any other text.
    const QString fileList = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    const QUrl url = apiUrl(filePath, u"filemanager"_s, {{u"opera"_s, u"move"_s}});
    const Params form{{u"async"_s, u"0"_s}, {u"filelist"_s, fileList}, {u"ondup"_s, u"newcopy"_s}};
    auto task = postForm(url, form);
    const Result<QJsonObject> reply = co_await task;
    if (!reply)
        co_return reply.failure();
    const Result<Done> done{Done{}};
    co_return done;
}

QCoro::Task<Result<int>> Client::vipType() {
    const QUrl url = apiUrl(nasPath, u"uinfo"_s);
    auto task = getJson(url);
    const Result<QJsonObject> reply = co_await task;
    if (!reply)
        co_return reply.failure();
    const QJsonValue vip = reply.value().value(u"vip_type"_s);
    // JSON numbers are doubles, so the integer is compared with the original value: 2 passes,
    // while 1.5 fails because no integer equals it.
    if (!vip.isDouble() || vip.toDouble() != double(vip.toInt()))
        co_return badReply(u"vip_type must be an integer"_s);
    co_return vip.toInt();
}

// Reads one slice of the local file, wraps it as a multipart form and starts the POST. It returns
// without waiting, and the caller hands the reply to send(), which also disposes of it. On a local
// file problem it returns null with the reason in `error`, which must not be null, and nothing has
// been sent.
QNetworkReply *Client::startPart(const QString &localPath, const QString &remotePath, const QString &uploadId,
                                 qint64 partseq, qint64 offset, qint64 length, QString *error) {
    // Read when sent, so only the parts in flight are in memory.
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) {
        *error = file.errorString();
        return nullptr;
    }
    const QByteArray bytes = file.read(length);
    // The length was worked out from the size found while digesting, so a short read means the
    // file has shrunk since or could not be read fully.
    if (bytes.size() != length) {
        *error = u"short read at part %1"_s.arg(partseq);
        return nullptr;
    }
    // The time alone could repeat for parts started within the same millisecond; the part number
    // keeps their boundaries apart.
    const QByteArray boundary = "----tarnwick" + QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 36) +
                                QByteArray::number(partseq);
    QString fileName = remotePath.section(u'/', -1);
    // The name stands inside a quoted header value. A quote would end the value early and a line
    // break would end the header line.
    fileName.replace(u'"', u'_').replace(u'\r', u'_').replace(u'\n', u'_');
    QByteArray body;
    // Room for the slice plus the multipart headers, so that appending a large part does not
    // usually reallocate and copy it.
    body.reserve(bytes.size() + 512);
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
            fileName.toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    body += bytes;
    body += "\r\n--" + boundary + "--\r\n";

    QUrl url = m_endpoints.uploadBaseUrl.resolved(QUrl(uploadPath));
    url.setQuery(QString::fromLatin1(encodeParams({{u"method"_s, u"upload"_s},
                                                   {u"access_token"_s, m_accessToken},
                                                   {u"type"_s, u"tmpfile"_s},
                                                   {u"path"_s, remotePath},
                                                   {u"uploadid"_s, uploadId},
                                                   {u"partseq"_s, QString::number(partseq)}})),
                 QUrl::StrictMode);
    QNetworkRequest post = request(url);
    post.setHeader(QNetworkRequest::ContentTypeHeader,
                   QString::fromLatin1("multipart/form-data; boundary=" + boundary));
    return m_network->post(post, body);
}

// The parts one upload still has to send, shared by the senders that make its window.
struct Client::PartRun {
    QString localPath;
    QString remotePath;
    QString uploadId;
    qint64 partSize = 0;
    // References into uploadFile()'s frame: the run must not outlive that call, which is why the
    // call awaits every sender before it moves on.
    const UploadDigests &digests;
    UploadSession &session;
    QList<qint64> toSend;
    // Advanced as a sender takes a part, before the part is sent, so two senders never pick the
    // same one.
    qsizetype next = 0; // into toSend
    qint64 sent = 0;    // bytes acknowledged
    // The first failure is kept. Once set, no sender takes another part, though parts already on
    // their way are still awaited.
    std::optional<Failure> failure;
    std::function<void(qint64 sent)> reportSent;

    // The last part may be shorter: with 10 MiB in parts of 4 MiB, parts 0 and 1 are 4 MiB and
    // part 2 is min(4, 10 - 8) = 2 MiB.
    qint64 length(qint64 index) const { return std::min(partSize, digests.size - index * partSize); }
};

// One sender of the window: takes the next unsent part, sends it, checks the answer and repeats
// until the list is used up or some sender has failed. The senders share `run` without a lock
// because they interleave only where they co_await; between those points one runs undisturbed.
// Results go into `run`, not into a return value.
QCoro::Task<> Client::sendParts(PartRun &run) {
    while (!run.failure && run.next < run.toSend.size()) {
        const qint64 index = run.toSend.at(run.next++);
        const qint64 length = run.length(index);
        QString error;
        QNetworkReply *reply = startPart(run.localPath, run.remotePath, run.uploadId, index,
                                         index * run.partSize, length, &error);
        if (!reply) {
            // No test for an earlier failure is needed here: nothing has been awaited since the
            // loop condition found none.
            run.failure = Failure{FailureKind::LocalFile, 0, 0, error};
            co_return;
        }
        if (m_partObserver)
            m_partObserver(index, true);
        auto partTask = send(reply);
        const Reply answer = co_await partTask;
        // Called before the answer is judged, so each start is paired with an end even when the
        // part is refused.
        if (m_partObserver)
            m_partObserver(index, false);
        const Result<QJsonObject> decoded = decode(answer);
        if (!decoded) {
            // Another sender may have failed during the wait. Its failure came first and stays.
            if (!run.failure)
                run.failure = decoded.failure();
            co_return;
        }
        const QString md5 = decoded.value().value(u"md5"_s).toString();
        const QString announced = run.digests.partMd5s.at(index);
        // The disk's digest of what it stored is compared with the one computed before the upload.
        // A difference means the bytes changed on the way or the local file changed after it was
        // digested.
        if (md5 != announced) {
            if (!run.failure)
                run.failure = Failure{FailureKind::DigestMismatch, 0, 200,
                                      u"part %1 stored as %2, sent %3"_s.arg(index).arg(md5, announced)};
            co_return;
        }
        // Recorded and saved after every part, even if another sender has failed meanwhile, so a
        // later upload of the same file can skip this part.
        run.session.acknowledged.insert(index, md5);
        if (m_sessions)
            m_sessions->save(run.session);
        run.sent += length;
        if (!run.failure)
            run.reportSent(run.sent);
    }
}

QCoro::Task<Result<CloudDiskFile>> Client::uploadFile(QString localPath, QString remotePath, qint64 partSize,
                                                      UploadProgress onProgress, int partsInFlight) {
    const auto report = [&onProgress](double fraction, bool running) {
        if (onProgress)
            onProgress(fraction, running);
    };
    // Every way out reports the end, so a progress bar never stays "running".
    const auto fail = [&report](Failure failure) {
        report(1.0, false);
        return failure;
    };
    // Done before the session lookup, because the path is the session's key: "a/b" and "/a/b" must
    // find the same one.
    remotePath = absolutePath(remotePath);
    // With a count of zero no sender would start, and the file would be created from parts that
    // were never sent.
    partsInFlight = std::max(1, partsInFlight);

    // Digesting reads the whole file, so it runs on a worker thread. The lambda copies its inputs
    // and shares nothing with this coroutine.
    auto digestJob =
        QtConcurrent::run([localPath, partSize] { return computeUploadDigests(localPath, partSize); });
    const std::optional<UploadDigests> digests = co_await digestJob;
    if (!digests)
        co_return fail(Failure{FailureKind::LocalFile, 0, 0, u"cannot read "_s + localPath});

    std::optional<UploadSession> previous = m_sessions ? m_sessions->find(remotePath) : std::nullopt;
    if (previous && (previous->uploadId.isEmpty() || previous->size != digests->size ||
                     previous->partSize != partSize || previous->contentMd5 != digests->contentMd5)) {
        // The local file changed since, or the part size did: its parts are of no use.
        m_sessions->remove(remotePath);
        previous.reset();
    }
    // Disk errors that show the upload session itself is lost. Other failures are returned to the
    // caller, since a fresh session would not cure them.
    const auto sessionGone = [](const Failure &failure) {
        return failure.kind == FailureKind::Disk &&
               (failure.diskErrno == Errno::uploadUnknown || failure.diskErrno == Errno::partsMissing);
    };
    const qint64 partCount = digests->partMd5s.size();
    // At least 1, so the progress of an empty file is not computed as 0 / 0.
    const qint64 wholeSize = std::max<qint64>(digests->size, 1);

    // Runs at most twice. Only a resumed pass can reach a `continue`, and the second pass is never
    // resumed, so a session lost again ends in a failure instead of a loop.
    for (bool resumed = previous.has_value();; resumed = false) {
        UploadSession session;
        if (resumed) {
            session = *previous;
        } else {
            const QString now = QString::number(QDateTime::currentSecsSinceEpoch());
            // The disk is told the digest of every part in order before any data is sent;
            // sendParts() later checks each stored part against the same list.
            const QString blockList = QString::fromUtf8(
                QJsonDocument(QJsonArray::fromStringList(digests->partMd5s)).toJson(QJsonDocument::Compact));
            const QUrl precreateUrl = apiUrl(filePath, u"precreate"_s);
            const Params precreateForm{{u"path"_s, remotePath},
                                       {u"size"_s, QString::number(digests->size)},
                                       {u"isdir"_s, u"0"_s},
                                       {u"autoinit"_s, u"1"_s},
                                       {u"rtype"_s, u"2"_s},
                                       {u"block_list"_s, blockList},
                                       {u"content-md5"_s, digests->contentMd5},
                                       {u"slice-md5"_s, digests->sliceMd5},
                                       {u"local_ctime"_s, now},
                                       {u"local_mtime"_s, now}};
            auto precreateTask = postForm(precreateUrl, precreateForm);
            const Result<QJsonObject> precreate = co_await precreateTask;
            if (!precreate)
                co_return fail(precreate.failure());
            session = UploadSession{remotePath,          precreate.value().value(u"uploadid"_s).toString(),
                                    digests->size,       partSize,
                                    digests->contentMd5, {}};
            if (session.uploadId.isEmpty())
                co_return fail(badReply(u"precreate gave no uploadid"_s));
            // Saved before the first part goes out, so even an upload interrupted right away
            // leaves a session to resume.
            if (m_sessions)
                m_sessions->save(session);
        }
        const QString uploadId = session.uploadId;

        // Parts the disk acknowledged with the digest we announced need not go again.
        PartRun run{
            .localPath = localPath,
            .remotePath = remotePath,
            .uploadId = uploadId,
            .partSize = partSize,
            .digests = *digests,
            .session = session,
            .reportSent = [&](qint64 sent) { report(0.1 + 0.8 * double(sent) / double(wholeSize), true); }};
        for (qint64 index = 0; index < partCount; ++index) {
            // A part missing from the session yields an empty digest, which differs from the
            // announced one, so it is queued. Skipped parts count as sent: with two of five equal
            // parts acknowledged, progress starts at 0.1 + 0.8 * 0.4 = 0.42.
            if (session.acknowledged.value(index) == digests->partMd5s.at(index))
                run.sent += run.length(index);
            else
                run.toSend.append(index);
        }
        run.reportSent(run.sent);
        // A sliding window: each sender starts its next part as soon as its last one is answered.
        // All are awaited even after a failure, so no reply outlives this call.
        std::vector<QCoro::Task<>> senders;
        // QCoro tasks start at once and run to their first wait, so each call has taken its part
        // before the next sender is made. Ten parts with three in flight start as parts 0, 1 and
        // 2. If everything was acknowledged earlier, no sender is made.
        for (int sender = 0; sender < std::min<qsizetype>(partsInFlight, run.toSend.size()); ++sender)
            senders.push_back(sendParts(run));
        for (QCoro::Task<> &sender : senders)
            co_await sender;
        const std::optional<Failure> failure = run.failure;
        if (failure && resumed && sessionGone(*failure)) {
            // `resumed` implies that a session store exists, since the session came from it; hence
            // no null test.
            m_sessions->remove(remotePath);
            continue;
        }
        if (failure)
            co_return fail(*failure);
        report(0.9, true);

        QStringList storedMd5s;
        // Answers may arrive in any order, so the list is rebuilt by part index. The order
        // describes how the file is put together.
        for (qint64 index = 0; index < partCount; ++index)
            storedMd5s.append(session.acknowledged.value(index));
        const QUrl createUrl = apiUrl(filePath, u"create"_s);
        const Params createForm{
            {u"path"_s, remotePath},
            {u"size"_s, QString::number(digests->size)},
            {u"isdir"_s, u"0"_s},
            {u"rtype"_s, u"2"_s},
            {u"uploadid"_s, uploadId},
            {u"block_list"_s,
             QString::fromUtf8(
                 QJsonDocument(QJsonArray::fromStringList(storedMd5s)).toJson(QJsonDocument::Compact))}};
        auto createTask = postForm(createUrl, createForm);
        const Result<QJsonObject> created = co_await createTask;
        // The disk may drop a resumed session only now, for instance when no part was left to send
        // and nothing had tested it. The upload then starts over with a new one.
        if (!created && resumed && sessionGone(created.failure())) {
            m_sessions->remove(remotePath);
            continue;
        }
        if (!created)
            co_return fail(created.failure());
        // The disk closed the session with the file, whatever the reply says next.
        if (m_sessions)
            m_sessions->remove(remotePath);
        const QJsonObject object = created.value();
        QString error;
        std::optional<CloudDiskFile> file = CloudDiskFile::fromJson(object, &error);
        if (!file)
            co_return fail(badReply(error));
        // The last check that the disk assembled what was sent. The session is already gone by
        // now, so a retry begins anew.
        if (file->size != digests->size || file->md5.isEmpty())
            co_return fail(badReply(u"create answered another size or no md5"_s));
        file->serverFilename = file->path.section(u'/', -1);
        // This reply's times are stored as both server and local times, so the returned entry has
        // all four fields set.
        file->serverCtime = file->localCtime = object.value(u"ctime"_s).toInteger();
        file->serverMtime = file->localMtime = object.value(u"mtime"_s).toInteger();
        report(1.0, false);
        co_return *file;
    }
}

// Streams the file behind `dlink` into `targetFile` and returns the byte count. A negative
// `expectedSize` or an empty `expectedMd5` turns that check off. The target is replaced only by
// the commit at the end, after the status, write, length and digest checks have passed; every
// earlier return leaves an existing file as it was.
QCoro::Task<Result<qint64>> Client::download(QUrl dlink, QString targetFile, qint64 expectedSize,
                                             DownloadProgress onProgress, QString expectedMd5) {
    // The access token goes to the disk's own hosts, over https, and nowhere else.
    if (!isDiskHost(dlink) || dlink.scheme().toLower() != u"https"_s)
        co_return Failure{FailureKind::BadReply, 0, 0,
                          u"download link names a host that is not the disk's"_s};
    QUrl url = dlink;
    // The link already carries its query; the token goes last, as the disk documents.
    url.setQuery(url.query(QUrl::FullyEncoded) + u"&access_token="_s +
                     QString::fromLatin1(QUrl::toPercentEncoding(m_accessToken)),
                 QUrl::StrictMode);
    // Writes to a temporary file beside the target, which is discarded on destruction if it was
    // not committed. The early returns below rely on that.
    QSaveFile out(targetFile);
    if (!out.open(QIODevice::WriteOnly))
        co_return Failure{FailureKind::LocalFile, 0, 0, out.errorString()};
    // Redirects are followed here, hop by hop, so that each hop gets the trust of its own host
    // (the deployment's CA never carries over to another host) and never goes from https down.
    qint64 received = 0;
    bool writeFailed = false;
    // Hashed as it arrives, so checking costs no second pass over the file.
    QCryptographicHash digest(QCryptographicHash::Md5);
    // Keeps redirect and error bodies out of the file, the digest and the byte count while data
    // streams in.
    const auto isBody = [](QNetworkReply *answer) {
        const int status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return status >= 200 && status < 300;
    };
    QNetworkReply *reply = nullptr;
    for (int hop = 0;; ++hop) {
        QNetworkRequest get = request(url);
        get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        reply = m_network->get(get);
        // Streamed to the file as it arrives; a redirect's own body is not the file's.
        connect(reply, &QNetworkReply::readyRead, this, [&, reply] {
            if (!isBody(reply))
                return;
            const QByteArray chunk = reply->readAll();
            digest.addData(chunk);
            if (out.write(chunk) != chunk.size())
                writeFailed = true;
            received += chunk.size();
            if (onProgress) {
                const QVariant total = reply->header(QNetworkRequest::ContentLengthHeader);
                // -1 tells the observer that the total is unknown because the answer announced no
                // length.
                onProgress(received, total.isValid() ? total.toLongLong() : -1);
            }
        });
        auto done = finished(reply);
        co_await done;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (status < 300 || status >= 400 || !target.isValid())
            break;
        // The handler refers to this coroutine's locals, so it is cut off before the reply is left
        // to die later.
        disconnect(reply, &QNetworkReply::readyRead, this, nullptr);
        reply->deleteLater();
        // The target may be relative, so it is resolved against the current address. No token is
        // added to it: the token was put on the first URL only.
        const QUrl next = url.resolved(target);
        if (hop >= maxDownloadRedirects || next.scheme().toLower() != u"https"_s)
            co_return Failure{FailureKind::BadReply, 0, status, u"download redirect refused"_s};
        url = next;
    }
    // From here the remaining bytes are read by hand. Without the handler, no chunk can be counted
    // or hashed twice.
    disconnect(reply, &QNetworkReply::readyRead, this, nullptr);
    const QByteArray rest = reply->readAll();
    digest.addData(rest);
    if (out.write(rest) != rest.size())
        writeFailed = true;
    received += rest.size();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QNetworkReply::NetworkError networkError = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();

    if (!status.isValid())
        co_return Failure{FailureKind::Transport, 0, 0, errorText};
    // An error body was not consumed while streaming, so `rest` still holds it and decode() can
    // find the disk's own error number in it.
    if (status.toInt() != 200) {
        Reply answer{true, status.toInt(), rest, errorText};
        const Result<QJsonObject> decoded = decode(answer);
        co_return decoded ? Failure{FailureKind::HttpStatus, 0, status.toInt(), errorText}
                          : decoded.failure();
    }
    if (writeFailed)
        co_return Failure{FailureKind::LocalFile, 0, 200, out.errorString()};
    // A body that ended early (dropped connection, or fewer bytes than announced or expected) is
    // never a finished download: the target keeps its earlier content.
    if (networkError != QNetworkReply::NoError ||
        (announced.isValid() && received != announced.toLongLong()) ||
        (expectedSize >= 0 && received != expectedSize))
        co_return Failure{
            FailureKind::ShortBody, 0, 200,
            u"%1 of %2 bytes"_s.arg(received).arg(expectedSize >= 0 ? expectedSize : announced.toLongLong())};
    const QString md5 = QString::fromLatin1(digest.result().toHex());
    // QCryptographicHash yields lowercase hex, so the expected digest is lowered before the
    // comparison.
    if (!expectedMd5.isEmpty() && md5 != expectedMd5.toLower()) {
        out.cancelWriting();
        co_return Failure{FailureKind::DigestMismatch, 0, 200,
                          u"received %1, disk has %2"_s.arg(md5, expectedMd5)};
    }
    // Committing syncs the file to disk, which takes tens of milliseconds on a busy disk: done on
    // a worker, so that thumbnails landing in a scrolling grid never hold its thread up. Nothing
    // else touches the file meanwhile.
    auto commit = QtConcurrent::run([&out] { return out.commit(); });
    // `out` lives in this coroutine's frame and the worker holds a reference to it, so the result
    // has to be awaited before returning.
    const bool committed = co_await commit;
    if (!committed)
        co_return Failure{FailureKind::LocalFile, 0, 200, out.errorString()};
    co_return received;
}

} // namespace netdisk
