/*
 * Plays a cloud disk's web interface over a map of entries keyed by full path, where folders are
 * entries too and the root is implied. send() counts a call and applies faults that drop or hold
 * it; answer() then applies refusals and reads or changes the map. A refusal is still a delivered
 * reply with status 200 whose body has a non-zero errno; only a dropped or cancelled call fails as
 * transport. Code that adds an entry calls ensureParents() first, so that listings can reach it
 * from the root.
 */
#include "fakeCloudDisk.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// /a/b.jpg gives /a. For /a the slash is at 0, and without a slash the index is -1; both give the
// root.
QString parentOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : path.left(slash);
}

// Compares the text after the last dot, ignoring case, so /a/X.JPG counts. Without a dot the whole
// path is compared, and /a/png does not match.
bool isPicture(const QString &path) {
    static const QStringList suffixes{u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s,
                                      u"bmp"_s, u"webp"_s, u"heic"_s};
    return suffixes.contains(path.section(u'.', -1).toLower());
}

// Success is the default: a body that names no errno gets 0.
netdisk::ApiReply json(QJsonObject body) {
    if (!body.contains(u"errno"_s))
        body.insert(u"errno"_s, 0);
    return {true, 200, QJsonDocument(body).toJson(QJsonDocument::Compact), {}};
}

netdisk::ApiReply refused(int diskErrno, const QString &message) {
    return json({{u"errno"_s, diskErrno}, {u"errmsg"_s, message}});
}

