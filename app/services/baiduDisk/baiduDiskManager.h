#pragma once

#include "netdisk/netdiskClient.h"
#include "services/baiduDisk/baiduImageFile.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CloudDiskClients;

// The client's single entry to one cloud-disk account (bound to one access token): the order
// folder tree, listings, folders, moves, downloads and the chunked upload of order pictures.
// Paths given to createFolder, getFileList and getImgList are relative to the app folder
// "/apps/Tarnwick". Every operation logs its outcome and answers a failure value rather than
// failing past it. Its client comes from `clients`, which outlives the manager. The manager must
// outlive the calls it runs; the background completion of the stage folders keeps its own client
// alive.
class BaiduDiskManager {
public:
    // (fraction 0…1, still running)
    using Progress = std::function<void(double fraction, bool running)>;
    // Makes the compressed copy of a local picture; the copy's local path, or nullopt.
    using Compressor = std::function<QCoro::Task<std::optional<QString>>(QString localFile)>;

    static inline const QString appFolder = QStringLiteral("/apps/Tarnwick");
    static inline const QString originalVariant = QStringLiteral("原图");
    static inline const QString compressedVariant = QStringLiteral("压缩");

    BaiduDiskManager(CloudDiskClients &clients, QString accessToken);

    QString accessToken() const { return m_accessToken; }
    // The client of chunked uploads (tests follow its parts in flight).
    netdisk::Client &uploadClient() { return *m_client; }

    // Reads the account's membership level into the clients' factory.
    QCoro::Task<void> getVipInfo();

    // Makes sure "/apps/Tarnwick/<orderDirName>" with "原图" and "压缩" exists; the five stage
    // folders of both are completed in the background. True when the check ran to the end.
    QCoro::Task<bool> checkOrderFolderIntegrity(QString orderDirName);
    QCoro::Task<void> _checkOrderFolderIntegrity(bool isOriginal, QString orderDirName);
    // The five stage folder names, in creation order.
    static QStringList stageFolderNames();

    // False also when the folder exists already (the disk is asked not to rename).
    QCoro::Task<bool> createFolder(QString path);
    QCoro::Task<QList<CloudDiskFile>> getFileList(QString path);
    // Pictures under the folder, page `page` of `num` each; a folder that does not exist has none.
    // listImages tells a failed listing from an empty folder; getImgList answers both as empty.
    QCoro::Task<netdisk::Result<QList<CloudDiskFile>>> listImages(int num, QString path, bool recursion,
                                                                  int page);
    QCoro::Task<QList<CloudDiskFile>> getImgList(int num, QString path, bool recursion = false, int page = 1);
    // The cached local copy of the picture, else a fresh download into the client's temporary
    // folder (not cached); nullopt on failure.
    QCoro::Task<std::optional<QString>> getBaiduDiskFile(CloudDiskFile entry);
    // The file at the absolute `path` (and with `fsId` when given), found in its folder's listing;
    // nullopt when it is gone or the listing failed.
    QCoro::Task<std::optional<CloudDiskFile>> findFile(QString path,
                                                       std::optional<qint64> fsId = std::nullopt);
    // True only when the disk moved every item (a stale source path fails the whole answer).
    QCoro::Task<bool> moveFile(QList<netdisk::MoveItem> items);

    // Uploads the original and its compressed copy into the stage folder of both variants, under
    // `fileName` when given. Progress is the mean of the two uploads.
    QCoro::Task<std::optional<BaiduImageFile>>
    uploadOrderImage(BaiduImageDirType dirType, QString file, QString orderDirName,
                     std::optional<QString> fileName = std::nullopt, Progress onUploadProgress = {});
    // One chunked upload with the part size of the current membership level; the failure is the
    // caller's to log.
    QCoro::Task<netdisk::Result<CloudDiskFile>> uploadFile(QString file, Progress onProgress,
                                                           QString remotePath);

    // Saves the picture to `savePath` (from the image cache when it holds it), with the seller's
    // watermark when `needWatermark`. True when `savePath` holds the finished file.
    QCoro::Task<bool> downloadBaiduDiskFileToLocal(CloudDiskFile entry, bool needWatermark,
                                                   Progress onProgress, QString savePath, qint64 sellerId);

    // Downloads the file behind `entry` into `target` (replaced only by a complete body).
    // Shared by the image cache and the downloads here.
    QCoro::Task<netdisk::Result<qint64>> fetchToFile(CloudDiskFile entry, QString target,
                                                     netdisk::Client::DownloadProgress onProgress = {});

    // Chunked uploads keep their open sessions in `store` (not owned) and continue them where the
    // disk stopped acknowledging parts; without one every upload starts afresh.
    void setUploadSessions(netdisk::UploadSessionStore *store) { m_client->setSessionStore(store); }

    // The picture compressor uploadOrderImage uses: ImageUploader's unless a test gives another.
    void setCompressor(Compressor compressor) { m_compressor = std::move(compressor); }

private:
    static QString appPath(const QString &relative);
    static QCoro::Task<void> completeStageFolders(std::shared_ptr<netdisk::Client> client,
                                                  QString variantPath);

    CloudDiskClients &m_clients;
    QString m_accessToken;
    std::shared_ptr<netdisk::Client> m_client;
    Compressor m_compressor;
};
