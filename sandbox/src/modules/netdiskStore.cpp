/*
 * Keeps one account's cloud disk as rows in netdisk_files plus one file of bytes per stored file,
 * named by its fs_id, and works out what an access token may reach. Reads select the same column
 * list and pass through readRow. storeFile and move check for a clash, change rows inside a
 * savepoint, and delete replaced bytes only after the commit, because a rollback can restore rows
 * but not files. Quota checks combine the account row, the stored sizes and the open upload
 * sessions. The free functions at the end issue the seller and order tokens and turn a token back
 * into a NetdiskAccess.
 */
#include "netdiskStore.h"

#include "core/apiError.h"
#include "core/database.h"
#include "core/sandboxSettings.h"
#include "ordersStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {
// NetdiskAccess::covers compares the two parts of this path separately, so a change here has to be
// made there as well.
const QString appFolder = u"/apps/Tarnwick"_s;
// readRow fetches these by position, so the order here and its indexes 0 to 7 must change
// together.
const QString columns = u"fs_id, path, isdir, size, md5, category, ctime, mtime"_s;

// Takes a whole path or a bare name: the text after the last dot decides, in either case.
// "/d/a.JPG" gives "jpg" and so 3, the value picturesUnder filters on. "/d/readme" has no dot, so
// the whole text is looked up, is not found and gives 6.
int categoryOf(const QString &name) {
    static const QStringList pictures = {u"jpg"_s,  u"jpeg"_s, u"png"_s,  u"bmp"_s, u"gif"_s,
                                         u"webp"_s, u"heic"_s, u"heif"_s, u"tiff"_s};
    return pictures.contains(name.section(u'.', -1).toLower()) ? 3 : 6;
}

// "/a/b" gives "/a". "/a" has its only slash at index 0 and gives "/", as does text without a
// slash, so the result is not empty.
QString parentOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : path.left(slash);
}
} // namespace

QJsonObject NetdiskEntry::toJson() const {
    QJsonObject object{{u"fs_id"_s, fsId},
                       {u"path"_s, path},
                       {u"server_filename"_s, name()},
                       {u"isdir"_s, isDir ? 1 : 0},
                       {u"size"_s, size},
                       {u"category"_s, category},
                       {u"server_ctime"_s, ctime},
                       {u"server_mtime"_s, mtime},
                       {u"local_ctime"_s, ctime},
                       {u"local_mtime"_s, mtime},
                       {u"privacy"_s, 0},
                       {u"share"_s, 0},
                       {u"unlist"_s, 0},
                       {u"oper_id"_s, 0}};
    // A folder has no content to digest, so its object carries no md5 key rather than an empty
    // one.
    if (!isDir)
        object.insert(u"md5"_s, md5);
    return object;
}

QString NetdiskStore::filesDir(const SandboxContext &context) {
    return context.dataDir() + u"/netdisk/files"_s;
}

QString NetdiskStore::partsDir(const SandboxContext &context) {
    return context.dataDir() + u"/netdisk/parts"_s;
}

// Rebuilds the path from its non-empty parts, so that one file has one spelling and lookups can
// compare paths as plain text. A single bad part rejects the whole path; nothing is repaired or
// cut.
std::optional<QString> NetdiskStore::normalizedPath(const QString &path) {
    static const QString forbidden = u"\\?|\"><:*"_s;
    QStringList parts;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        // Dot parts are refused, not resolved, so a path cannot climb out of its folder. The
        // length counts UTF-16 units, and a part of blanks alone is refused too.
        if (part == u"."_s || part == u".."_s || part.size() > 255 || part.trimmed().isEmpty())
            return std::nullopt;
        for (QChar c : part) {
            if (forbidden.contains(c) || c.unicode() < 0x20)
                return std::nullopt;
        }
        parts << part;
    }
    // "/" and "" leave no parts, so the root itself has no normalised form; callers that accept it
    // must handle it before calling this.
    if (parts.isEmpty())
        return std::nullopt;
    return u'/' + parts.join(u'/');
}

