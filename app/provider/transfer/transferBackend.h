#pragma once

#include "models/cloudSpace/cloudSpaceInfoModel.h"
#include "models/transfer/transfersModel.h"
#include "models/upload/ossAuthModel.h"
#include "services/baiduDisk/baiduImageFile.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What the transfer queue needs of the outside world: the account's standing, the space its works
// take, and the transfers themselves. The running client hands TransfersProvider the real
// services (AppTransferBackend); tests hand it fakes.
class TransferBackend {
public:
    // (bytes done, bytes in all)
    using ByteProgress = std::function<void(qint64 done, qint64 total)>;
    // (fraction 0…1, still running)
    using FractionProgress = std::function<void(double fraction, bool running)>;

    virtual ~TransferBackend() = default;

    // The signed-in user's profile says the account is overdue.
    virtual bool isOverdue() const = 0;
    // The profile's space quota; nothing while no profile is known.
    virtual std::optional<qint64> cloudSpaceQuota() const = 0;
    // The space the user's works take; nothing on any failure.
    virtual QCoro::Task<std::optional<CloudSpaceInfoData>> cloudUsage() = 0;

    // The picture and its compressed copy into the bucket.
    virtual QCoro::Task<std::optional<UploadUrlsModel>> uploadToBucket(QString file,
                                                                       ByteProgress onProgress) = 0;
    // The picture and its compressed copy into the order's stage folder on the cloud disk.
    virtual QCoro::Task<std::optional<BaiduImageFile>> uploadToCloudDisk(BaiduTransferTask task, QString file,
                                                                         FractionProgress onProgress) = 0;

    // `url` to `savePath`, with the bucket's and the seller's watermarks when `watermark`.
    virtual QCoro::Task<bool> downloadUrl(QUrl url, QString savePath, bool watermark, qint64 sellerId,
                                          ByteProgress onProgress) = 0;
    // `task.mediaItem` to `savePath`; false when the record has no file to fetch.
    virtual QCoro::Task<bool> downloadFromCloudDisk(BaiduTransferTask task, bool needWatermark,
                                                    QString savePath, qint64 sellerId,
                                                    FractionProgress onProgress) = 0;
    // The seller of `orderId`, whose watermark the order's samples carry; nothing when the order
    // cannot be read.
    virtual QCoro::Task<std::optional<qint64>> orderSeller(qint64 orderId) = 0;
    // The cloud-disk file at `path` (with `fsId` when it is known, else any file there); nothing
    // when it is gone or the disk cannot be asked.
    virtual QCoro::Task<std::optional<CloudDiskFile>> findCloudDiskFile(QString accessToken, QString path,
                                                                        std::optional<qint64> fsId) = 0;
};
