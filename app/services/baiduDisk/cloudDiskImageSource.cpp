/*
 * Turns a cloud-disk picture into a URL and such a URL back into the picture's bytes. urlFor()
 * packs path, fs_id and MD5, entryFor() unpacks them, and fetch() passes the entry to
 * BaiduImageCache and reads the local file it answers. Both directions share the scheme and the
 * query keys.
 */
#include "services/baiduDisk/cloudDiskImageSource.h"

#include "services/baiduDisk/baiduImageCache.h"
#include "utils/logCategories.h"

#include <QFile>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

using namespace Qt::StringLiterals;

namespace {

const QString scheme = u"clouddisk"_s;
const QString fsIdKey = u"fs_id"_s;
const QString md5Key = u"md5"_s;

// An empty file gives an empty array; nullopt stands for a file that could not be opened.
std::optional<QByteArray> readWhole(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

CloudDiskImageSource::CloudDiskImageSource(std::shared_ptr<BaiduDiskManager> manager)
    : m_manager(std::move(manager)) {}

QUrl CloudDiskImageSource::urlFor(const CloudDiskFile &entry) {
    QUrl url;
    url.setScheme(scheme);
    url.setPath(entry.path);
    // The digest too: the cached copy is used only for the very file it was made from.
    url.setQuery(QUrlQuery{{fsIdKey, QString::number(entry.fsId)}, {md5Key, entry.md5}});
    return url;
}

std::optional<CloudDiskFile> CloudDiskImageSource::entryFor(const QUrl &url) {
    bool isNumber = false;
    const qint64 fsId = QUrlQuery(url).queryItemValue(fsIdKey).toLongLong(&isNumber);
    // A missing fs_id reads as an empty string, which is no number, so such a URL is turned down
    // like one of another scheme.
    if (url.scheme() != scheme || !isNumber || url.path().isEmpty())
        return std::nullopt;
    CloudDiskFile entry;
    entry.path = url.path();
    entry.fsId = fsId;
    // Stays empty when the URL has no md5; BaiduImageCache::lookup() then finds no copy and the
    // picture is downloaded.
    entry.md5 = QUrlQuery(url).queryItemValue(md5Key);
    return entry;
}

QCoro::Task<std::optional<QByteArray>> CloudDiskImageSource::fetch(QUrl url) {
    const std::optional<CloudDiskFile> entry = entryFor(url);
    if (!entry)
        co_return std::nullopt;
    // The manager stays alive for the download even when the source goes meanwhile.
    const std::shared_ptr<BaiduDiskManager> manager = m_manager;
    auto fetchTask = BaiduImageCache::fetch(*manager, *entry);
    const BaiduImageCache::Fetched fetched = co_await fetchTask;
    if (fetched.localPath.isEmpty()) {
        qCWarning(lcNet) << fetched.error;
        co_return std::nullopt;
    }
    // The read runs on a thread-pool thread, so a large picture does not block the thread awaiting
    // it.
    QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(&readWhole, fetched.localPath);
    std::optional<QByteArray> bytes = co_await reading;
    co_return bytes;
}