bool NetdiskStore::insideAppFolder(const QString &path) {
    // The added slash keeps a sibling such as "/apps/Tarnwick2" outside while the folder itself
    // still counts as inside.
    return path == appFolder || path.startsWith(appFolder + u'/');
}

// The query must already stand on a row selected with the shared column list; this neither
// advances it nor checks for one.
NetdiskEntry NetdiskStore::readRow(QSqlQuery &query) const {
    NetdiskEntry entry;
    entry.fsId = query.value(0).toLongLong();
    entry.path = query.value(1).toString();
    entry.isDir = query.value(2).toInt() == 1;
    entry.size = query.value(3).toLongLong();
    entry.md5 = query.value(4).toString();
    entry.category = query.value(5).toInt();
    entry.ctime = query.value(6).toLongLong();
    entry.mtime = query.value(7).toLongLong();
    return entry;
}

// The user id is part of the lookup because two accounts may hold the same path. The match is
// exact, so a path that is not normalised finds nothing.
std::optional<NetdiskEntry> NetdiskStore::find(const QString &path) const {
    QSqlQuery query =
        runSql(m_context.db(), u"SELECT %1 FROM netdisk_files WHERE user_id = ? AND path = ?"_s.arg(columns),
               {m_userId, path});
    if (!query.next())
        return std::nullopt;
    return readRow(query);
}

// An fs_id that belongs to another account gives nullopt, the same answer as one that does not
// exist.
std::optional<NetdiskEntry> NetdiskStore::findById(qint64 fsId) const {
    QSqlQuery query =
        runSql(m_context.db(), u"SELECT %1 FROM netdisk_files WHERE user_id = ? AND fs_id = ?"_s.arg(columns),
               {m_userId, fsId});
    if (!query.next())
        return std::nullopt;
    return readRow(query);
}

// Direct children only, found by the stored parent column. That column must therefore stay equal
// to parentOf(path), which insert and move both see to. A missing or empty folder gives an empty
// list.
QList<NetdiskEntry> NetdiskStore::children(const QString &folder) const {
    QSqlQuery query =
        runSql(m_context.db(),
               u"SELECT %1 FROM netdisk_files WHERE user_id = ? AND parent = ? ORDER BY path"_s.arg(columns),
               {m_userId, folder});
    QList<NetdiskEntry> entries;
    while (query.next())
        entries << readRow(query);
    return entries;
}

QList<NetdiskEntry> NetdiskStore::picturesUnder(const QString &folder, bool recursive) const {
    // LIKE would treat "%" and "_" in folder names as wildcards; compare the prefix instead.
    const QString prefix = folder + u'/';
    QSqlQuery query = runSql(m_context.db(),
                             u"SELECT %1 FROM netdisk_files WHERE user_id = ? AND isdir = 0 AND category = 3"
                             " AND substr(path, 1, ?) = ? ORDER BY path"_s.arg(columns),
                             {m_userId, prefix.size(), prefix});
    QList<NetdiskEntry> entries;
    while (query.next()) {
        NetdiskEntry entry = readRow(query);
        // The query returns the whole subtree; without recursion only direct children stay. For
        // folder "/d", "/d/x.jpg" is kept either way and "/d/sub/y.jpg" only when recursive.
        if (recursive || parentOf(entry.path) == folder)
            entries << entry;
    }
    return entries;
}

qint64 NetdiskStore::usedBytes() const {
    QSqlQuery query = runSql(
        m_context.db(), u"SELECT COALESCE(SUM(size), 0) FROM netdisk_files WHERE user_id = ?"_s, {m_userId});
    // An aggregate without GROUP BY returns exactly one row, and COALESCE turns the NULL sum of an
    // empty disk into 0, so the result of next() needs no check.
    query.next();
    return query.value(0).toLongLong();
}

qint64 NetdiskStore::quotaBytes() const {
    QSqlQuery query =
        runSql(m_context.db(), u"SELECT quota_bytes FROM netdisk_accounts WHERE user_id = ?"_s, {m_userId});
    // The account row is created by netdiskTokenFor; before that the default quota applies.
    return query.next() ? query.value(0).toLongLong() : defaultQuotaBytes;
}

