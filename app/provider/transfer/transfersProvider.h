#pragma once

#include "models/transfer/transfersModel.h"
#include "models/upload/ossAuthModel.h"
#include "services/baiduDisk/baiduImageFile.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <variant>

class AppEvents;
class TransferBackend;
class TransferListWriter;
class TypeRegistry;

// Marks a transfer started in this run. The transfer loops do not consult the flags.
class TransferTaskController {
public:
    bool isPaused = false;
    bool isCancelled = false;
};

// The transfer queue: one record per picture transfer, the batches that run them, and the list
// kept in storage under "TransferList" so that it survives a restart. One instance for the run
// (TransfersProvider::from); it emits changed() after every change of the list.
//
// Batches run their records one at a time, last record first; two batches run side by side and
// interleave their updates. Every change is stored, but through a coalescing writer: the stored
// list is at most 250 ms behind, and complete whenever the run ends or the provider goes.
class TransfersProvider : public QObject {
    Q_OBJECT
public:
    // What a finished upload gave: the cloud-disk picture or the bucket addresses.
    using UploadResult = std::variant<BaiduImageFile, UploadUrlsModel>;
    using UploadAllDone = std::function<QCoro::Task<void>(qint64 orderId)>;
    using UploadOneDone =
        std::function<QCoro::Task<void>(qint64 orderId, UploadResult result, TransfersModel task)>;
    using DownloadAllDone = std::function<QCoro::Task<void>()>;
    using DownloadOneDone = std::function<QCoro::Task<void>(TransfersModel task)>;

    static constexpr qint64 quotaCheckIntervalSeconds = 60;
    // The first change after a write is stored this much later; with the write itself (tens of
    // milliseconds for a thousand sealed records) the stored list stays within 250 ms of the list.
    static constexpr int writeDelayMs = 100;
    // A download that keeps ending short of its announced length is given up after this many passes.
    static constexpr int downloadPasses = 3;

    // "作品占用不足，上传已暂停": shown once space ran out during a batch.
    static const QString quotaToast;

    // `events` (toasts) must outlive the provider.
    TransfersProvider(AppEvents &events, std::shared_ptr<TransferBackend> backend, QObject *parent = nullptr);
    // Writes what the writer still holds.
    ~TransfersProvider() override;

    // The run's one queue, on the real services and the registry's AppEvents.
    static TransfersProvider &from(TypeRegistry &shared);

    // Newest submissions last.
    const QList<TransfersModel> &transferList() const { return m_transferList; }
    // Seconds since the epoch of the last space check (0 before the first).
    qint64 lastQuotaCheck() const { return m_lastQuotaCheck; }
    // Once set, bucket uploads of this run are paused at once.
    bool uploadsPausedForQuota() const { return m_uploadsPausedForQuota; }

    // Reads the stored list once per run: records a previous run left waiting or running are
    // failed now (nothing runs them), so they show with "恢复到队列". Later calls do nothing.
    QCoro::Task<void> loadStoredList();

    // Replaces the list, stores it, notifies.
    void setFileList(QList<TransfersModel> list);
    // Submits a batch of uploads and runs it; toasts about space go through the AppEvents.
    QCoro::Task<void> startUploadTask(QList<TransfersModel> list, UploadAllDone onAllDone = {},
                                      UploadOneDone onOneDone = {});
    // Submits a batch of downloads and runs it.
    QCoro::Task<void> startDownloadTask(QList<TransfersModel> list, DownloadAllDone onAllDone = {},
                                        DownloadOneDone onOneDone = {}, qint64 sellerId = 0);
    // Merges `task`'s progress and status into its record, or appends it when the list has no
    // such record; stores, notifies.
    void updateData(const TransfersModel &task);
    // Every upload record, whatever its state, becomes paused.
    void pauseTask();
    // Puts a record started in this run back to waiting (neither stored nor announced; the record
    // runs again only in a new batch). Does nothing without a controller.
    void resumeTaskById(const QString &id);
    // The controller of a transfer started in this run, or null.
    TransferTaskController *getTaskController(const QString &id);

    // "恢复到队列": a paused or failed record is transferred again at once (uploads from their
    // local file, downloads from their cloud-disk path or URL), stored and shown. False when there
    // is no such record or it is still being transferred.
    bool retryTask(const QString &id, qint64 sellerId = 0);
    // Removes every record with `id`, stores, notifies. A transfer still running is not stopped:
    // its next progress report brings the record back.
    void removeTask(const QString &id);

    // Writes the pending list now (the writer also does at quit and when the provider goes).
    void flush();

signals:
    void changed();
    // Every upload that finished, whoever started it (a page's batch, a retry, a stored record),
    // with its record as it ended; before the batch's own callback runs.
    void uploadFinished(qint64 orderId, const TransfersProvider::UploadResult &result,
                        const TransfersModel &task);
    // A batch of uploads ran to its end (a retried record is a batch of its own).
    void uploadBatchFinished(const QList<TransfersModel> &batch);
    // Every download that finished, with its record as it ended.
    void downloadFinished(const TransfersModel &task);

private:
    class ActiveTransfer;
    QCoro::Task<void> runUploadBatch(QList<TransfersModel> list, UploadAllDone onAllDone,
                                     UploadOneDone onOneDone);
    QCoro::Task<void> runDownloadBatch(QList<TransfersModel> list, DownloadAllDone onAllDone,
                                       DownloadOneDone onOneDone, qint64 sellerId);
    QCoro::Task<void> retryDownload(TransfersModel task, qint64 sellerId);
    QCoro::Task<void> runUpload(TransfersModel task, UploadOneDone onOneDone);
    QCoro::Task<void> runDownload(TransfersModel task, DownloadOneDone onOneDone, qint64 sellerId);
    // Pauses the batch's bucket uploads, with a toast saying how much is missing, when together
    // they do not fit the free space.
    QCoro::Task<void> checkBatchSpace(const QList<TransfersModel> &list);
    QCoro::Task<bool> quotaExceeded(qint64 fileSize);
    int currentStatus(const TransfersModel &task) const;
    void setStatus(TransfersModel &task, int status);
    void stored();

    AppEvents &m_events;
    std::shared_ptr<TransferBackend> m_backend;
    std::unique_ptr<TransferListWriter> m_writer;
    QList<TransfersModel> m_transferList;
    QHash<QString, std::shared_ptr<TransferTaskController>> m_taskControllers;
    // Ids whose transfer loop runs now, so a retry never runs a record twice at once.
    QSet<QString> m_active;
    qint64 m_lastQuotaCheck = 0;
    bool m_uploadsPausedForQuota = false;
    bool m_storedListLoaded = false;
};
