/*
 * Queues picture uploads and downloads, runs them through a backend and keeps their records in a
 * list that is stored and announced as it changes. A batch walks its own copy of the submitted
 * records from last to first and asks the shared list for their current status. A running transfer
 * works on a further copy and writes progress back through updateData, which matches records with
 * sameTransfer. The coroutines can resume after the provider is gone, so they hold a QPointer and
 * test it before touching members again. Bucket uploads also pass space checks, which can pause
 * them.
 */
#include "provider/transfer/transfersProvider.h"

#include "provider/common/appEvents.h"
#include "provider/transfer/appTransferBackend.h"
#include "provider/transfer/transferBackend.h"
#include "provider/transfer/transferListWriter.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/constantData/constantTransferList.h"
#include "services/format/formatNum.h"
#include "services/logger/loggerManager.h"
#include "utils/clock.h"
#include "utils/taskUtils.h"
#include "utils/typeRegistry.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

const QString TransfersProvider::quotaToast = u"作品占用不足，上传已暂停"_s;

namespace {

// Leaves waiting and failed as the statuses a batch will run. A paused record therefore has to be
// set to waiting before it is handed to a batch, as retryTask does.
bool skippedInBatch(int status) {
    return status == TransferStatus::running || status == TransferStatus::finished ||
           status == TransferStatus::paused;
}

// Rounds down so that 100 appears only for a complete transfer: 0.999 gives 99, not 100. Fractions
// outside 0 to 1 are clamped first.
qint64 percentOf(double fraction) {
    return qint64(std::floor(100.0 * std::clamp(fraction, 0.0, 1.0)));
}

// Workspace downloads are named "<order id>-<file id>-false": the file id finds the picture again.
std::optional<qint64> fileIdOf(const TransfersModel &task) {
    bool ok = false;
    // Takes the second part between dashes: "7-12345-false" gives 12345. An id without a positive
    // number there gives no file id, and the file is then looked up without one.
    const qint64 fsId = task.id.section(u'-', 1, 1).toLongLong(&ok);
    return ok && fsId > 0 ? std::optional<qint64>(fsId) : std::nullopt;
}

} // namespace

// Marks a record as being transferred for as long as its transfer coroutine runs.
class TransfersProvider::ActiveTransfer {
public:
    ActiveTransfer(TransfersProvider *provider, QString id)
        : m_provider(provider)
        , m_id(std::move(id)) {
        m_provider->m_active.insert(m_id);
    }
    // Runs on every way out of the coroutine, early returns included, so an id cannot stay blocked
    // for retryTask. The provider may already be gone by then, hence the QPointer.
    ~ActiveTransfer() {
        if (m_provider)
            m_provider->m_active.remove(m_id);
    }
    // A copy would remove the id when it died, while the transfer it stands for was still running.
    ActiveTransfer(const ActiveTransfer &) = delete;
    ActiveTransfer &operator=(const ActiveTransfer &) = delete;

private:
    QPointer<TransfersProvider> m_provider;
    QString m_id;
};

TransfersProvider::TransfersProvider(AppEvents &events, std::shared_ptr<TransferBackend> backend,
                                     QObject *parent)
    : QObject(parent)
    , m_events(events)
    , m_backend(std::move(backend))
    , m_writer(std::make_unique<TransferListWriter>(
          // A copy of the list costs a reference count; the next change of a record copies the
          // records once more (their texts stay shared), and the JSON is built on the storage
          // thread.
          [this] {
              return ConstantTransferList::setDataInBackground(
                  [list = m_transferList] { return TransfersModel::listToJson(list); });
          },
          writeDelayMs)) {}

// m_transferList is declared after m_writer and so is destroyed before it. This flush leaves
// nothing pending, so the writer's own flush on destruction does not call the lambda that reads
// the list.
TransfersProvider::~TransfersProvider() {
    // The list is still alive here; the writer outlives it only by its own members.
    flush();
}

