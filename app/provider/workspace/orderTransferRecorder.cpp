/*
 * Turns the transfer queue's finished signals into order bookkeeping. An original goes through
 * record(), which awaits the backend; a retouched picture goes through recordRefined(), which
 * completes at once. Both put the transfer id into m_recorded, to stop repeats, and into
 * m_uncounted, which batchDone() drains to get the number for the chat message. Because record
 * writes may still be running when a batch ends, batchDone() first waits until none of its ids is
 * left in m_writing. Finished downloads take a separate path that only clears their queued entry.
 */
#include "provider/workspace/orderTransferRecorder.h"

#include "provider/transfer/transfersProvider.h"
#include "provider/workspace/appWorkspaceServices.h"
#include "provider/workspace/workspaceChat.h"
#include "provider/workspace/workspaceCloudDisk.h"
#include "provider/workspace/workspaceOrders.h"
#include "services/constantData/constantTransferList.h"
#include "services/logger/loggerManager.h"
#include "services/storage/storage.h"
#include "utils/taskUtils.h"
#include "utils/typeRegistry.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>

#include <algorithm>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Retouched uploads are kept here too; the key keeps its first name, so the ids stored by earlier
// runs still count.
const QString kRecordedKey = u"RecordedOriginalUploads"_s;

// The ids kept in the preferences store, when one is open.
OrderTransferRecorder::IdStore storageIds() {
    return {[] {
                QStringList ids;
                // A missing value, or one that isn't an array, loads as an empty list, so the
                // recorder starts with no known ids.
                const std::optional<QJsonValue> value = Storage::instance().getData(kRecordedKey);
                if (value && value->isArray()) {
                    for (const QJsonValue &id : value->toArray())
                        ids.append(id.toString());
                }
                return ids;
            },
            [](QStringList ids) {
                // The write runs in the background and its future is dropped, so remember()
                // doesn't wait for the ids to be stored.
                auto future = Storage::instance().setDataInBackground(kRecordedKey, [ids = std::move(ids)] {
                    return QJsonValue(QJsonArray::fromStringList(ids));
                });
                Q_UNUSED(future);
            }};
}

} // namespace

OrderTransferRecorder::OrderTransferRecorder(TransfersProvider &transfers,
                                             std::shared_ptr<WorkspaceOrders> orders,
                                             std::shared_ptr<WorkspaceChat> chat,
                                             std::shared_ptr<WorkspaceCloudDisk> disk, IdStore store,
                                             QObject *parent)
    : QObject(parent)
    , m_orders(std::move(orders))
    , m_chat(std::move(chat))
    , m_disk(std::move(disk))
    , m_store(std::move(store)) {
    if (m_store.load) {
        m_recordedOrder = m_store.load();
        // The same ids are held twice: the list keeps their age for dropping the oldest, the set
        // answers lookups. Both must change together.
        m_recorded = QSet<QString>(m_recordedOrder.begin(), m_recordedOrder.end());
    }
    connect(
        &transfers, &TransfersProvider::uploadFinished, this,
        [this](qint64 orderId, const TransfersProvider::UploadResult &result, const TransfersModel &task) {
            // Retouched uploads return here even when the result isn't a cloud disk file, so they
            // can't fall through to the original's record.
            if (isOrderRefined(task)) {
                // Retouched pictures go to the cloud disk only.
                if (const auto *disk = std::get_if<BaiduImageFile>(&result))
                    recordRefined(orderId, *disk, task);
                return;
            }
            if (!isOrderOriginal(task))
                return;
            // A result of neither kind leaves all three unset; record() then sends empty addresses
            // and takes the size from the local file.
            std::optional<BaiduImageFile> picture;
            std::optional<QString> url;
            std::optional<QString> compressedUrl;
            if (const auto *disk = std::get_if<BaiduImageFile>(&result)) {
                picture = *disk;
                url = disk->oriFile ? disk->oriFile->path : QString();
                compressedUrl = disk->file.path;
            } else if (const auto *bucket = std::get_if<UploadUrlsModel>(&result)) {
                url = bucket->highDefiUrl;
                compressedUrl = bucket->compressedUrl;
            }
            // record() takes its arguments by value because it outlives this signal call, whose
            // references may be gone after its first suspension.
            runFor(this, record(orderId, std::move(picture), std::move(url), std::move(compressedUrl), task));
        });
    connect(&transfers, &TransfersProvider::uploadBatchFinished, this,
            [this](const QList<TransfersModel> &batch) { runFor(this, batchDone(batch)); });
    connect(&transfers, &TransfersProvider::downloadFinished, this,
            [this](const TransfersModel &task) { runFor(this, downloadDone(task)); });
}

