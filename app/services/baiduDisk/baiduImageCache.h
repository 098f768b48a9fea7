#pragma once

#include "services/baiduDisk/baiduImageFile.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class BaiduDiskManager;

// Local copies of cloud-disk pictures, found through CachedImage records keyed
// "quorvbaidupan" + the picture's cloud-disk path: "everlastingImageBox" first, then
// "ordinaryImageBox"; a record counts only while its local file exists and only for the file it
// was copied from: its MD5 must be the one the listing gives (a record without one is not used).
// New copies go to the client's documents folder and are recorded, with the MD5, in the permanent
// box.
namespace BaiduImageCache {

QString cacheKey(const QString &cloudPath);

// The local file of a recorded copy of `entry` (its path and MD5) whose file still exists.
std::optional<QString> lookup(const CloudDiskFile &entry);

// Where a fresh copy goes: the MD5 of the whole cloud-disk path plus the picture's extension, so
// equally named pictures of different folders or orders never share a file.
QString localFileFor(const QString &cloudPath);

struct Fetched {
    QString localPath; // empty on failure
    QString error;     // "Failed to download image: …" on failure
};

// The recorded copy, or a download into localFileFor() that is then recorded.
QCoro::Task<Fetched> fetch(BaiduDiskManager &manager, CloudDiskFile entry);

} // namespace BaiduImageCache