TransfersProvider &TransfersProvider::from(TypeRegistry &shared) {
    AppEvents &events = shared.get<AppEvents>();
    CloudDiskClients &clients = CloudDiskClients::from(shared);
    return shared.getOr<TransfersProvider>([&events, &clients] {
        return std::make_unique<TransfersProvider>(events,
                                                   std::make_shared<AppTransferBackend>(clients, &events));
    });
}

void TransfersProvider::flush() {
    m_writer->flush();
}

// Call it after the list has changed. Listeners hear of each change at once, while the write is
// only scheduled: ten progress reports within the delay emit changed() ten times but share one
// write.
void TransfersProvider::stored() {
    m_writer->markChanged();
    emit changed();
}

QCoro::Task<void> TransfersProvider::loadStoredList() {
    if (m_storedListLoaded)
        co_return;
    // Set before the read is awaited, so a second call made meanwhile returns at once instead of
    // merging the list twice. It also means that a read without a result is not repeated in this
    // run.
    m_storedListLoaded = true;
    auto readTask = whileAlive(this, ConstantTransferList::getData());
    const std::optional<QJsonArray> stored = co_await readTask;
    if (!stored)
        co_return;
    QStringList errors;
    QList<TransfersModel> list = TransfersModel::listFromJson(*stored, &errors);
    for (const QString &error : errors)
        LoggerManager::instance().warning(u"传输记录无法读取，已跳过："_s + error);
    // Nothing of an ended process still runs: what it left waiting or running has failed and
    // waits for "恢复到队列".
    for (TransfersModel &record : list) {
        if (record.status == TransferStatus::waiting || record.status == TransferStatus::running)
            record.status = TransferStatus::failed;
    }
    // Batches submitted before the stored list arrived stay, after it.
    for (const TransfersModel &current : std::as_const(m_transferList)) {
        // When both lists hold the same transfer, the stored record is the one that stays. Later
        // reports still reach it, because updateData uses the same sameTransfer test.
        const bool known = std::any_of(list.cbegin(), list.cend(), [&](const TransfersModel &record) {
            return record.sameTransfer(current);
        });
        if (!known)
            list.append(current);
    }
    // Going through setFileList also stores the statuses corrected above, not just the merged
    // order.
    setFileList(std::move(list));
}

void TransfersProvider::setFileList(QList<TransfersModel> list) {
    m_transferList = std::move(list);
    stored();
}

void TransfersProvider::updateData(const TransfersModel &task) {
    bool matched = false;
    for (TransfersModel &record : m_transferList) {
        // There is no early exit after a match, so several records of the same transfer move
        // together. Only progress and status are copied; the other fields of the record stay as
        // they were submitted.
        if (!record.sameTransfer(task))
            continue;
        record.imgSent = task.imgSent;
        record.imgSize = task.imgSize;
        record.status = task.status;
        matched = true;
    }
    if (!matched)
        m_transferList.append(task);
    stored();
}

// Changes the caller's copy as well as the list. Otherwise the next updateData from that copy
// would put the old status back.
void TransfersProvider::setStatus(TransfersModel &task, int status) {
    task.status = status;
    updateData(task);
}

// A batch holds copies made when it was submitted, so a pause or a finish that came later is
// visible only in the list. The copy's own status counts when the list has no such record.
int TransfersProvider::currentStatus(const TransfersModel &task) const {
    const auto found = std::find_if(m_transferList.cbegin(), m_transferList.cend(),
                                    [&](const TransfersModel &record) { return record.sameTransfer(task); });
    return found != m_transferList.cend() ? found->status : task.status;
}

void TransfersProvider::pauseTask() {
    // Batches under way notice this through currentStatus: their uploads that have not started are
    // skipped. An upload already being sent goes on, and its next progress report overwrites the
    // paused status.
    for (TransfersModel &record : m_transferList) {
        if (record.isUpload)
            record.status = TransferStatus::paused;
    }
    stored();
}