qint64 NetdiskStore::reservedBytes() const {
    QSqlQuery query =
        runSql(m_context.db(), u"SELECT COALESCE(SUM(size), 0) FROM netdisk_uploads WHERE user_id = ?"_s,
               {m_userId});
    query.next();
    return query.value(0).toLongLong();
}

qint64 NetdiskStore::openUploads() const {
    QSqlQuery query =
        runSql(m_context.db(), u"SELECT COUNT(*) FROM netdisk_uploads WHERE user_id = ?"_s, {m_userId});
    query.next();
    return query.value(0).toLongLong();
}

// With quota 100, 60 used and 10 freed, held is 50 and room is 50, so 40 more bytes fit. When
// sessions count, they may then have reserved at most the remaining 10.
bool NetdiskStore::fitsQuota(qint64 bytes, qint64 freed, bool countSessions) const {
    // Every term lies in [0, 2^63): differences cannot overflow where sums could.
    const qint64 held = usedBytes() - freed;
    const qint64 room = quotaBytes() - held;
    // A negative size is refused. Room falls below zero when the quota is smaller than what is
    // already stored, and then even zero bytes do not fit.
    if (bytes < 0 || room < 0 || bytes > room)
        return false;
    // bytes is at most room by now, so the subtraction cannot go negative.
    return !countSessions || reservedBytes() <= room - bytes;
}

int NetdiskStore::vipType() const {
    QSqlQuery query =
        runSql(m_context.db(), u"SELECT vip_type FROM netdisk_accounts WHERE user_id = ?"_s, {m_userId});
    return query.next() ? query.value(0).toInt() : 0;
}

// Adds one row and gives it a fresh id, but neither checks for a clash nor creates parents;
// callers do both first. The first statement sets up the id counter once, from the highest id in
// the table or from 700000000000000, so an empty disk starts at 700000000000001. Its "WHERE true"
// is there for SQLite's parser, which would otherwise read ON CONFLICT as a join condition.
NetdiskEntry NetdiskStore::insert(const QString &path, bool isDir, qint64 size, const QString &md5) {
    const qint64 now = m_context.clock().nowSeconds();
    // fs_ids look like the real service's: large and never reused, not even the id of a file just
    // replaced (its bytes are still there until the replacement is committed).
    runSql(
        m_context.db(),
        u"INSERT INTO netdisk_keys (name, value) SELECT 'last_fs_id', COALESCE(MAX(fs_id), 700000000000000)"
        " FROM netdisk_files WHERE true ON CONFLICT DO NOTHING"_s);
    // The counter is raised before it is read, so the value read below is the new entry's own id.
    // The cast makes the addition numeric even if the value was stored as text.
    runSql(m_context.db(),
           u"UPDATE netdisk_keys SET value = CAST(value AS INTEGER) + 1 WHERE name = 'last_fs_id'"_s);
    QSqlQuery next = runSql(m_context.db(), u"SELECT value FROM netdisk_keys WHERE name = 'last_fs_id'"_s);
    next.next();
    NetdiskEntry entry;
    entry.fsId = next.value(0).toLongLong();
    entry.path = path;
    entry.isDir = isDir;
    entry.size = size;
    entry.md5 = md5;
    // Folders get 6 whatever their name, so a folder called "x.jpg" does not count as a picture.
    entry.category = isDir ? 6 : categoryOf(path);
    entry.ctime = now;
    entry.mtime = now;
    runSql(
        m_context.db(),
        u"INSERT INTO netdisk_files (fs_id, user_id, path, parent, isdir, size, md5, category, ctime, mtime)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {entry.fsId, m_userId, path, parentOf(path), isDir ? 1 : 0, size, md5.isNull() ? u""_s : md5,
         entry.category, now, now});
    return entry;
}