QJsonObject toJson(const FakeCloudDisk::Entry &entry) {
    return {{u"fs_id"_s, entry.fsId},
            {u"path"_s, entry.path},
            {u"server_filename"_s, entry.path.section(u'/', -1)},
            {u"isdir"_s, entry.isDir ? 1 : 0},
            {u"size"_s, entry.size},
            {u"category"_s, entry.category},
            {u"server_ctime"_s, 1'700'000'000},
            {u"server_mtime"_s, 1'700'000'000}};
}

// The list is JSON text inside a form field, so it is percent-decoded before parsing. Text that
// does not parse gives an empty array, and the request then moves nothing.
QJsonArray moveItems(const QUrlQuery &form) {
    return QJsonDocument::fromJson(form.queryItemValue(u"filelist"_s, QUrl::FullyDecoded).toUtf8()).array();
}

} // namespace

FakeCloudDisk::FakeCloudDisk() = default;

// A send() that resumes after this reads the flag through its own share and leaves the members
// alone.
FakeCloudDisk::~FakeCloudDisk() {
    *m_alive = false;
}

// Replaces an entry already at the path and always hands out a new id, so callers that must keep
// the old one check first.
FakeCloudDisk::Entry FakeCloudDisk::insert(const QString &path, bool isDir, qint64 size) {
    Entry entry;
    entry.fsId = m_nextFsId++;
    entry.path = path;
    entry.isDir = isDir;
    entry.size = size;
    // A folder named like a picture stays 6, so imagelist, which selects 3, passes over it.
    entry.category = !isDir && isPicture(path) ? 3 : 6;
    m_entries.insert(path, entry);
    return entry;
}

// Works from the top down: for /a/b/c.jpg on an empty disk it adds /a, then /a/b. It stops at the
// first folder that exists, relying on that one having its own parents.
void FakeCloudDisk::ensureParents(const QString &path) {
    const QString parent = parentOf(path);
    if (parent == u"/"_s || m_entries.contains(parent))
        return;
    ensureParents(parent);
    insert(parent, true, 0);
}

// An entry already there comes back unchanged with its id, whereas addFile() replaces it under a
// new id.
FakeCloudDisk::Entry FakeCloudDisk::addFolder(const QString &path) {
    if (const std::optional<Entry> existing = find(path))
        return *existing;
    ensureParents(path);
    return insert(path, true, 0);
}

FakeCloudDisk::Entry FakeCloudDisk::addFile(const QString &path, qint64 size) {
    ensureParents(path);
    return insert(path, false, size);
}

std::optional<FakeCloudDisk::Entry> FakeCloudDisk::find(const QString &path) const {
    const auto found = m_entries.constFind(path);
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

// Reaches all depths and leaves out the folder itself. The added slash keeps /ab from counting as
// part of /a.
QStringList FakeCloudDisk::pathsUnder(const QString &folder) const {
    QStringList paths;
    for (const QString &path : m_entries.keys())
        if (path.startsWith(folder + u'/'))
            paths << path;
    return paths;
}

QList<FakeCloudDisk::Entry> FakeCloudDisk::children(const QString &folder) const {
    QList<Entry> entries;
    for (const Entry &entry : m_entries)
        if (parentOf(entry.path) == folder)
            entries << entry;
    return entries; // by path, so by name within one folder
}

// For /a/x.jpg it tries /a/x(1).jpg, then /a/x(2).jpg, until one is free. A leading dot starts no
// extension, so /a/.env becomes /a/.env(1).
QString FakeCloudDisk::freeName(const QString &path) const {
    const QString name = path.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = parentOf(path) + u'/' + (dot > 0 ? name.left(dot) : name);
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    QString candidate;
    for (int n = 1; candidate.isEmpty() || m_entries.contains(candidate); ++n)
        candidate = stem + u"(%1)"_s.arg(n) + extension;
    return candidate;
}

// Reports only refusals; faults that drop or hold a call are dealt with in send().
std::optional<int> FakeCloudDisk::refusal(const QString &path) const {
    const auto fault = m_faults.constFind(path);
    if (fault != m_faults.cend() && fault->fault == Fault::Refuse)
        return fault->diskErrno;
    return std::nullopt;
}

void FakeCloudDisk::release() {
    emit released();
}

QCoro::Task<netdisk::ApiReply> FakeCloudDisk::send(netdisk::ApiRequest request) {
    const QUrlQuery query(request.url);
    const QUrlQuery form(QString::fromUtf8(request.form));
    const QString method = query.queryItemValue(u"method"_s, QUrl::FullyDecoded);

    QStringList paths;
    if (method == u"list"_s)
        paths << query.queryItemValue(u"dir"_s, QUrl::FullyDecoded);
    else if (method == u"imagelist"_s)
        paths << query.queryItemValue(u"parent_path"_s, QUrl::FullyDecoded);
    else if (method == u"create"_s)
        paths << form.queryItemValue(u"path"_s, QUrl::FullyDecoded);
    else if (method == u"filemanager"_s)
        for (const QJsonValue &item : moveItems(form))
            paths << item.toObject().value(u"path"_s).toString();
    else if (method == u"uinfo"_s)
        paths << QString(); // the account itself
    // Counted once by method and once by method and path, before any fault, so failed calls count
    // too. Moving two files adds 1 to filemanager and 1 to each path's own count.
    ++m_calls[method];
    for (const QString &path : paths)
        ++m_calls[method + u'\n' + path];

    // The first path with a drop or a hold decides for the whole request. Refusals are skipped
    // here because a move reports them item by item.
    for (const QString &path : paths) {
        const auto fault = m_faults.constFind(path);
        if (fault == m_faults.cend() || fault->fault == Fault::Refuse)
            continue;
        // Returns before answer() runs, so a dropped request leaves the disk unchanged.
        if (fault->fault == Fault::Drop)
            co_return netdisk::ApiReply{false, 0, {}, u"connection closed (fake) "_s + path};
        const std::shared_ptr<bool> alive = m_alive;
        ++m_waiting;
        co_await qCoro(this, &FakeCloudDisk::released);
        // The disk is gone, so the waiting count must not be touched either.
        if (!*alive)
            co_return netdisk::ApiReply{false, 0, {}, u"cancelled"_s};
        --m_waiting;
        break;
    }
    // Runs after a hold ends, so the reply reflects the disk as it is at release, not when the
    // request came.
    co_return answer(method, query, form);
}

netdisk::ApiReply FakeCloudDisk::answer(const QString &method, const QUrlQuery &query,
                                        const QUrlQuery &form) {
    if (method == u"list"_s) {
        const QString dir = query.queryItemValue(u"dir"_s, QUrl::FullyDecoded);
        if (const std::optional<int> number = refusal(dir))
            return refused(*number, u"refused (fake)"_s);
        const std::optional<Entry> folder = find(dir);
        // The root has no entry of its own, so it is exempt; otherwise an empty disk could not be
        // listed.
        if (dir != u"/"_s && (!folder || !folder->isDir))
            return refused(-9, u"file does not exist"_s);
        QJsonArray list;
        for (const Entry &entry : children(dir))
            list.append(toJson(entry));
        return json({{u"list"_s, list}});
    }
    if (method == u"imagelist"_s) {
        const QString parent = query.queryItemValue(u"parent_path"_s, QUrl::FullyDecoded);
        if (const std::optional<int> number = refusal(parent))
            return refused(*number, u"refused (fake)"_s);
        const bool recursive = query.queryItemValue(u"recursion"_s) == u"1"_s;
        const qsizetype page = query.queryItemValue(u"page"_s).toInt();
        const qsizetype num = query.queryItemValue(u"num"_s).toInt();
        QList<Entry> pictures;
        for (const Entry &entry : m_entries)
            if (entry.category == 3 && entry.path.startsWith(parent + u'/') &&
                (recursive || parentOf(entry.path) == parent))
                pictures << entry;
        QJsonArray info;
        // Pages start at 1: page 2 with num 2 gives indexes 2 and 3. A missing page reads as 0 and
        // gives an empty list, since no index is below 0.
        for (qsizetype i = std::max<qsizetype>(0, (page - 1) * num); i < pictures.size() && i < page * num;
             ++i)
            info.append(toJson(pictures.at(i)));
        return json({{u"info"_s, info}});
    }
    if (method == u"create"_s) {
        const QString path = form.queryItemValue(u"path"_s, QUrl::FullyDecoded);
        if (const std::optional<int> number = refusal(path))
            return refused(*number, u"refused (fake)"_s);
        if (form.queryItemValue(u"isdir"_s) != u"1"_s)
            return refused(2, u"param error: only folders are created here"_s);
        QString target = path;
        if (m_entries.contains(path)) {
            // A missing rtype also reads as 0 and refuses the duplicate; any other number creates
            // the folder under a free name.
            if (form.queryItemValue(u"rtype"_s).toInt() == 0)
                return refused(-8, u"file already exists"_s);
            target = freeName(path);
        }
        ensureParents(target);
        const Entry folder = insert(target, true, 0);
        // The path reported is the one used, which may differ from the one asked for: /a becomes
        // /a(1) if taken.
        return json({{u"fs_id"_s, folder.fsId},
                     {u"path"_s, folder.path},
                     {u"isdir"_s, 1},
                     {u"category"_s, 6},
                     {u"status"_s, 0},
                     {u"name"_s, folder.path}});
    }
    if (method == u"filemanager"_s) {
        const QString ondup = form.queryItemValue(u"ondup"_s);
        QJsonArray info;
        bool failed = false;
        for (const QJsonValue &item : moveItems(form)) {
            const QJsonObject object = item.toObject();
            const QString from = object.value(u"path"_s).toString();
            QString target =
                object.value(u"dest"_s).toString() + u'/' + object.value(u"newname"_s).toString();
            // The first reason found stands: a set refusal, then a missing source, then a taken
            // target.
            int number = refusal(from).value_or(0);
            if (number == 0 && !m_entries.contains(from))
                number = -9;
            // Moving an entry onto itself is no conflict and succeeds.
            if (number == 0 && target != from && m_entries.contains(target)) {
                if (ondup == u"newcopy"_s)
                    target = freeName(target);
                else
                    number = -8;
            }
            if (number == 0) {
                // A folder carries its subtree along.
                ensureParents(target);
                // The paths are copied out before the map changes, because taking and inserting
                // entries while walking it would upset the walk.
                const QStringList moving = QStringList{from} + pathsUnder(from);
                for (const QString &old : moving) {
                    Entry entry = m_entries.take(old);
                    // Swaps the leading part only: moving /a to /b turns /a/x.jpg into /b/x.jpg,
                    // and /a itself, with nothing left over, into /b. Ids are kept.
                    entry.path = target + old.mid(from.size());
                    m_entries.insert(entry.path, entry);
                }
            }
            // One failed item neither stops the others nor undoes earlier moves; the reply then
            // has errno 12 overall, with each item's own number in `info`.
            failed = failed || number != 0;
            info.append(QJsonObject{{u"errno"_s, number}, {u"path"_s, from}});
        }
        return json({{u"errno"_s, failed ? 12 : 0}, {u"info"_s, info}});
    }
    if (method == u"uinfo"_s)
        return json({{u"vip_type"_s, m_vipType}, {u"uk"_s, 1}, {u"baidu_name"_s, u"fake"_s}});
    return refused(2, u"param error: method"_s);
}