void TransfersProvider::resumeTaskById(const QString &id) {
    const auto controller = m_taskControllers.constFind(id);
    if (controller == m_taskControllers.cend())
        return;
    for (TransfersModel &record : m_transferList) {
        if (record.id == id)
            record.status = TransferStatus::waiting;
    }
    (*controller)->isPaused = false;
}

// The map owns the controller. A new batch with the same id replaces the entry, so the pointer
// must not be kept across one.
TransferTaskController *TransfersProvider::getTaskController(const QString &id) {
    const auto controller = m_taskControllers.constFind(id);
    return controller != m_taskControllers.cend() ? controller->get() : nullptr;
}

void TransfersProvider::removeTask(const QString &id) {
    // An unknown id changes nothing, so it causes neither a write nor a signal.
    if (m_transferList.removeIf([&](const TransfersModel &record) { return record.id == id; }) > 0)
        stored();
}

bool TransfersProvider::retryTask(const QString &id, qint64 sellerId) {
    // The status alone is not enough: pauseTask also marks uploads that are still being sent, and
    // these would look ready for a retry.
    if (m_active.contains(id))
        return false;
    const auto found =
        std::find_if(m_transferList.cbegin(), m_transferList.cend(), [&](const TransfersModel &record) {
            return record.id == id &&
                   (record.status == TransferStatus::paused || record.status == TransferStatus::failed);
        });
    if (found == m_transferList.cend())
        return false;
    // A copy, because setStatus emits changed() and a listener may alter the list, which would
    // leave the iterator invalid.
    TransfersModel task = *found;
    // Waiting lets the batch accept a record that was paused. It also refuses a second retry while
    // retryDownload is still asking for the seller, when m_active does not hold the id yet.
    setStatus(task, TransferStatus::waiting);
    // Not awaited: the record runs on by itself, as a batch of its own.
    if (task.isUpload)
        runUploadBatch({task}, {}, {});
    else
        retryDownload(task, sellerId);
    return true;
}

QCoro::Task<void> TransfersProvider::retryDownload(TransfersModel task, qint64 sellerId) {
    const QPointer<TransfersProvider> self(this);
    // A sample carries its seller's watermark; the list does not know the seller, the order does.
    // Without it the download fails rather than save an unmarked copy.
    if (task.needWatermark && sellerId < 1) {
        auto asking = m_backend->orderSeller(task.orderId);
        const std::optional<qint64> seller = co_await asking;
        if (!self)
            co_return;
        if (!seller) {
            // No batch has started at this point, so the record must be failed here. Left waiting,
            // it could not be retried, since retryTask accepts only paused and failed records.
            setStatus(task, TransferStatus::failed);
            co_return;
        }
        sellerId = *seller;
    }
    auto batch = runDownloadBatch({task}, {}, {}, sellerId);
    co_await batch;
}

QCoro::Task<void> TransfersProvider::startUploadTask(QList<TransfersModel> list, UploadAllDone onAllDone,
                                                     UploadOneDone onOneDone) {
    if (list.isEmpty())
        co_return;
    // The records join the list here and not in runUploadBatch, because retryTask calls that
    // method directly for a record the list already has.
    m_transferList.append(list);
    stored();
    auto batch = runUploadBatch(std::move(list), std::move(onAllDone), std::move(onOneDone));
    co_await batch;
}

QCoro::Task<void> TransfersProvider::runUploadBatch(QList<TransfersModel> list, UploadAllDone onAllDone,
                                                    UploadOneDone onOneDone) {
    const QPointer<TransfersProvider> self(this);
    // Bucket uploads the space cannot hold are paused here, so the loop skips them.
    auto spaceTask = checkBatchSpace(list);
    co_await spaceTask;
    if (!self)
        co_return;
    for (qsizetype index = list.size() - 1; index >= 0; --index) {
        TransfersModel task = list.at(index);
        // Checked anew in each round, since awaiting the previous upload gives time for a pause,
        // or for another batch to take up the same id.
        if (skippedInBatch(currentStatus(task)) || m_active.contains(task.id))
            continue;
        m_taskControllers.insert(task.id, std::make_shared<TransferTaskController>());
        setStatus(task, TransferStatus::running);
        auto run = runUpload(task, onOneDone);
        co_await run;
        if (!self)
            co_return;
    }
    // Passes the records as they were submitted; their final status and progress are in
    // m_transferList.
    emit uploadBatchFinished(list);
    if (onAllDone && self) {
        // first() needs a list that is not empty: startUploadTask returns early on an empty one
        // and retryTask passes exactly one record. The first record's order id stands for the
        // whole batch.
        auto done = onAllDone(list.first().orderId);
        co_await done;
    }
}

