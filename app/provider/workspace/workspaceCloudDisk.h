#pragma once

#include "netdisk/netdiskTypes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// What the picture workspace needs of the seller's cloud disk, on the access token of the order.
// AppWorkspaceCloudDisk (BaiduDiskManager) in the running client, an in-memory disk in tests.
class WorkspaceCloudDisk {
public:
    virtual ~WorkspaceCloudDisk() = default;

    // Makes sure the order folder and its stage folders exist.
    virtual QCoro::Task<bool> checkOrderFolders(QString accessToken, QString orderDirName) = 0;
    // Every file below the order folder (recursive); nullopt when the disk could not be listed.
    virtual QCoro::Task<std::optional<QList<netdisk::CloudDiskFile>>>
    listOrderFiles(QString accessToken, QString orderDirName) = 0;
    // Moves every item (absolute paths); true only when the disk moved each one.
    virtual QCoro::Task<bool> moveFiles(QString accessToken, QList<netdisk::MoveItem> moves) = 0;
    // Drops `path` from the order's stored list of downloads still to do (kind 1 originals,
    // 2 retouched pictures).
    virtual QCoro::Task<void> forgetQueuedDownload(QString key, int kind, QString path) = 0;
};
