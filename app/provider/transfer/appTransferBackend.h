#pragma once

#include "provider/transfer/transferBackend.h"

#include <QHash>

#include <functional>

class AppEvents;
class CloudDiskClients;

// The transfer queue on the client's real services: the profile kept by GetUserInfoServe, the
// usage of GetMyCloudUsage, ImageUploader for the bucket, one BaiduDiskManager per transfer for
// the cloud disk (its client made by `clients`, which outlives the backend), DownloadServe and
// DownloadWithWatermarkServe for addresses. A failed bucket upload is told through `events`.
// An order's disk token lasts a day: a cloud-disk transfer whose token the disk refuses as expired
// gets a fresh one from its order (the order id leads its folder's name) and runs once more; later
// transfers holding the same old token use the fresh one at once.
class AppTransferBackend : public TransferBackend {
public:
    explicit AppTransferBackend(CloudDiskClients &clients, AppEvents *events = nullptr)
        : m_clients(clients)
        , m_events(events) {}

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
    // The fresh token of `token`'s order when the disk refused `token` as expired, else nothing.
    QCoro::Task<std::optional<QString>> renewedToken(QString token, QString orderPath);
    QString currentToken(const QString &token) const { return m_renewed.value(token, token); }
    // `attempt` with the current successor of `token`, and once more with a fresh token when the
    // disk refused that one as expired; the last attempt's result.
    template <typename Result>
    QCoro::Task<Result> withRenewal(QString token, QString orderPath,
                                    std::function<QCoro::Task<Result>(QString token)> attempt);
    // One attempt each, with `token`.
    QCoro::Task<std::optional<BaiduImageFile>> uploadWith(QString token, BaiduImageDirType stage,
                                                          QString file, QString orderDirName,
                                                          FractionProgress onProgress);
    QCoro::Task<bool> downloadWith(QString token, CloudDiskFile entry, bool needWatermark, QString savePath,
                                   qint64 sellerId, FractionProgress onProgress);
    QCoro::Task<std::optional<CloudDiskFile>> findWith(QString token, QString path,
                                                       std::optional<qint64> fsId);

    CloudDiskClients &m_clients;
    QHash<QString, QString> m_renewed; // expired order token → its fresh successor
    AppEvents *m_events;
};