OrderTransferRecorder &OrderTransferRecorder::from(TypeRegistry &shared) {
    TransfersProvider &transfers = TransfersProvider::from(shared);
    return shared.getOr<OrderTransferRecorder>([&shared, &transfers] {
        AppWorkspaceServices services = AppWorkspaceServices::from(shared);
        return std::make_unique<OrderTransferRecorder>(transfers, services.orders, services.chat,
                                                       services.disk, storageIds());
    });
}

QString OrderTransferRecorder::batchMessage(int count) {
    return u"我上传了"_s + QString::number(count) + u"张原图，请查收"_s;
}

QString OrderTransferRecorder::refinedBatchMessage(int count) {
    return u"我上传了"_s + QString::number(count) + u"张精修图，请查收"_s;
}

QString OrderTransferRecorder::orderGroupId(qint64 orderId) {
    return u"@MLRD#"_s + QString::number(orderId);
}

// An upload without a baiduTask, or with isRefinedPic unset, counts as an original, so for one
// task this and isOrderRefined() can't both be true.
bool OrderTransferRecorder::isOrderOriginal(const TransfersModel &task) {
    return task.isUpload && task.orderId > 0 &&
           !(task.baiduTask && task.baiduTask->isRefinedPic.value_or(false));
}

bool OrderTransferRecorder::isOrderRefined(const TransfersModel &task) {
    return task.isUpload && task.orderId > 0 && task.baiduTask &&
           task.baiduTask->isRefinedPic.value_or(false);
}

// Expects an id that isn't recorded yet; both callers check m_recorded first. A second copy in the
// list would let the trimming of the older one remove the id from the set while the newer one is
// still listed. With 5000 ids kept, adding one more drops the first, and the whole list is then
// saved.
void OrderTransferRecorder::remember(const QString &transferId) {
    m_recorded.insert(transferId);
    m_recordedOrder.append(transferId);
    while (m_recordedOrder.size() > keptIds)
        m_recorded.remove(m_recordedOrder.takeFirst());
    if (m_store.save)
        m_store.save(m_recordedOrder);
}

QCoro::Task<void> OrderTransferRecorder::record(qint64 orderId, std::optional<BaiduImageFile> picture,
                                                std::optional<QString> url,
                                                std::optional<QString> compressedUrl, TransfersModel task) {
    // Uploaded again after its record was written (a retry, a repeated run): no second record.
    if (m_recorded.contains(task.id) || m_writing.contains(task.id))
        co_return;
    // Marked before the first suspension, so a second report of this id arriving during the write
    // returns above.
    m_writing.insert(task.id);
    // The recorder can be destroyed during the await, so self is checked before any member is
    // touched again. The local shared pointer keeps the orders service alive until the call
    // returns.
    const QPointer<OrderTransferRecorder> self(this);
    const std::shared_ptr<WorkspaceOrders> orders = m_orders;
    OrderImageRecordServe::OriginalPic pic;
    pic.url = url.value_or(QString());
    pic.compressedImgUrl = compressedUrl.value_or(QString());
    // The record's own size counts progress by then; the uploaded original has the bytes.
    const qint64 bytes = picture && picture->oriFile ? picture->oriFile->size : QFileInfo(task.path).size();
    // Sizes are sent in KiB, rounded to the nearest whole number with halves going up: 1536 bytes
    // is 1.5 and becomes 2.
    pic.size = std::llround(double(bytes) / 1024.0);
    pic.width = int(task.imgWidth);
    pic.height = int(task.imgHeight);
    pic.localPath = task.path;
    pic.name = task.title;
    auto createTask = orders->createOneOriginalPicLog(orderId, pic);
    const qint64 id = co_await createTask;
    if (!self)
        co_return;
    // The id must leave m_writing and enter m_uncounted before writeEnded is emitted, because that
    // signal wakes batchDone(), which tests the first set and counts from the second.
    m_writing.remove(task.id);
    if (id > 0) {
        remember(task.id);
        m_uncounted.insert(task.id);
    }
    emit writeEnded();
    if (id <= 0) {
        // The file stays on the disk and is listed at the next load; the record waits for a retry.
        LoggerManager::instance().warning(u"原图记录未创建：订单 "_s + QString::number(orderId) + u"，"_s +
                                          task.title);
        // A failed id is in none of the sets now, so a retry can write its record and the batch
        // doesn't count it.
        co_return;
    }
    emit originalRecorded(orderId, picture, task);
}

