#pragma once

#include "provider/transfer/transferBackend.h"

class CloudDiskClients;

// The transfer queue on the client's real services: the profile kept by GetUserInfoServe, the
// usage of GetMyCloudUsage, ImageUploader for the bucket, one BaiduDiskManager per transfer for
// the cloud disk (its client made by `clients`, which outlives the backend), DownloadServe and
// DownloadWithWatermarkServe for addresses.
class AppTransferBackend : public TransferBackend {
public:
    explicit AppTransferBackend(CloudDiskClients &clients)
        : m_clients(clients) {}

    bool isOverdue() const override;
    std::optional<qint64> cloudSpaceQuota() const override;
    QCoro::Task<std::optional<CloudSpaceInfoData>> cloudUsage() override;
    QCoro::Task<std::optional<UploadUrlsModel>> uploadToBucket(QString file,
                                                               ByteProgress onProgress) override;
    QCoro::Task<std::optional<BaiduImageFile>> uploadToCloudDisk(BaiduTransferTask task, QString file,
                                                                 FractionProgress onProgress) override;
    QCoro::Task<bool> downloadUrl(QUrl url, QString savePath, bool watermark, qint64 sellerId,
                                  ByteProgress onProgress) override;
    QCoro::Task<bool> downloadFromCloudDisk(BaiduTransferTask task, bool needWatermark, QString savePath,
                                            qint64 sellerId, FractionProgress onProgress) override;
    QCoro::Task<std::optional<qint64>> orderSeller(qint64 orderId) override;
    QCoro::Task<std::optional<CloudDiskFile>> findCloudDiskFile(QString accessToken, QString path,
                                                                std::optional<qint64> fsId) override;

private:
    CloudDiskClients &m_clients;
};