QCoro::Task<void> TransfersProvider::startDownloadTask(QList<TransfersModel> list, DownloadAllDone onAllDone,
                                                       DownloadOneDone onOneDone, qint64 sellerId) {
    if (list.isEmpty())
        co_return;
    m_transferList.append(list);
    stored();
    auto batch = runDownloadBatch(std::move(list), std::move(onAllDone), std::move(onOneDone), sellerId);
    co_await batch;
}

QCoro::Task<void> TransfersProvider::runDownloadBatch(QList<TransfersModel> list, DownloadAllDone onAllDone,
                                                      DownloadOneDone onOneDone, qint64 sellerId) {
    const QPointer<TransfersProvider> self(this);
    for (qsizetype index = list.size() - 1; index >= 0; --index) {
        TransfersModel task = list.at(index);
        // Created before the skip test, unlike for uploads, so a skipped download has a controller
        // too and resumeTaskById can act on it.
        m_taskControllers.insert(task.id, std::make_shared<TransferTaskController>());
        if (skippedInBatch(currentStatus(task)) || m_active.contains(task.id))
            continue;
        setStatus(task, TransferStatus::running);
        auto run = runDownload(task, onOneDone, sellerId);
        co_await run;
        if (!self)
            co_return;
    }
    // Reached once the loop is through, also when some records failed or were skipped. Nothing has
    // suspended since the last test of self, so no further test is needed.
    if (onAllDone) {
        auto done = onAllDone();
        co_await done;
    }
}

QCoro::Task<bool> TransfersProvider::quotaExceeded(qint64 fileSize) {
    const qint64 now = Clock::instance().nowMs() / 1000;
    // With the last check at second 1000, calls up to 1060 answer false without asking, and 1061
    // asks again.
    if (now - m_lastQuotaCheck <= quotaCheckIntervalSeconds)
        co_return false;
    // Set before the await, so uploads of a batch running alongside do not ask as well while the
    // answer is under way.
    m_lastQuotaCheck = now;
    // The local reference keeps the backend alive if the provider goes during the await. Nothing
    // after that point touches a member.
    const std::shared_ptr<TransferBackend> backend = m_backend;
    auto usageTask = backend->cloudUsage();
    const std::optional<CloudSpaceInfoData> usage = co_await usageTask;
    const std::optional<qint64> quota = backend->cloudSpaceQuota();
    // Without an answer the comparison waits for the next round.
    co_return usage &&quota &&*quota < usage->totalSpaceSize + fileSize;
}

