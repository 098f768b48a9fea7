#pragma once

#include "provider/transfer/transferBackend.h"
#include "provider/workspace/appWorkspaceServices.h"
#include "provider/workspace/workspaceChat.h"
#include "provider/workspace/workspaceCloudDisk.h"
#include "provider/workspace/workspaceDesktop.h"
#include "provider/workspace/workspaceOrders.h"
#include "services/baiduDisk/cloudDiskClients.h"

#include "fakeCloudDisk.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The picture workspace's outside world in memory: an order backend, the real cloud-disk services
// over the in-memory disk, the desktop's dialogs answering from fields, a chat that keeps what was
// sent, and transfers that put uploads onto that disk and keep the downloads asked for.

class FakeWorkspaceOrders : public WorkspaceOrders {
public:
    std::optional<QString> token = QStringLiteral("disk-token");
    std::optional<SimpleOrderInfoData> order;
    std::optional<int> limit;
    std::optional<ServiceLimitData> quota;
    std::optional<OnlyOrderPhaseData> phase;
    std::optional<QList<RefinedPicListData>> displayed;
    std::optional<RefinedPicListData> life;
    // (orderId, phase) of every update.
    QList<std::pair<qint64, int>> phaseUpdates;
    QList<std::pair<qint64, OrderImageRecordServe::OriginalPic>> records;
    qint64 nextRecordId = 1;
    int tokenReads = 0;

    FakeWorkspaceOrders();
    QCoro::Task<std::optional<QString>> sellerDiskToken(qint64 orderId) override;
    QCoro::Task<std::optional<SimpleOrderInfoData>> orderInfo(qint64 orderId) override;
    QCoro::Task<std::optional<int>> reworkLimit(qint64 orderId) override;
    QCoro::Task<std::optional<ServiceLimitData>> serviceLimit(qint64 orderId) override;
    QCoro::Task<std::optional<OnlyOrderPhaseData>> phases(qint64 orderId) override;
    QCoro::Task<std::optional<QList<RefinedPicListData>>> displayedRefinedPics(qint64 orderId) override;
    QCoro::Task<std::optional<RefinedPicListData>> lifePhoto(qint64 orderId) override;
    QCoro::Task<bool> updatePhases(qint64 orderId, int phase) override;
    QCoro::Task<qint64> createOneOriginalPicLog(qint64 orderId,
                                                OrderImageRecordServe::OriginalPic pic) override;
};

// The workspace's real cloud disk (AppWorkspaceCloudDisk, BaiduDiskManager) over the in-memory
// disk, with helpers that put pictures on it and look into its folders.
class WorkspaceTestDisk {
public:
    WorkspaceTestDisk();
    ~WorkspaceTestDisk();

    FakeCloudDisk &fake() { return *m_fake; }
    WorkspaceCloudDisk &disk();
    // The clients over the in-memory disk, for BaiduDiskManagers of its own.
    CloudDiskClients &clients() { return *m_clients; }
    // Other clients over the same disk (a run's own, to place in its registry).
    std::unique_ptr<CloudDiskClients> makeClients() const;

    // "/apps/Tarnwick/<dir>/<variant>/<folder>/<name>".
    static QString pathOf(const QString &orderDir, const QString &variant, const QString &folder,
                          const QString &name);
    netdisk::CloudDiskFile add(const QString &orderDir, const QString &variant, const QString &folder,
                               const QString &name, qint64 size = 2048);
    // Both files of a picture in `folder`; without the original when `withOriginal` is false.
    void addPicture(const QString &orderDir, const QString &folder, const QString &name,
                    bool withOriginal = true);
    // The names in one folder of one tree, sorted.
    QStringList namesIn(const QString &orderDir, const QString &variant, const QString &folder) const;
    std::optional<netdisk::CloudDiskFile> find(const QString &path) const;
    int listings() const;
    int moves() const;

private:
    std::shared_ptr<FakeCloudDisk> m_fake;
    std::unique_ptr<CloudDiskClients> m_clients;
    std::unique_ptr<AppWorkspaceCloudDisk> m_disk;
};

class FakeWorkspaceDesktop : public WorkspaceDesktop {
public:
    QList<TransfersModel> picked;
    bool confirmAnswer = true;
    QStringList confirmations;
    std::optional<QString> saveFile;
    std::optional<QString> folder;
    QStringList dialogTitles;
    int downloadToasts = 0;
    QString clipboard;

    // `picked`, marked as the real picker marks them (retouched or not).
    QCoro::Task<QList<TransfersModel>> pickUploads(ObservableList<BGUploadDataModel> &previewList,
                                                   QString accessToken, QString buyerName, qint64 orderId,
                                                   bool refined) override;
    QCoro::Task<bool> confirm(QString text) override;
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString title, QString fileName) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QString title) override;
    void showDownloadToast() override { ++downloadToasts; }
    void copyToClipboard(QString text) override { clipboard = std::move(text); }
};

class FakeWorkspaceChat : public WorkspaceChat {
public:
    QList<std::pair<QString, QString>> sent;
    QCoro::Task<bool> sendGroupMessage(QString groupId, QString text) override;
};

// Uploads land in "未处理原图" of `disk` ("已精修" for retouched ones); downloads are kept and
// succeed.
class FakeWorkspaceTransfers : public TransferBackend {
public:
    struct Download {
        netdisk::CloudDiskFile file;
        bool watermark = false;
        QString savePath;
    };

    explicit FakeWorkspaceTransfers(WorkspaceTestDisk &disk)
        : m_disk(disk) {}

    QList<Download> downloads;
    QSet<QString> failingUploads;

    bool isOverdue() const override { return false; }
    std::optional<qint64> cloudSpaceQuota() const override { return std::nullopt; }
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
    WorkspaceTestDisk &m_disk;
};

// One cloud-disk upload record of order `orderId` for the local `path`, as the picker makes it.
TransfersModel workspaceUploadRecord(qint64 orderId, const QString &orderDir, const QString &path);
