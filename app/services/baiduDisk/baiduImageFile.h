#pragma once

#include "netdisk/netdiskTypes.h"
#include "utils/observable.h"

#include <QString>

#include <memory>
#include <optional>

using CloudDiskFile = netdisk::CloudDiskFile;

// The five stage folders of an order's pictures, in this order.
enum class BaiduImageDirType { original, recommended, customerSelected, toBeRefined, refined };

// "未处理原图", "已推荐原图", "顾客初选", "待精修", "已精修".
QString stageFolderName(BaiduImageDirType type);

// One order picture: the compressed copy the workspace shows and, when known, the original.
struct BaiduImageFile {
    CloudDiskFile file;
    std::optional<CloudDiskFile> oriFile;
    // The workspace's selection mark; shared by copies of the record so every view sees it.
    std::shared_ptr<Observable<int>> selectState = std::make_shared<Observable<int>>(0);
};