void OrderTransferRecorder::recordRefined(qint64 orderId, const BaiduImageFile &picture,
                                          const TransfersModel &task) {
    if (m_recorded.contains(task.id))
        return;
    // Nothing is awaited here, so the id never enters m_writing and a batch has no write to wait
    // for.
    remember(task.id);
    m_uncounted.insert(task.id);
    emit refinedRecorded(orderId, picture, task);
}

QCoro::Task<void> OrderTransferRecorder::batchDone(QList<TransfersModel> batch) {
    if (batch.isEmpty())
        co_return;
    // The first task decides the kind, and further down the order, for the whole batch.
    const bool refined = isOrderRefined(batch.first());
    if (!refined && !isOrderOriginal(batch.first()))
        co_return;
    const QPointer<OrderTransferRecorder> self(this);
    const auto writing = [this, &batch] {
        return std::any_of(batch.begin(), batch.end(),
                           [this](const TransfersModel &task) { return m_writing.contains(task.id); });
    };
    // writeEnded carries no id and may belong to another batch, so the condition is tested again
    // after each one. self comes first because writing() reads a member.
    while (self && writing()) {
        auto ended = qCoro(this, &OrderTransferRecorder::writeEnded);
        co_await ended;
    }
    if (!self)
        co_return;
    int count = 0;
    // remove() is true only for an id still present, so each recorded picture is counted once. In
    // a batch of 5 where one write failed and one picture had been counted earlier, count is 3.
    for (const TransfersModel &task : batch)
        count += m_uncounted.remove(task.id) ? 1 : 0;
    const qint64 orderId = batch.first().orderId;
    if (count > 0) {
        const std::shared_ptr<WorkspaceChat> chat = m_chat;
        auto send = chat->sendGroupMessage(orderGroupId(orderId),
                                           refined ? refinedBatchMessage(count) : batchMessage(count));
        co_await send;
    }
    // Sending the message suspends too, so the recorder is checked again before it emits. With a
    // count of 0 no message is sent, but the done signal still goes out.
    if (!self)
        co_return;
    if (refined)
        emit refinedBatchDone(orderId, count);
    else
        emit originalBatchDone(orderId, count);
}

QCoro::Task<void> OrderTransferRecorder::downloadDone(TransfersModel task) {
    // Only a cloud disk download that belongs to an order goes on to the removal.
    if (task.isUpload || task.orderId <= 0 || !task.baiduTask)
        co_return;
    // No member is used after the await, so the held service pointer is enough and no check of the
    // recorder is needed.
    const std::shared_ptr<WorkspaceCloudDisk> disk = m_disk;
    const int kind = task.baiduTask->isRefinedPic.value_or(false) ? ConstantDownloadingList::refinedType
                                                                  : ConstantDownloadingList::originalType;
    auto forget = disk->forgetQueuedDownload(orderGroupId(task.orderId), kind, task.path);
    co_await forget;
}
