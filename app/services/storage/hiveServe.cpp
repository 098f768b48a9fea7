/*
 * Opens the image cache database at start-up and keeps the files it records within a size limit.
 * init() moves an older store into place, opens the store, publishes two boxes through GlobalData
 * and starts a trim of the ordinary one without waiting for it. File sizes are added up on a
 * worker thread, while box access and deletion stay in the coroutine. A box is passed as QPointer
 * because it may be destroyed while the count runs.
 */
#include "services/storage/hiveServe.h"

#include "globalData.h"
#include "services/logger/loggerManager.h"
#include "services/storage/objectStore.h"
#include "services/storage/sqliteFile.h"
#include "utils/appFolders.h"
#include "utils/privateFiles.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A file counts only when it exists as a regular file; its size is read off the UI thread.
qint64 existingFileSize(const QString &path) {
    const QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}

QStringList recordedPaths(ObjectBox &box) {
    QStringList paths;
    const QList<std::pair<QString, CachedImage>> records = box.entries<CachedImage>();
    for (const auto &[key, record] : records)
        paths << record.localPath;
    return paths;
}

qint64 totalSizeOf(const QStringList &paths) {
    qint64 sum = 0;
    for (const QString &path : paths)
        sum += std::max<qint64>(0, existingFileSize(path));
    return sum;
}

// The paths are copied out of the box before the worker starts, so the worker never touches the
// box. A box already gone counts as 0.
QCoro::Task<double> storageSizeOf(QPointer<ObjectBox> box) {
    if (!box)
        co_return 0.0;
    // The future is a named local: GCC 12 destroys a lambda temporary inside co_await twice.
    QFuture<qint64> sizes = QtConcurrent::run(&totalSizeOf, recordedPaths(*box));
    const qint64 total = co_await sizes;
    co_return double(total);
}

// Free of any HiveServe: start-up lets this run on after the HiveServe that began it is gone.
QCoro::Task<void> trimBox(QPointer<ObjectBox> box, qint64 limitBytes) {
    if (!box)
        co_return;
    double total = co_await storageSizeOf(box);
    if (!box || total <= double(limitBytes))
        co_return;
    // Deletes in the order keys() gives until the total fits. With a limit of 300 and files of
    // 200, 150 and 100, the first deletion brings 450 down to 250 and the loop stops.
    const QStringList keys = box->keys();
    for (const QString &key : keys) {
        if (total <= double(limitBytes) || !box)
            break;
        const std::optional<CachedImage> record = box->get<CachedImage>(key);
        if (!record)
            continue;
        const qint64 size = existingFileSize(record->localPath);
        // A missing file has no size to subtract, and its record stays.
        if (size < 0)
            continue;
        total -= double(size);
        // The file goes before its record: if the record can't be removed, it points to no file
        // and counts as 0 next time. Either failure ends the run.
        if (!QFile::remove(record->localPath)) {
            LoggerManager::instance().error(u"清理图片缓存失败: 无法删除 "_s + record->localPath);
            co_return;
        }
        if (!box->remove(key)) {
            LoggerManager::instance().error(u"清理图片缓存失败: 无法删除记录 "_s + key);
            co_return;
        }
    }
}

} // namespace

HiveServe::HiveServe(int maxStorageMB)
    : m_maxStorageMB(maxStorageMB) {}

QCoro::Task<bool> HiveServe::init() {
    ObjectStore &store = ObjectStore::instance();
    const QString folder = AppFolders::documents();
    // Must come before open(): once a store file exists in the folder, the old one is left alone.
    adoptLegacyStore(folder);
    if (!store.open(folder)) {
        m_error = store.errorString();
        co_return false;
    }
    if (!store.damagedCopyPath().isEmpty())
        LoggerManager::instance().warning(u"图片缓存数据已损坏，已移至 "_s + store.damagedCopyPath() +
                                          u" 并新建"_s);
    store.registerAdapter<CachedImage>();
    GlobalData &global = GlobalData::instance();
    global.ordinaryimageBox = store.openBox(u"ordinaryImageBox"_s);
    global.everlastingimageBox = store.openBox(u"everlastingImageBox"_s);
    // A QCoro task starts at once and survives its dropped handle, so init() goes on at the trim's
    // first wait.
    manageStorage(*global.ordinaryimageBox);
    LoggerManager::instance().info(u"HiveServe init success: "_s + store.databasePath());
    co_return true;
}

void HiveServe::adoptLegacyStore(const QString &folder) {
    const QString name = QString::fromLatin1(ObjectStore::fileName);
    const QString legacy = QDir(AppFolders::legacyDocuments()).filePath(name);
    const QString current = QDir(folder).filePath(name);
    if (!QFileInfo::exists(legacy) || QFileInfo::exists(current))
        return;
    if (!PrivateFiles::makeFolder(folder) || !SqliteFile::move(legacy, current))
        LoggerManager::instance().warning(u"无法移动旧的图片缓存数据 "_s + legacy + u"，将新建图片缓存"_s);
}

QCoro::Task<double> HiveServe::calculateStorageSize(ObjectBox &box) {
    return storageSizeOf(QPointer<ObjectBox>(&box));
}

QCoro::Task<void> HiveServe::manageStorage(ObjectBox &box) {
    return trimBox(QPointer<ObjectBox>(&box), limitBytes());
}
