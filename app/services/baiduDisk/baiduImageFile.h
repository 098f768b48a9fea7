#pragma once

#include "netdisk/netdiskTypes.h"

#include <QString>

#include <optional>

using CloudDiskFile = netdisk::CloudDiskFile;

// The five stage folders of an order's pictures, in this order.
enum class BaiduImageDirType { original, recommended, customerSelected, toBeRefined, refined };

// "未处理原图", "已推荐原图", "顾客初选", "待精修", "已精修".
QString stageFolderName(BaiduImageDirType type);

// One order picture: the compressed copy the workspace shows and, when known, the original. The
// workspace's selection marks are no part of it: its state keeps them in a SelectionSet by the
// compressed copy's fs_id.
struct BaiduImageFile {
    CloudDiskFile file;
    std::optional<CloudDiskFile> oriFile;
};