// Walks down from the top and stops before the last part: for "/a/b/c" it checks "/a" and then
// "/a/b". Missing levels become folder rows, and a file standing in the way is reported as a
// clash. Rows added before such a failure are undone only if the caller holds a savepoint.
void NetdiskStore::ensureParents(const QString &path) {
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        current += u'/' + parts[i];
        const std::optional<NetdiskEntry> existing = find(current);
        if (!existing)
            insert(current, true, 0, {});
        else if (!existing->isDir)
            throw NetdiskError{NetdiskErrno::exists, u"file already exists"_s};
    }
}

QString NetdiskStore::freeName(const QString &path) const {
    const QString folder = parentOf(path);
    const QString name = path.section(u'/', -1);
    // Only a dot after the first character starts an extension: "a.tar.gz" splits into "a.tar" and
    // ".gz", while ".hidden" is all stem.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // The stamp uses the sandbox clock, shown in local time, so moving that clock also moves the
    // names.
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(m_context.clock().nowMs()).toString(u"yyyyMMdd_HHmmss"_s);
    // The root is dropped here because joining it would give "//name", which is not a normalised
    // path.
    const QString base = (folder == u"/"_s ? QString() : folder) + u'/' + stem + u'_' + stamp;
    QString candidate = base + extension;
    // A second clash within the same second gets "(1)" before the extension, then "(2)", until
    // find reports the name free.
    for (int n = 1; find(candidate); ++n)
        candidate = base + u"(%1)"_s.arg(n) + extension;
    return candidate;
}

// Any rtype except 0 takes a new name on a clash, even when the existing entry is a folder. The
// caller must use the returned entry's path, which may differ from the one it asked for.
NetdiskEntry NetdiskStore::createFolder(const QString &path, int rtype) {
    QString target = path;
    if (const std::optional<NetdiskEntry> existing = find(path)) {
        if (rtype == 0)
            throw NetdiskError{NetdiskErrno::exists, u"file already exists"_s};
        target = freeName(path);
    }
    ensureParents(target);
    return insert(target, true, 0, {});
}

// The path is settled first, then the quota is checked, then rows are written and the bytes moved.
// A clash with rtype 0 leaves source where it is. A quota refusal or an already stored identical
// file deletes it, and success moves it away. The returned path may differ from the requested one.
NetdiskEntry NetdiskStore::storeFile(const QString &path, const QString &source, qint64 size,
                                     const QString &md5, int rtype) {
    Savepoint transaction(m_context.db());
    QString target = path;
    std::optional<NetdiskEntry> replaced;
    if (const std::optional<NetdiskEntry> existing = find(path)) {
        // Digest and size must both match, and a folder is never the same content.
        const bool sameContent = !existing->isDir && existing->md5 == md5 && existing->size == size;
        if (rtype == 0)
            throw NetdiskError{NetdiskErrno::exists, u"file already exists"_s};
        if (rtype == 2 && sameContent) {
            QFile::remove(source);
            return *existing;
        }
        // An overwrite replaces files only. A folder at the path makes rtype 3 fall back to a new
        // name, as rtype 1 does, and rtype 2 when the content differs.
        if (rtype == 3 && !existing->isDir)
            replaced = existing;
        else
            target = freeName(path);
    }
    // The replaced file's size counts as freed: putting 50 bytes over a file of 30 needs room for
    // only 20 more. Bytes reserved by upload sessions are not counted here.
    if (!fitsQuota(size, replaced ? replaced->size : 0)) {
        QFile::remove(source);
        throw NetdiskError{NetdiskErrno::quotaFull, u"capacity insufficient"_s};
    }
    // The old row goes first so that the path never has two rows. Its bytes lie under another
    // fs_id and stay untouched until the commit.
    if (replaced)
        runSql(m_context.db(), u"DELETE FROM netdisk_files WHERE fs_id = ?"_s, {replaced->fsId});
    ensureParents(target);
    const NetdiskEntry entry = insert(target, false, size, md5);
    QDir().mkpath(filesDir(m_context));
    const QString stored = filesDir(m_context) + u'/' + QString::number(entry.fsId);
    // The bytes move after the row changes, so a failing statement above leaves source in place.
    // The target name comes from a fresh id, so it does not collide with the replaced file.
    if (!QFile::rename(source, stored))
        throw ApiError::internal(u"cannot store uploaded file"_s);
    try {
        transaction.commit();
    } catch (...) {
        // Without a committed row nothing would refer to these bytes, so they are removed before
        // the error goes on. The source is gone by then and a retry needs a new one.
        QFile::remove(stored);
        throw;
    }
    if (replaced)
        removeBytes(replaced->fsId);
    return entry;
}