// The list is a reference into the caller's coroutine and is read again after the await, so the
// caller must await this task and keep the list unchanged meanwhile.
QCoro::Task<void> TransfersProvider::checkBatchSpace(const QList<TransfersModel> &list) {
    qint64 needed = 0;
    for (const TransfersModel &task : list) {
        // Counts just the files this batch would send to the bucket. A file that does not exist
        // adds 0 bytes.
        if (!task.usesCloudDisk() && !skippedInBatch(currentStatus(task)))
            needed += QFileInfo(task.path).size();
    }
    // Paused bucket uploads are paused one by one, with the message that says why.
    if (needed == 0 || m_uploadsPausedForQuota || m_backend->isOverdue())
        co_return;
    const QPointer<TransfersProvider> self(this);
    const std::shared_ptr<TransferBackend> backend = m_backend;
    // This check covers the whole batch, so it also counts as the once-a-minute check of its
    // first upload.
    m_lastQuotaCheck = Clock::instance().nowMs() / 1000;
    auto usageTask = backend->cloudUsage();
    const std::optional<CloudSpaceInfoData> usage = co_await usageTask;
    const std::optional<qint64> quota = backend->cloudSpaceQuota();
    // Without both figures the batch goes ahead, and the uploads still have their own check in
    // quotaExceeded.
    if (!self || !usage || !quota)
        co_return;
    // With 900 bytes used, 250 needed and a quota of 1000, 150 are missing. A batch that fits
    // exactly gives 0 and is let through.
    const qint64 missing = usage->totalSpaceSize + needed - *quota;
    if (missing <= 0)
        co_return;
    // Refused before anything is sent, rather than paused half-way; the records wait under
    // "传输失败" for "恢复到队列" once there is room.
    for (TransfersModel task : list) {
        // The status is read again because it may have changed while the usage was being fetched.
        if (!task.usesCloudDisk() && !skippedInBatch(currentStatus(task)))
            setStatus(task, TransferStatus::paused);
    }
    // Rounds up to whole units of 1024 bytes, so a shortage of 1 byte is reported as 1 and not 0,
    // and 1025 bytes as 2.
    const QString text =
        u"作品空间不足，还差 %1，本次上传未开始"_s.arg(FormatNum::formatFileSize((missing + 1023) / 1024));
    LoggerManager::instance().warning(text);
    m_events.showErrorToast(text);
}

QCoro::Task<void> TransfersProvider::runUpload(TransfersModel task, UploadOneDone onOneDone) {
    const QPointer<TransfersProvider> self(this);
    const std::shared_ptr<TransferBackend> backend = m_backend;
    // Declared ahead of the first await, so the id counts as active from the start until the
    // coroutine's frame ends.
    const ActiveTransfer active(this, task.id);
    // The record as the progress reports leave it.
    const auto current = std::make_shared<TransfersModel>(task);

    std::optional<UploadResult> result;
    if (!task.usesCloudDisk()) {
        if (m_uploadsPausedForQuota || backend->isOverdue()) {
            setStatus(*current, TransferStatus::paused);
            // Pausing all uploads makes the rest of the batch skip its records, instead of each
            // one coming here to be refused.
            pauseTask();
            co_return;
        }
        auto quotaTask = quotaExceeded(QFileInfo(task.path).size());
        const bool exceeded = co_await quotaTask;
        if (!self)
            co_return;
        if (exceeded) {
            // Stays set for the rest of the run. Later bucket uploads stop at the test above, so
            // this toast is not repeated for them.
            m_uploadsPausedForQuota = true;
            pauseTask();
            m_events.showErrorToast(quotaToast);
            co_return;
        }
        // The callback shares `current` with the coroutine, which therefore continues from the
        // last reported progress. A report of 100 out of 100 already marks the record finished; if
        // the backend then returns no result, the code below changes it to failed.
        const auto progress = [self, current](qint64 sent, qint64 total) {
            current->imgSent = sent;
            current->imgSize = total;
            current->status = sent < total ? TransferStatus::running : TransferStatus::finished;
            if (self)
                self->updateData(*current);
        };
        auto uploadTask = backend->uploadToBucket(task.path, progress);
        std::optional<UploadUrlsModel> uploaded = co_await uploadTask;
        if (uploaded)
            result = std::move(*uploaded);
    } else {
        const auto progress = [self, current](double fraction, bool) {
            // The cloud disk reports a fraction, so the record counts in percent: 0.456 becomes 45
            // of 100. The status stays running even at 1.0 and becomes finished only after the
            // upload has returned a result.
            current->imgSent = percentOf(fraction);
            current->imgSize = 100;
            current->status = TransferStatus::running;
            if (self)
                self->updateData(*current);
        };
        auto uploadTask = backend->uploadToCloudDisk(*task.baiduTask, task.path, progress);
        std::optional<BaiduImageFile> uploaded = co_await uploadTask;
        if (uploaded)
            result = std::move(*uploaded);
    }
    if (!self)
        co_return;
    if (!result) {
        setStatus(*current, TransferStatus::failed);
        co_return;
    }
    // Comes before setStatus, which carries the copy's counters into the list together with the
    // status.
    current->completeProgress();
    setStatus(*current, TransferStatus::finished);
    // The signal reads the result before it is moved into the callback below. A listener may
    // delete the provider, hence the test that follows.
    emit uploadFinished(task.orderId, *result, *current);
    if (!self)
        co_return;
    if (onOneDone) {
        auto done = onOneDone(task.orderId, std::move(*result), *current);
        co_await done;
    }
}

