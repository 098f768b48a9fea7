/*
 * Works on an order's pictures on the cloud disk: it completes the folder tree, lists and finds
 * files, moves them, and transfers them in both directions. An order has an original and a
 * compressed variant folder, each with the same stage folders, and uploadOrderImage() fills the
 * matching place in both. Downloads go through fetchToFile(), which asks for the file's metadata
 * before fetching its bytes, and the callers look in the image cache first and clean up the
 * temporary file after a failure. Disk failures are logged here, and most methods then reduce them
 * to false, an empty list or nullopt.
 */
#include "services/baiduDisk/baiduDiskManager.h"

#include "netdisk/safeFileName.h"
#include "services/baiduDisk/baiduImageCache.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/download/addImageWatermark.h"
#include "services/download/downloadFiles.h"
#include "services/getInfo/getUserInfoServe.h"
#include "services/logger/loggerManager.h"
#include "services/upload/imageUploader.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Only a directory counts, and the name must match exactly, including case.
bool hasFolder(const QList<CloudDiskFile> &entries, const QString &name) {
    return std::any_of(entries.cbegin(), entries.cend(), [&](const CloudDiskFile &entry) {
        return entry.isdir == 1 && entry.serverFilename == name;
    });
}

QString describe(const QList<netdisk::MoveItem> &items) {
    QJsonArray list;
    for (const netdisk::MoveItem &item : items)
        list.append(
            QJsonObject{{u"path"_s, item.path}, {u"dest"_s, item.dest}, {u"newname"_s, item.newname}});
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

QString describe(const QList<CloudDiskFile> &entries) {
    QJsonArray list;
    for (const CloudDiskFile &entry : entries)
        list.append(entry.toJson());
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

} // namespace

// The client is made from m_accessToken because the parameter has already been moved from. Members
// are initialised in the order of their declaration, so m_accessToken has to be declared before
// m_client.
BaiduDiskManager::BaiduDiskManager(CloudDiskClients &clients, QString accessToken)
    : m_clients(clients)
    , m_accessToken(std::move(accessToken))
    , m_client(clients.make(m_accessToken))
    , m_compressor(&ImageUploader::compressImage) {}

// Drops one leading "/", so "/a/b" and "a/b" address the same folder below the app folder.
QString BaiduDiskManager::appPath(const QString &relative) {
    return appFolder + u"/"_s + (relative.startsWith(u'/') ? relative.mid(1) : relative);
}

QStringList BaiduDiskManager::stageFolderNames() {
    return {stageFolderName(BaiduImageDirType::original), stageFolderName(BaiduImageDirType::recommended),
            stageFolderName(BaiduImageDirType::customerSelected),
            stageFolderName(BaiduImageDirType::toBeRefined), stageFolderName(BaiduImageDirType::refined)};
}

// After a failure the VIP type held by the shared clients stays as it was.
QCoro::Task<void> BaiduDiskManager::getVipInfo() {
    auto task = m_client->vipType();
    const netdisk::Result<int> vip = co_await task;
    if (!vip) {
        LoggerManager::instance().error(u"获取百度网盘用户的VIP等级失败："_s + vip.failure().toString());
        co_return;
    }
    m_clients.setVipType(vip.value());
    LoggerManager::instance().info(u"百度网盘用户的VIP等级为："_s + QString::number(vip.value()));
}

// Walks down from "/apps" to the app folder, the order folder and the two variant folders, listing
// each parent before creating what it lacks. The first failure ends the walk with false; folders
// made so far stay, and a later run finds them and goes on. True means that the variant folders
// are there, while the stage folders may still be in the making.
QCoro::Task<bool> BaiduDiskManager::checkOrderFolderIntegrity(QString orderDirName) {
    netdisk::Client &client = *m_client;
    const auto fail = [](const netdisk::Failure &failure) {
        LoggerManager::instance().error(u"检查订单文件夹完备性失败："_s + failure.toString());
        return false;
    };
    const QString orderPath = appFolder + u"/"_s + orderDirName;

    auto appsTask = client.listFolder(u"/apps"_s);
    const auto apps = co_await appsTask;
    // A disk no application has written to yet has no "/apps": creating the app folder makes it.
    const bool noAppsFolder = !apps && apps.failure().kind == netdisk::FailureKind::Disk &&
                              apps.failure().diskErrno == netdisk::Errno::notFound;
    if (!apps && !noAppsFolder)
        co_return fail(apps.failure());
    // The order of the test matters: without "/apps" the listing is a failure and has no value to
    // look into. The section is the last segment of the app folder's path, which is the name the
    // listing shows.
    if (noAppsFolder || !hasFolder(apps.value(), appFolder.section(u'/', -1))) {
        auto createTask = client.createFolder(appFolder);
        const auto created = co_await createTask;
        if (!created)
            co_return fail(created.failure());
    }

    auto ordersTask = client.listFolder(appFolder);
    const auto orders = co_await ordersTask;
    if (!orders)
        co_return fail(orders.failure());
    if (!hasFolder(orders.value(), orderDirName)) {
        auto createTask = client.createFolder(orderPath);
        const auto created = co_await createTask;
        if (!created)
            co_return fail(created.failure());
    }

    // Listed even when the order folder was just created, so new and half-finished orders take the
    // same path.
    auto variantsTask = client.listFolder(orderPath);
    const auto variants = co_await variantsTask;
    if (!variants)
        co_return fail(variants.failure());
    for (const QString &variant : {originalVariant, compressedVariant}) {
        if (hasFolder(variants.value(), variant))
            continue;
        auto createTask = client.createFolder(orderPath + u"/"_s + variant);
        const auto created = co_await createTask;
        if (!created)
            co_return fail(created.failure());
    }

    // Not awaited: the stage folders are completed while the workspace goes on listing.
    _checkOrderFolderIntegrity(true, orderDirName);
    _checkOrderFolderIntegrity(false, orderDirName);
    LoggerManager::instance().info(u"检查订单文件夹完备性完成："_s + orderDirName);
    co_return true;
}

// Not a coroutine itself: it builds the path and reads m_client at once, then returns the task of
// completeStageFolders().
QCoro::Task<void> BaiduDiskManager::_checkOrderFolderIntegrity(bool isOriginal, QString orderDirName) {
    const QString variantPath =
        appFolder + u"/"_s + orderDirName + u"/"_s + (isOriginal ? originalVariant : compressedVariant);
    return completeStageFolders(m_client, variantPath);
}

// The client and the path come in by value, so the coroutine's frame holds both for as long as it
// runs. The check above starts it without awaiting it, and a reference to the caller's path would
// dangle.
QCoro::Task<void> BaiduDiskManager::completeStageFolders(std::shared_ptr<netdisk::Client> client,
                                                         QString variantPath) {
    auto listTask = client->listFolder(variantPath);
    const auto listing = co_await listTask;
    if (!listing)
        co_return; // the next check creates what is missing
    for (const QString &stage : stageFolderNames()) {
        if (hasFolder(listing.value(), stage))
            continue;
        auto createTask = client->createFolder(variantPath + u"/"_s + stage);
        // The result is dropped on purpose of the loop: one stage that cannot be created does not
        // keep the others from being tried.
        co_await createTask;
    }
}

QCoro::Task<bool> BaiduDiskManager::createFolder(QString path) {
    const QString full = appPath(path);
    auto task = m_client->createFolder(full);
    const auto created = co_await task;
    if (!created) {
        LoggerManager::instance().error(u"创建百度网盘的文件夹失败："_s + created.failure().toString());
        co_return false;
    }
    LoggerManager::instance().info(u"创建百度网盘的文件夹成功："_s + full);
    co_return true;
}

// An empty list stands for an empty folder as well as for a failed listing; only the log tells
// them apart.
QCoro::Task<QList<CloudDiskFile>> BaiduDiskManager::getFileList(QString path) {
    auto task = m_client->listFolder(appPath(path));
    const auto listing = co_await task;
    if (!listing) {
        LoggerManager::instance().error(u"获取百度网盘的文件列表失败："_s + listing.failure().toString());
        co_return {};
    }
    co_return listing.value();
}

// Unlike getFileList(), this passes failures on to the caller. A folder that does not exist is the
// exception: it is logged as an error but answered as a successful empty list.
QCoro::Task<netdisk::Result<QList<CloudDiskFile>>> BaiduDiskManager::listImages(int num, QString path,
                                                                                bool recursion, int page) {
    auto task = m_client->listImages(appPath(path), recursion, page, num);
    auto listing = co_await task;
    if (!listing) {
        LoggerManager::instance().error(u"获取百度网盘的图片列表失败："_s + listing.failure().toString());
        const netdisk::Failure &failure = listing.failure();
        if (failure.kind == netdisk::FailureKind::Disk && failure.diskErrno == netdisk::Errno::notFound)
            co_return QList<CloudDiskFile>{};
        co_return listing;
    }
    LoggerManager::instance().info(u"获取百度网盘的图片列表成功："_s + describe(listing.value()));
    co_return listing;
}

// For callers that need no reason: any failure becomes an empty list.
QCoro::Task<QList<CloudDiskFile>> BaiduDiskManager::getImgList(int num, QString path, bool recursion,
                                                               int page) {
    auto task = listImages(num, std::move(path), recursion, page);
    const auto listing = co_await task;
    co_return listing ? listing.value() : QList<CloudDiskFile>{};
}

// The listing entry supplies only the file id; the download link, the size and the MD5 come from a
// metadata request made for each fetch. A failed download may leave the target behind, so callers
// remove it.
QCoro::Task<netdisk::Result<qint64>>
BaiduDiskManager::fetchToFile(CloudDiskFile entry, QString target,
                              netdisk::Client::DownloadProgress onProgress) {
    auto metaTask = m_client->fileMeta(entry.fsId);
    const netdisk::Result<netdisk::FileMeta> meta = co_await metaTask;
    if (!meta)
        co_return meta.failure();
    // The disk's MD5, where it gives one, proves the bytes: a corrupted body is never a finished file.
    auto downloadTask =
        m_client->download(meta.value().dlink, target, meta.value().size, onProgress, meta.value().md5);
    co_return co_await downloadTask;
}

// Answers either the cache's own file or a new temporary one, which is left in place for the
// caller. The result does not say which of the two it is.
QCoro::Task<std::optional<QString>> BaiduDiskManager::getBaiduDiskFile(CloudDiskFile entry) {
    if (const std::optional<QString> cached = BaiduImageCache::lookup(entry))
        co_return cached;
    QString error;
    // Only the last path segment is passed on, so "/a/b/c.jpg" reserves a file for "c.jpg". An
    // empty answer means that nothing could be reserved, with the reason in the error text.
    const QString target = DownloadFiles::reserveTemporary(entry.path.section(u'/', -1), &error);
    if (target.isEmpty()) {
        LoggerManager::instance().error(u"下载百度网盘文件失败："_s + error);
        co_return std::nullopt;
    }
    auto task = fetchToFile(entry, target);
    const netdisk::Result<qint64> fetched = co_await task;
    if (!fetched) {
        QFile::remove(target);
        LoggerManager::instance().error(u"下载百度网盘文件失败："_s + fetched.failure().toString());
        co_return std::nullopt;
    }
    co_return target;
}

// Takes a full disk path and, unlike getFileList(), does not put the app folder in front.
QCoro::Task<std::optional<CloudDiskFile>> BaiduDiskManager::findFile(QString path,
                                                                     std::optional<qint64> fsId) {
    // "/a/b.jpg" gives "/a". For "/b.jpg" the section is empty, and the root is listed instead.
    const QString folder = path.section(u'/', 0, -2);
    auto task = m_client->listFolder(folder.isEmpty() ? u"/"_s : folder);
    const auto listing = co_await task;
    if (!listing) {
        LoggerManager::instance().error(u"获取百度网盘的文件列表失败："_s + listing.failure().toString());
        co_return std::nullopt;
    }
    for (const CloudDiskFile &entry : listing.value()) {
        // With an id given, a different file that has since taken the same path does not match.
        if (entry.isdir == 0 && entry.path == path && (!fsId || entry.fsId == *fsId))
            co_return entry;
    }
    LoggerManager::instance().error(u"百度网盘文件已不存在："_s + path);
    co_return std::nullopt;
}

// The paths in the items go to the disk as they stand, without appPath(). The whole list is one
// call with one result, so false does not say which item was at fault.
QCoro::Task<bool> BaiduDiskManager::moveFile(QList<netdisk::MoveItem> items) {
    auto task = m_client->move(items);
    const auto moved = co_await task;
    if (!moved) {
        LoggerManager::instance().error(u"移动百度文件失败："_s + moved.failure().toString());
        co_return false;
    }
    LoggerManager::instance().info(u"移动百度文件成功，移动的文件为："_s + describe(items));
    co_return true;
}

QCoro::Task<netdisk::Result<CloudDiskFile>> BaiduDiskManager::uploadFile(QString file, Progress onProgress,
                                                                         QString remotePath) {
    // Read for each upload, so a change in the shared clients applies from the next file on.
    const qint64 partSize = m_clients.partSize();
    auto task = m_client->uploadFile(file, remotePath, partSize, onProgress);
    co_return co_await task;
}

// Compresses the picture, then uploads the original and the compressed copy to the same stage and
// name under their variant folders. Both uploads must succeed for a result; when just one fails,
// the other file is not removed from the disk.
QCoro::Task<std::optional<BaiduImageFile>>
BaiduDiskManager::uploadOrderImage(BaiduImageDirType dirType, QString file, QString orderDirName,
                                   std::optional<QString> fileName, Progress onUploadProgress) {
    const auto fail = [](const QString &error) {
        LoggerManager::instance().error(u"上传订单图片失败："_s + error);
        return std::optional<BaiduImageFile>();
    };
    const QString stage = stageFolderName(dirType);
    const QString name = fileName.value_or(QFileInfo(file).fileName());
    const QString stagePath = u"apps/Tarnwick/"_s + orderDirName + u"/%1/"_s + stage + u"/"_s + name;
    const QString originalRemote = stagePath.arg(originalVariant);
    const QString compressedRemote = stagePath.arg(compressedVariant);

    // Done before any upload starts, so a picture that cannot be compressed leaves nothing on the
    // disk.
    auto compressTask = m_compressor(file);
    const std::optional<QString> compressed = co_await compressTask;
    if (!compressed)
        co_return fail(u"无法生成压缩图：%1"_s.arg(file));

    // Starts as running, so an upload that has not reported yet still counts as under way and the
    // other one's end does not end the whole.
    struct Latest {
        double fraction = 0.0;
        bool running = true;
    };
    // Shared by both callbacks, which keep it alive through their copies of the pointer. With the
    // original at 1.0 and the copy at 0.4, the caller hears 0.7 and still running.
    auto latest = std::make_shared<std::pair<Latest, Latest>>();
    const auto reportBoth = [latest, onUploadProgress] {
        if (onUploadProgress)
            onUploadProgress((latest->first.fraction + latest->second.fraction) / 2.0,
                             latest->first.running || latest->second.running);
    };
    const Progress originalProgress = [latest, reportBoth](double fraction, bool running) {
        latest->first = {fraction, running};
        reportBoth();
    };
    const Progress compressedProgress = [latest, reportBoth](double fraction, bool running) {
        latest->second = {fraction, running};
        reportBoth();
    };
    // Both start before either is awaited, so they run side by side.
    auto originalTask = uploadFile(file, originalProgress, originalRemote);
    auto compressedTask = uploadFile(*compressed, compressedProgress, compressedRemote);
    // Both are awaited before either result is judged. Returning early on a failed original would
    // skip the removal below while the other upload may still be reading the compressed file.
    const netdisk::Result<CloudDiskFile> original = co_await originalTask;
    const netdisk::Result<CloudDiskFile> copy = co_await compressedTask;
    // The compressor may answer the input path itself, and removing that would delete the user's
    // own picture.
    if (*compressed != file)
        QFile::remove(*compressed);
    if (!original)
        co_return fail(u"原图："_s + original.failure().toString());
    if (!copy)
        co_return fail(u"压缩图："_s + copy.failure().toString());
    LoggerManager::instance().info(u"上传订单图片成功："_s + original.value().path);
    // The main file is the compressed copy; the original goes into oriFile.
    BaiduImageFile uploaded;
    uploaded.file = copy.value();
    uploaded.oriFile = original.value();
    co_return uploaded;
}

// Gets the picture from the cache or the disk, draws the seller's watermark when asked to, and
// writes the result to savePath. The source file itself is not altered.
QCoro::Task<bool> BaiduDiskManager::downloadBaiduDiskFileToLocal(CloudDiskFile entry, bool needWatermark,
                                                                 Progress onProgress, QString savePath,
                                                                 qint64 sellerId) {
    const auto report = [&onProgress](double fraction, bool running) {
        if (onProgress)
            onProgress(fraction, running);
    };
    // Stays empty when the cache supplies the picture, which is how the clean-up knows not to
    // delete the cached file.
    QString temporary;
    const auto fail = [&](const QString &error) {
        if (!temporary.isEmpty())
            QFile::remove(temporary);
        LoggerManager::instance().error(u"下载百度网盘文件到相册失败："_s + error);
        // Ends the progress display; the report looks the same as after a success, so only the
        // return value tells the outcome.
        report(1.0, false);
        return false;
    };

    QString source;
    if (const std::optional<QString> cached = BaiduImageCache::lookup(entry)) {
        source = *cached;
    } else {
        QString error;
        temporary = DownloadFiles::reserveTemporary(entry.path.section(u'/', -1), &error);
        if (temporary.isEmpty())
            co_return fail(error);
        report(0.1, true);
        const qint64 expected = entry.size;
        const auto progress = [&report, expected](qint64 received, qint64 total) {
            // The length given by the transfer comes first, then the size from the listing. With
            // 50 of 200 bytes received the fraction is 0.25, and more bytes than expected are
            // capped at 1.0.
            const qint64 whole = total > 0 ? total : expected;
            // Without a known length the bar keeps moving but never claims the end.
            const double fraction = whole > 0 ? double(received) / double(whole) : 0.5;
            report(std::min(fraction, whole > 0 ? 1.0 : 0.99), true);
        };
        auto fetchTask = fetchToFile(entry, temporary, progress);
        const netdisk::Result<qint64> fetched = co_await fetchTask;
        if (!fetched)
            co_return fail(fetched.failure().toString());
        report(1.0, false);
        source = temporary;
    }

    // Only a picture that gets a watermark goes through memory; any other is copied file to file.
    std::optional<QByteArray> drawnBytes;
    // A failed preparation ends the download rather than saving the picture unmarked. Any state
    // other than Failed and Prepared falls through, and the picture is copied as it is.
    if (needWatermark) {
        auto prepareTask = GetUserInfoServe::setSellerWatermark(sellerId);
        const GetUserInfoServe::Watermark watermarkState = co_await prepareTask;
        if (watermarkState == GetUserInfoServe::Watermark::Failed)
            co_return fail(u"无法准备卖家水印"_s);
        if (watermarkState == GetUserInfoServe::Watermark::Prepared) {
            QFile sourceFile(source);
            if (!sourceFile.open(QIODevice::ReadOnly))
                co_return fail(sourceFile.errorString());
            const QByteArray bytes = sourceFile.readAll();
            sourceFile.close();
            const std::optional<QImage> watermark = GetUserInfoServe::watermarkImage();
            auto drawTask = AddImageWaterMark::addImageWatermark(bytes, *watermark);
            const std::optional<QByteArray> drawn = co_await drawTask;
            if (!drawn) {
                LoggerManager::instance().error(u"添加水印失败："_s + u"图片无法解码或编码"_s);
                co_return fail(u"添加水印失败"_s);
            }
            drawnBytes = *drawn;
        }
    }
    QString error;
    // Drawn bytes exist only if a watermark was applied; otherwise the source file is copied
    // without being decoded, so its content stays unchanged.
    const bool written = drawnBytes ? DownloadFiles::writeWhole(savePath, *drawnBytes, &error)
                                    : DownloadFiles::copyWhole(source, savePath, &error);
    if (!written)
        co_return fail(error);
    // The picture is at savePath by now, so the temporary file is no longer needed.
    if (!temporary.isEmpty())
        QFile::remove(temporary);
    report(1.0, false);
    co_return QFile::exists(savePath);
}
