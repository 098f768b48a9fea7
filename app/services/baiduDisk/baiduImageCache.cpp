/*
 * Keeps local copies of cloud-disk pictures and finds them again by cloud path and MD5. fetch()
 * asks lookup() first and answers at once on a hit; otherwise it makes the documents folder, has
 * the manager download into the path localFileFor() gives, and records the copy under cacheKey().
 * Reading and recording share that key, so changing its form would orphan the records written
 * before.
 */
#include "services/baiduDisk/baiduImageCache.h"

#include "globalData.h"
#include "models/hiveAdapter/cachedImage.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "utils/appFolders.h"
#include "utils/privateFiles.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> existingFile(const QPointer<ObjectBox> &box, const QString &key, const QString &md5) {
    if (!box)
        return std::nullopt;
    const std::optional<CachedImage> record = box->get<CachedImage>(key);
    // An empty MD5 counts as a miss, since nothing then ties the copy to this very file. Hex
    // digits may differ in case, so "AB12" matches "ab12". A record whose file was deleted is a
    // miss too, which makes fetch() download the picture again.
    if (!record || md5.isEmpty() || record->md5.compare(md5, Qt::CaseInsensitive) != 0 ||
        !QFileInfo(record->localPath).isFile())
        return std::nullopt;
    return record->localPath;
}

} // namespace

QString BaiduImageCache::cacheKey(const QString &cloudPath) {
    return u"quorvbaidupan"_s + cloudPath;
}

std::optional<QString> BaiduImageCache::lookup(const CloudDiskFile &entry) {
    const QString key = cacheKey(entry.path);
    const GlobalData &global = GlobalData::instance();
    if (std::optional<QString> everlasting = existingFile(global.everlastingimageBox, key, entry.md5))
        return everlasting;
    return existingFile(global.ordinaryimageBox, key, entry.md5);
}

QString BaiduImageCache::localFileFor(const QString &cloudPath) {
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(cloudPath.toUtf8(), QCryptographicHash::Md5).toHex());
    const QString suffix = QFileInfo(cloudPath.section(u'/', -1)).suffix();
    // The suffix joins the name only as 1 to 10 ASCII letters or digits: "/a/b.jpg" gives 32 hex
    // digits plus ".jpg", while "/a/b" gives the digits alone.
    static const QRegularExpression plainSuffix(u"^[A-Za-z0-9]{1,10}$"_s);
    const QString extension = plainSuffix.match(suffix).hasMatch() ? u"."_s + suffix : QString();
    return AppFolders::documents() + u"/"_s + digest + extension;
}

QCoro::Task<BaiduImageCache::Fetched> BaiduImageCache::fetch(BaiduDiskManager &manager, CloudDiskFile entry) {
    if (std::optional<QString> cached = lookup(entry))
        co_return Fetched{*cached, {}};
    const auto fail = [](const QString &cause) {
        return Fetched{{}, u"Failed to download image: "_s + cause};
    };
    if (!PrivateFiles::makeFolder(AppFolders::documents()))
        co_return fail(u"cannot create "_s + AppFolders::documents());
    const QString localPath = localFileFor(entry.path);
    auto task = manager.fetchToFile(entry, localPath);
    const netdisk::Result<qint64> fetched = co_await task;
    if (!fetched)
        co_return fail(fetched.failure().toString());
    // Without a record the picture still shows; the next showing merely downloads it again.
    if (const QPointer<ObjectBox> box = GlobalData::instance().everlastingimageBox)
        box->put(cacheKey(entry.path), CachedImage{cacheKey(entry.path), localPath, entry.md5});
    co_return Fetched{localPath, {}};
}