void NetdiskStore::removeBytes(qint64 fsId) const {
    QFile::remove(filesDir(m_context) + u'/' + QString::number(fsId));
}

// Checks the source and the target name before opening the savepoint, then settles a clash,
// rewrites the paths and commits. The fs_id stays the same, so the moved bytes remain where they
// are on disk.
void NetdiskStore::move(const QString &path, const QString &dest, const QString &newName,
                        const QString &ondup) {
    const std::optional<NetdiskEntry> entry = find(path);
    if (!entry)
        throw NetdiskError{NetdiskErrno::notFound, u"file does not exist"_s};
    const std::optional<QString> target = normalizedPath(dest + u'/' + newName);
    // normalizedPath would accept a slash in newName as one more folder level, so it is refused
    // separately. The last test stops a folder from moving into its own subtree, such as "/a" to
    // "/a/b".
    if (!target || newName.contains(u'/') || !insideAppFolder(*target) || target->startsWith(path + u'/'))
        throw NetdiskError{NetdiskErrno::noAccess, u"name not allowed"_s};
    Savepoint transaction(m_context.db());
    QString finalPath = *target;
    std::optional<qint64> overwritten;
    // An entry found at its own path is not a clash, so moving something onto itself goes through.
    if (const std::optional<NetdiskEntry> existing = find(*target);
        existing && existing->fsId != entry->fsId) {
        if (ondup == u"newcopy"_s) {
            finalPath = freeName(*target);
        } else if (ondup == u"overwrite"_s && !existing->isDir && !entry->isDir) {
            // Overwriting needs files on both sides. A folder on either side, "fail" or an unknown
            // ondup value ends in the clash error.
            runSql(m_context.db(), u"DELETE FROM netdisk_files WHERE fs_id = ?"_s, {existing->fsId});
            overwritten = existing->fsId;
        } else {
            throw NetdiskError{NetdiskErrno::exists, u"file already exists"_s};
        }
    }
    // The target's parents must exist before rows point at them. The update then swaps the old
    // prefix: moving "/d/a" to "/d/b" turns "/d/a/x.jpg" into "/d/b" plus "/x.jpg". The moved
    // entry gets its parent from finalPath, while entries below it have the prefix of their stored
    // parent replaced.
    ensureParents(finalPath);
    // A folder carries its whole subtree along.
    runSql(m_context.db(),
           u"UPDATE netdisk_files SET path = ? || substr(path, ?), parent = CASE WHEN path = ? THEN ? ELSE ? "
           u"|| substr(parent, ?) END"
           " WHERE user_id = ? AND (path = ? OR substr(path, 1, ?) = ?)"_s,
           {finalPath, path.size() + 1, path, parentOf(finalPath), finalPath, path.size() + 1, m_userId, path,
            path.size() + 1, QString(path + u'/')});
    transaction.commit();
    if (overwritten)
        removeBytes(*overwritten);
}

bool NetdiskAccess::covers(const QString &path) const {
    if (!orderId)
        return true;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    // The underscore belongs to the match: order 12 covers "/apps/Tarnwick/12_x/a.jpg" but not
    // "/apps/Tarnwick/123_x". Two parts are too few, so the app folder itself is not covered.
    return parts.size() >= 3 && parts[0] == u"apps"_s && parts[1] == u"Tarnwick"_s &&
           parts[2].startsWith(QString::number(*orderId) + u'_');
}

