#pragma once

#include "common/result.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <variant>

namespace netdisk {

// Where the cloud disk lives and which CA its TLS chain must lead to (besides the system's).
struct Endpoints {
    QUrl apiBaseUrl;    // file, multimedia and user-information calls
    QUrl uploadBaseUrl; // part uploads
    // Trusted, besides the system's authorities, for the disk's own hosts only (never for a host
    // a redirect leads to).
    QList<QSslCertificate> extraCaCertificates;
    // Hosts download links may name besides the two above. The access token goes to these hosts
    // only; a link naming another host is refused.
    QStringList linkHosts;
};

// Why a call failed. `Disk` carries the disk's own error number.
enum class FailureKind {
    None,
    Transport,      // no HTTP answer: connection refused or dropped, TLS, timeout
    HttpStatus,     // an HTTP error without the disk's error body
    Disk,           // the disk refused: see `diskErrno`
    BadReply,       // the answer is not what the API promises
    LocalFile,      // reading or writing the local file failed
    ShortBody,      // the download ended before all bytes arrived
    DigestMismatch, // the disk stored other bytes than we sent
};

struct Failure {
    FailureKind kind = FailureKind::None;
    int diskErrno = 0;  // for Disk
    int httpStatus = 0; // 0 when no HTTP answer came
    QString message;

    QString toString() const;
};

// The disk's error numbers the client tells apart.
namespace Errno {
constexpr int badToken = -6;
constexpr int tokenExpired = 111; // the token's lifetime is over: a fresh one is needed
constexpr int noAccess = -7;
constexpr int exists = -8;
constexpr int notFound = -9;
constexpr int quotaFull = -10;
constexpr int batchPartial = 12;
constexpr int fileMissing = 31066;
constexpr int partRefused = 31299;
constexpr int partsMissing = 31363;
constexpr int uploadUnknown = 31364;
} // namespace Errno

template <typename T> using Result = tw::Result<T, Failure>;

using Done = std::monostate;

// One file or folder as the disk reports it. Listings carry `serverFilename`; other calls may not.
struct CloudDiskFile {
    qint64 fsId = 0;
    QString path;
    QString serverFilename;
    int isdir = 0;
    qint64 size = 0;
    QString md5;
    int category = 0;
    qint64 serverCtime = 0;
    qint64 serverMtime = 0;
    qint64 localCtime = 0;
    qint64 localMtime = 0;

    // Strict: fs_id, path, isdir must be there with their types; the others are read when present
    // and must then have their types. nullopt with `error` naming the member otherwise.
    static std::optional<CloudDiskFile> fromJson(const QJsonObject &object, QString *error);
    QJsonObject toJson() const;
};

// File metadata with its download link.
struct FileMeta {
    qint64 fsId = 0;
    QString filename;
    QString path;
    qint64 size = 0;
    QString md5;
    QUrl dlink;
};

// A chunked upload the disk keeps open (for a day): what a later upload of the same bytes to the
// same path needs to send only the parts the disk has not acknowledged.
struct UploadSession {
    QString remotePath;
    QString uploadId;
    qint64 size = 0;
    qint64 partSize = 0;
    QString contentMd5;
    QMap<qint64, QString> acknowledged; // part index -> the MD5 the disk answered for it
};

// Where uploads keep their open sessions between runs. Implementations store them at once.
class UploadSessionStore {
public:
    virtual ~UploadSessionStore() = default;
    virtual std::optional<UploadSession> find(const QString &remotePath) = 0;
    virtual void save(const UploadSession &session) = 0;
    virtual void remove(const QString &remotePath) = 0;
};

struct MoveItem {
    QString path;    // current absolute path
    QString dest;    // destination folder
    QString newname; // name inside `dest`
};

} // namespace netdisk