QCoro::Task<void> TransfersProvider::runDownload(TransfersModel task, DownloadOneDone onOneDone,
                                                 qint64 sellerId) {
    const QPointer<TransfersProvider> self(this);
    const std::shared_ptr<TransferBackend> backend = m_backend;
    const ActiveTransfer active(this, task.id);
    const auto current = std::make_shared<TransfersModel>(task);

    if (current->usesCloudDisk() && !current->baiduTask->mediaItem) {
        // A record read back from storage: its file is found again by path and file id.
        const QString path = current->compressedImgUrl.value_or(current->path);
        auto findTask = backend->findCloudDiskFile(current->baiduTask->accessToken, path, fileIdOf(*current));
        std::optional<CloudDiskFile> file = co_await findTask;
        if (!self)
            co_return;
        // May still be empty when the file was not found. Neither branch in the loop then runs,
        // `ok` stays false and the record fails in the first pass.
        current->baiduTask->mediaItem = std::move(file);
    }

    for (int pass = 1; pass <= downloadPasses; ++pass) {
        // Resets what an earlier pass left behind, so a repeated download starts again from 1 of
        // 100 until its first report.
        current->imgSent = 1;
        current->imgSize = 100;
        current->status = TransferStatus::running;
        updateData(*current);
        bool ok = false;
        if (!current->usesCloudDisk()) {
            const auto progress = [self, current](qint64 received, qint64 total) {
                current->imgSent = received;
                current->imgSize = total;
                current->status = received < total ? TransferStatus::running : TransferStatus::finished;
                if (self)
                    self->updateData(*current);
            };
            const bool watermark = current->needWatermark && sellerId >= 1;
            auto downloadTask =
                backend->downloadUrl(QUrl(current->path), current->savePath, watermark, sellerId, progress);
            ok = co_await downloadTask;
        } else if (current->baiduTask->mediaItem) {
            const auto progress = [self, current](double fraction, bool) {
                current->imgSent = percentOf(fraction);
                current->imgSize = 100;
                current->status = fraction >= 1.0 ? TransferStatus::finished : TransferStatus::running;
                if (self)
                    self->updateData(*current);
            };
            auto downloadTask = backend->downloadFromCloudDisk(*current->baiduTask, current->needWatermark,
                                                               current->savePath, sellerId, progress);
            ok = co_await downloadTask;
        }
        if (!self)
            co_return;
        // Only a body that ended short is fetched again; a download that reports failure ends the
        // loop at once.
        if (!ok)
            break;
        current->status = TransferStatus::finished;
        if (current->usesCloudDisk())
            updateData(*current);
        if (onOneDone) {
            auto done = onOneDone(*current);
            co_await done;
            if (!self)
                co_return;
        }
        // If passes 1 and 2 end short and pass 3 is complete, the third returns here. Three short
        // passes leave the loop and fail.
        if (current->progressComplete()) {
            current->completeProgress();
            setStatus(*current, TransferStatus::finished);
            emit downloadFinished(*current);
            co_return;
        }
        // The body ended short of its announced length: fetch it again.
    }
    // Also replaces a finished status that a progress report may have put in the list before the
    // backend reported failure.
    setStatus(*current, TransferStatus::failed);
}