bool NetdiskAccess::leadsTo(const QString &path) const {
    // False for an account token, which covers these folders already.
    return orderId && (path == u"/"_s || path == u"/apps"_s || path == appFolder);
}

// Tries the seller tokens first, which carry no expiry here, and then the order tokens. The result
// has an orderId only in the second case, and that is what limits covers.
std::optional<NetdiskAccess> netdiskAccessFor(SandboxContext &context, const QString &accessToken,
                                              bool *expired) {
    // Cleared before any return, so true can only mean a known order token past its time; an
    // unknown token leaves it false.
    if (expired)
        *expired = false;
    if (accessToken.isEmpty())
        return std::nullopt;
    QSqlQuery query = runSql(
        context.db(), u"SELECT seller_id FROM seller_disk_access WHERE access_token = ?"_s, {accessToken});
    if (query.next())
        return NetdiskAccess{query.value(0).toLongLong(), std::nullopt};
    QSqlQuery order =
        runSql(context.db(),
               u"SELECT seller_id, order_id, expires_ms FROM netdisk_order_tokens WHERE access_token = ?"_s,
               {accessToken});
    if (!order.next())
        return std::nullopt;
    // A token whose expiry equals the current time is already expired.
    if (order.value(2).toLongLong() <= context.clock().nowMs()) {
        if (expired)
            *expired = true;
        return std::nullopt;
    }
    return NetdiskAccess{order.value(0).toLongLong(), order.value(1).toLongLong()};
}

// Reuses the longest-lived token with over an hour left. One with 59 minutes left is passed over
// for a fresh one but stays valid until its own expiry, so two tokens for an order can work at
// once.
QString netdiskOrderTokenFor(SandboxContext &context, qint64 sellerId, qint64 orderId,
                             qint64 *expiresInSeconds) {
    const qint64 now = context.clock().nowMs();
    constexpr qint64 renewWithinMs = 3600LL * 1000;
    QSqlQuery current = runSql(context.db(),
                               u"SELECT access_token, expires_ms FROM netdisk_order_tokens WHERE order_id = ?"
                               " AND seller_id = ? AND expires_ms > ? ORDER BY expires_ms DESC LIMIT 1"_s,
                               {orderId, sellerId, now + renewWithinMs});
    QString token;
    qint64 expires = 0;
    if (current.next()) {
        token = current.value(0).toString();
        expires = current.value(1).toLongLong();
    } else {
        token = randomHex(32);
        expires = now + NetdiskAccess::orderTokenLifetimeMs;
        // An expired token is still known as expired for a while, so that a transfer holding it
        // (queued before a restart, say) is told to renew it rather than that it was never valid.
        constexpr qint64 keptExpiredMs = 30LL * 24 * 3600 * 1000;
        runSql(context.db(), u"DELETE FROM netdisk_order_tokens WHERE expires_ms <= ?"_s,
               {now - keptExpiredMs});
        runSql(
            context.db(),
            u"INSERT INTO netdisk_order_tokens (access_token, order_id, seller_id, expires_ms) VALUES (?, ?, ?, ?)"_s,
            {token, orderId, sellerId, expires});
    }
    // Whole seconds, rounded down: a fresh token gives 86400 and a reused one at least 3600.
    if (expiresInSeconds)
        *expiresInSeconds = (expires - now) / 1000;
    return token;
}

// The insert gives the account its row on first use. On later calls the conflict clause keeps the
// existing row, so a changed quota or vip_type survives and the new random refresh token is
// dropped.
QString netdiskTokenFor(SandboxContext &context, qint64 userId) {
    const QString token = OrdersStore(context).sellerDiskToken(userId);
    runSql(context.db(),
           u"INSERT INTO netdisk_accounts (user_id, refresh_token, quota_bytes, vip_type) VALUES (?, ?, ?, 0)"
           " ON CONFLICT DO NOTHING"_s,
           {userId, randomHex(32), NetdiskStore::defaultQuotaBytes});
    return token;
}
