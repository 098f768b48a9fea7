#pragma once

#include "core/sandboxContext.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A cloud-disk failure: the disk's own error number and message. The HTTP layer turns it into
// {"errno": N, "errmsg": …} (file API) or {"error_code": N, "error_msg": …} (upload host).
struct NetdiskError {
    int number = 0;
    QString message;
    int httpStatus = 200;
};

// The error numbers the emulated disk answers with (the open API's own values).
namespace NetdiskErrno {
constexpr int badParameter = 2;
constexpr int noAccess = -7;      // name not allowed, or outside the app folder
constexpr int exists = -8;        // a file or folder already holds the path
constexpr int notFound = -9;      // no such file or folder
constexpr int quotaFull = -10;    // the account's quota would be exceeded
constexpr int badToken = -6;      // access token unknown
constexpr int tokenExpired = 111; // access token past its lifetime: fetch a fresh one
constexpr int batchPartial = 12;  // some items of a file-manager batch failed
constexpr int fileMissing = 31066;
constexpr int partRefused = 31299;    // part size or sequence not accepted
constexpr int partsMissing = 31363;   // a part is missing or its digest differs at create
constexpr int uploadUnknown = 31364;  // unknown or expired upload id
constexpr int tooManyUploads = 31034; // the account's open upload sessions are at their cap
} // namespace NetdiskErrno

struct NetdiskEntry {
    qint64 fsId = 0;
    QString path;
    bool isDir = false;
    qint64 size = 0;
    QString md5;
    int category = 6;
    qint64 ctime = 0;
    qint64 mtime = 0;

    QString name() const { return path.section(u'/', -1); }
    // The entry as the listing calls answer it.
    QJsonObject toJson() const;
};

// One account's files: the tree lives in SQLite, the bytes in DIR/netdisk/files/<fs_id> (never at
// a path a client chose). All paths are absolute, normalised disk paths.
class NetdiskStore {
public:
    static constexpr qint64 defaultQuotaBytes = 8LL * 1024 * 1024 * 1024;
    static constexpr qint64 uploadSessionMs = 24LL * 3600 * 1000;
    static constexpr qint64 maxPartBytes = 32LL * 1024 * 1024;
    // Open upload sessions per account; abandoned ones expire after uploadSessionMs.
    static constexpr qint64 maxOpenUploads = 64;

    NetdiskStore(SandboxContext &context, qint64 userId)
        : m_context(context)
        , m_userId(userId) {}

    static QString filesDir(const SandboxContext &context);
    static QString partsDir(const SandboxContext &context);
    // "/a/b" from "a/b", "/a//b/"…; nullopt for ".", "..", forbidden characters or over-long names.
    static std::optional<QString> normalizedPath(const QString &path);
    static bool insideAppFolder(const QString &path);

    std::optional<NetdiskEntry> find(const QString &path) const;
    std::optional<NetdiskEntry> findById(qint64 fsId) const;
    QList<NetdiskEntry> children(const QString &folder) const;
    QList<NetdiskEntry> picturesUnder(const QString &folder, bool recursive) const;
    qint64 usedBytes() const;
    qint64 quotaBytes() const;
    // What the account's open upload sessions announced: held for them until they end.
    qint64 reservedBytes() const;
    qint64 openUploads() const;
    // Whether `bytes` more fit beside the files and the open sessions, once `freed` bytes are
    // gone (checked without overflowing whatever a client announces).
    bool fitsQuota(qint64 bytes, qint64 freed = 0, bool countSessions = false) const;
    int vipType() const;

    // Creates the folder and any missing parents. rtype 0 fails on a clash, otherwise renames.
    NetdiskEntry createFolder(const QString &path, int rtype);
    // Stores `source` (moved into the files folder) at `path`, creating parents; resolves clashes
    // by `rtype` (0 fail, 1 rename, 2 rename unless the same content is there, 3 overwrite). One
    // transaction: a refusal changes nothing, and replaced bytes are removed only after commit.
    NetdiskEntry storeFile(const QString &path, const QString &source, qint64 size, const QString &md5,
                           int rtype);
    // Moves one entry into folder `dest` as `newName`; "fail", "newcopy" or "overwrite" on a clash.
    // An overwritten file's bytes are removed once the move is committed.
    void move(const QString &path, const QString &dest, const QString &newName, const QString &ondup);

    // A free name beside `path`: "name_YYYYMMDD_HHMMSS.ext", then with "(n)" appended.
    QString freeName(const QString &path) const;

private:
    NetdiskEntry insert(const QString &path, bool isDir, qint64 size, const QString &md5);
    void ensureParents(const QString &path);
    NetdiskEntry readRow(class QSqlQuery &query) const;
    void removeBytes(qint64 fsId) const;

    SandboxContext &m_context;
    qint64 m_userId;
};

// What an access token reaches: the account's disk, and for an order token (handed out to either
// side of an order) only that order's folder tree "/apps/Tarnwick/<order id>_…" with everything
// below it (both trees, the history folders).
struct NetdiskAccess {
    static constexpr qint64 orderTokenLifetimeMs = 24LL * 3600 * 1000;

    qint64 account = 0;
    std::optional<qint64> orderId;

    bool covers(const QString &path) const;
    // A folder above the order's tree: its listing shows only the way down to the tree.
    bool leadsTo(const QString &path) const;
};

// The access behind a token, or nullopt (with *expired set when it is an order token past its
// lifetime).
std::optional<NetdiskAccess> netdiskAccessFor(SandboxContext &context, const QString &accessToken,
                                              bool *expired = nullptr);
// The account's token, created on first use (shared with the order services' seller token).
QString netdiskTokenFor(SandboxContext &context, qint64 userId);
// The token for one order's folder tree on its seller's disk: the current one while it has more
// than an hour left, else a fresh one. *expiresInSeconds says how long it stays valid.
QString netdiskOrderTokenFor(SandboxContext &context, qint64 sellerId, qint64 orderId,
                             qint64 *expiresInSeconds);
