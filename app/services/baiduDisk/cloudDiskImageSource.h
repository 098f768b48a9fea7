#pragma once

#include "services/baiduDisk/baiduImageFile.h"

#include "imagecache/imageByteSource.h"

#include <memory>
#include <optional>

class BaiduDiskManager;

// The bytes of cloud-disk pictures for an image cache: the local copy BaiduImageCache finds or
// downloads (and records) with the manager's token. A picture is named by urlFor(), so the cache's
// memory and de-duplication go by the picture's cloud-disk path; the local copies are the cloud
// disk's own, so the cache keeps no second copy on disk.
class CloudDiskImageSource final : public ImageByteSource {
public:
    explicit CloudDiskImageSource(std::shared_ptr<BaiduDiskManager> manager);

    // "clouddisk:<path>?fs_id=<fs_id>".
    static QUrl urlFor(const CloudDiskFile &entry);
    // The entry (path and fs_id) a URL of urlFor() names; nothing for any other URL.
    static std::optional<CloudDiskFile> entryFor(const QUrl &url);

    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) override;
    bool keepsLocalCopies() const override { return true; }

private:
    std::shared_ptr<BaiduDiskManager> m_manager;
};
