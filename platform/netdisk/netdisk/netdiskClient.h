#pragma once

#include "netdisk/netdiskTransport.h"
#include "netdisk/netdiskTypes.h"
#include "netdisk/uploadDigests.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QSslConfiguration>

#include <functional>
#include <memory>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace netdisk {

// Part sizes by membership level (0 ordinary, 1 VIP, 2 super VIP).
qint64 partSizeForVipType(int vipType);

// One cloud-disk account, reached with its access token. Every call is asynchronous on the
// caller's event loop and answers a Result: the value, or a Failure saying what went wrong (the
// disk's error number when the disk refused). TLS is always verified. The client must outlive
// the calls it runs (the owner keeps it until their tasks end).
class Client : public QObject {
    Q_OBJECT
public:
    // (fraction 0…1, still running)
    using UploadProgress = std::function<void(double fraction, bool running)>;
    // (bytes received, bytes announced or -1)
    using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

    static constexpr int listLimit = 2000;
    static constexpr int defaultPartsInFlight = 5;

    // Without a shared access manager in `wire` the client makes its own.
    Client(Endpoints endpoints, QString accessToken, Wire wire = {}, QObject *parent = nullptr);
    ~Client() override;

    QString accessToken() const { return m_accessToken; }

    // Told when a part request of uploadFile() goes out (started true) and when its answer has
    // been taken (false): lets a caller follow the parts in flight.
    using PartObserver = std::function<void(qint64 partseq, bool started)>;
    void setPartObserver(PartObserver observer) { m_partObserver = std::move(observer); }

    // With a store, uploadFile keeps its session there while parts are acknowledged: a later upload
    // of the same bytes (size and whole-file digest) to the same path, while the disk still has the
    // session, sends only the parts it has not acknowledged. Not owned; null (the default) keeps
    // nothing.
    void setSessionStore(UploadSessionStore *store) { m_sessions = store; }

    // Entries of one folder, sorted by name, at most 2000.
    QCoro::Task<Result<QList<CloudDiskFile>>> listFolder(QString dir);
    // Pictures under `parentPath`; with `recursion` also in its sub-folders.
    QCoro::Task<Result<QList<CloudDiskFile>>> listImages(QString parentPath, bool recursion, int page,
                                                         int num);
    // Metadata of one file with its download link.
    QCoro::Task<Result<FileMeta>> fileMeta(qint64 fsId);
    // Creates a folder; an existing one is a Disk failure with Errno::exists (no renaming).
    QCoro::Task<Result<CloudDiskFile>> createFolder(QString path);
    // Moves all items in one call; a clash at a destination keeps both files ("newcopy").
    QCoro::Task<Result<Done>> move(QList<MoveItem> items);
    // The account's membership level.
    QCoro::Task<Result<int>> vipType();

    // Chunked upload of `localPath` to `remotePath`: digests in one pass (off this thread),
    // precreate, parts with at most `partsInFlight` in flight (the next one starts as soon as one
    // is answered), each part's digest checked against what the disk stored, then create from the
    // parts. Progress: 0.1 after precreate, up to 0.9 as parts complete, 1.0 at the end (also on
    // failure, with running false). Any refused or dropped part, or a failed create, is a failure:
    // nothing is reported as uploaded. A stored session the disk no longer knows is dropped and
    // the upload starts over once.
    QCoro::Task<Result<CloudDiskFile>> uploadFile(QString localPath, QString remotePath, qint64 partSize,
                                                  UploadProgress onProgress = {},
                                                  int partsInFlight = defaultPartsInFlight);

    // Streams the file behind `dlink` (with this account's token) into `targetFile`, replacing it
    // only when the body is complete: as long as announced and, when `expectedSize` ≥ 0, that
    // long. A short body is a ShortBody failure and leaves `targetFile` as it was; so does a body
    // whose MD5 is not `expectedMd5` (when one is given), a DigestMismatch failure.
    QCoro::Task<Result<qint64>> download(QUrl dlink, QString targetFile, qint64 expectedSize,
                                         DownloadProgress onProgress = {}, QString expectedMd5 = {});

private:
    using Reply = ApiReply;
    using Params = QList<std::pair<QString, QString>>;
    QUrl apiUrl(const QString &path, const QString &method, const Params &extra = {}) const;
    QNetworkRequest request(const QUrl &url) const;
    // One of the hosts the endpoints name (API, upload, download links).
    bool isDiskHost(const QUrl &url) const;
    static constexpr int maxDownloadRedirects = 5;
    QCoro::Task<Reply> send(QNetworkReply *reply);
    QCoro::Task<Result<QJsonObject>> getJson(QUrl url);
    QCoro::Task<Result<QJsonObject>> postForm(QUrl url, Params form);
    // Through the wire's API transport when it has one, else through the network manager.
    QCoro::Task<Reply> sendApi(ApiRequest request);
    static Result<QJsonObject> decode(const Reply &reply);
    static Result<QList<CloudDiskFile>> fileList(const Result<QJsonObject> &reply, const QString &member);
    struct PartRun;
    // Sends the parts of `run` one after another until none is left or one failed; several side
    // by side make the window of parts in flight.
    QCoro::Task<> sendParts(PartRun &run);
    QNetworkReply *startPart(const QString &localPath, const QString &remotePath, const QString &uploadId,
                             qint64 partseq, qint64 offset, qint64 length, QString *error);

    Endpoints m_endpoints;
    QString m_accessToken;
    QSslConfiguration m_tls;           // the system's authorities only
    QSslConfiguration m_deploymentTls; // and the deployment's CA, for the disk's own hosts
    std::shared_ptr<QNetworkAccessManager> m_network;
    std::shared_ptr<ApiTransport> m_api;
    PartObserver m_partObserver;
    UploadSessionStore *m_sessions = nullptr;
};

} // namespace netdisk
