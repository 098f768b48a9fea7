#pragma once

#include "models/transfer/transfersModel.h"
#include "services/baiduDisk/baiduImageFile.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TransfersProvider;
class TypeRegistry;
class WorkspaceChat;
class WorkspaceCloudDisk;
class WorkspaceOrders;

// What a finished transfer of an order means, whether its batch was started by a picture
// workspace, retried from the transfer list ("恢复到队列") or left over from a previous run: an
// original uploaded into an order gets its backend record, a retouched picture uploaded into
// "已精修" is counted (it has no backend record), a batch of either is announced in the order's
// chat group, a finished download leaves the order's stored list of downloads still to do. One
// for the run (from()), so a transfer that ends while no workspace is open counts too; an open
// workspace follows the signals.
//
// The chat message counts the pictures of the batch that were recorded, so a batch that failed
// says nothing. A transfer is recorded at most once: the ids of recorded transfers are kept (in
// storage when a store is given), so a retried or repeated upload never writes another record,
// is never announced again and never reaches a workspace twice.
class OrderTransferRecorder : public QObject {
    Q_OBJECT
public:
    // The ids whose record was written, kept across runs; absent in tests that keep them in memory.
    struct IdStore {
        std::function<QStringList()> load;
        std::function<void(QStringList)> save;
    };
    // How many written ids are kept (the oldest go first).
    static constexpr int keptIds = 5000;

    // `transfers` must outlive the recorder.
    OrderTransferRecorder(TransfersProvider &transfers, std::shared_ptr<WorkspaceOrders> orders,
                          std::shared_ptr<WorkspaceChat> chat, std::shared_ptr<WorkspaceCloudDisk> disk,
                          IdStore store = {}, QObject *parent = nullptr);

    // The run's one recorder, on the run's transfer queue and the real services.
    static OrderTransferRecorder &from(TypeRegistry &shared);

    // "我上传了" + count + "张原图，请查收".
    static QString batchMessage(int count);
    // "我上传了" + count + "张精修图，请查收".
    static QString refinedBatchMessage(int count);
    // "@MLRD#" + order id.
    static QString orderGroupId(qint64 orderId);
    // An upload of the queue that is an original of an order (not a retouched picture, not the
    // file page's).
    static bool isOrderOriginal(const TransfersModel &task);
    // An upload of the queue that is a retouched picture of an order.
    static bool isOrderRefined(const TransfersModel &task);

    bool recorded(const QString &transferId) const { return m_recorded.contains(transferId); }

signals:
    // The backend record of `task` was written; `picture` is the upload on the cloud disk (absent
    // for a bucket upload).
    void originalRecorded(qint64 orderId, const std::optional<BaiduImageFile> &picture,
                          const TransfersModel &task);
    // A batch of originals of `orderId` ended; `count` of them got their record now (and the
    // chat group was told when there were any).
    void originalBatchDone(qint64 orderId, int count);
    // A retouched picture of `orderId` arrived in "已精修" for the first time.
    void refinedRecorded(qint64 orderId, const BaiduImageFile &picture, const TransfersModel &task);
    // A batch of retouched pictures of `orderId` ended; `count` of them arrived now (and the chat
    // group was told when there were any).
    void refinedBatchDone(qint64 orderId, int count);
    // A record write ended, written or not (a batch's end waits for its own).
    void writeEnded();

private:
    QCoro::Task<void> record(qint64 orderId, std::optional<BaiduImageFile> picture,
                             std::optional<QString> url, std::optional<QString> compressedUrl,
                             TransfersModel task);
    QCoro::Task<void> downloadDone(TransfersModel task);
    void recordRefined(qint64 orderId, const BaiduImageFile &picture, const TransfersModel &task);
    QCoro::Task<void> batchDone(QList<TransfersModel> batch);
    void remember(const QString &transferId);

    std::shared_ptr<WorkspaceOrders> m_orders;
    std::shared_ptr<WorkspaceChat> m_chat;
    std::shared_ptr<WorkspaceCloudDisk> m_disk;
    IdStore m_store;
    QSet<QString> m_recorded;
    QStringList m_recordedOrder;
    // Records being written now, so a second report of the same transfer writes nothing.
    QSet<QString> m_writing;
    // Recorded and not yet counted by the end of their batch.
    QSet<QString> m_uncounted;
};
