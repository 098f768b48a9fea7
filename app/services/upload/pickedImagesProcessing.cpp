/*
 * Checks picked files one at a time and collects an upload record and a preview entry for each one
 * that passes. run is a coroutine that pauses after each accepted file, which gives cancel a
 * chance to run in between; cancel sets m_cancelled, and run tests it before each file and after
 * each pause. Progress lives in the phase and the count, announced by changed(), and message()
 * renders them as text.
 */
#include "services/upload/pickedImagesProcessing.h"

#include "netdisk/safeFileName.h"

#include "services/logger/loggerManager.h"
#include "utils/clock.h"

#include <QCoro/QCoroTimer>
#include <QFileInfo>

using namespace Qt::StringLiterals;

PickedImagesProcessing::PickedImagesProcessing(QStringList files, Order order,
                                               ObservableList<BGUploadDataModel> &previewList,
                                               QObject *parent)
    : QObject(parent)
    , m_files(std::move(files))
    , m_order(std::move(order))
    , m_previewList(previewList) {}

bool PickedImagesProcessing::hasPictureExtension(const QString &fileName) {
    static const QStringList extensions{u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s, u"heic"_s};
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A name without a dot has no extension at all, whatever it spells.
    if (dot < 0)
        return false;
    // Only what follows the last dot counts: "a.b.JPG" gives "jpg" and passes, "photo." gives an
    // empty string and fails.
    return extensions.contains(fileName.mid(dot + 1).toLower());
}

bool PickedImagesProcessing::isTooLarge(qint64 sizeBytes) {
    // The division rounds down, so 1,073,742,847 bytes still count as 1,048,576 KiB and pass; one
    // byte more is too large.
    return sizeBytes / 1024 > maxSizeKiB;
}

TransfersModel PickedImagesProcessing::uploadRecord(const QString &path, const QString &name,
                                                    qint64 sizeBytes, const Order &order, qint64 nowMicros) {
    TransfersModel record;
    // Order 7, path /a.jpg and time 5000 give "7/a.jpgtrue5000"; the time keeps apart records of
    // the same file made at different moments.
    record.id = QString::number(order.orderId) + path + u"true"_s + QString::number(nowMicros);
    record.isBaiduDisk = true;
    record.orderId = order.orderId;
    record.title = name;
    record.path = path;
    record.savePath = path;
    record.status = TransferStatus::waiting;
    record.imgSize = sizeBytes;
    record.imgWidth = 0;
    record.imgHeight = 0;
    record.imgSent = 0;
    record.modifyTime = QString::number(nowMicros);
    record.isUpload = true;
    record.assetId = path;
    record.compressedImgUrl = std::nullopt;
    record.needWatermark = false;
    record.baiduTask =
        BaiduTransferTask{order.accessToken,
                          // The buyer's name cannot lead the upload out of the order's folder.
                          QString::number(order.orderId) + u'_' + netdisk::safePathElement(order.buyerName),
                          order.isRefinedPic, std::nullopt};
    return record;
}

QCoro::Task<void> PickedImagesProcessing::run() {
    // A copy: "取消" clears the picked files while this loop waits.
    const QStringList files = m_files;
    for (const QString &path : files) {
        if (m_cancelled)
            co_return;
        const QFileInfo file(path);
        if (!file.isFile() || !file.isReadable()) {
            // A picked file that vanished or cannot be read: the batch is not half-prepared.
            LoggerManager::instance().error(u"处理图片失败: 无法读取文件 "_s + file.fileName());
            // Cleared before the phase is announced, so a listener of changed() finds no records
            // when it sees Failed.
            m_results.clear();
            setPhase(Phase::Failed);
            co_return;
        }
        const qint64 size = file.size();
        const QString name = file.fileName();
        if (!isTooLarge(size) && hasPictureExtension(name)) {
            m_previewList.update([&](QList<BGUploadDataModel> &list) {
                list.append({path, path, m_order.orderId, name});
            });
            m_results.append(uploadRecord(path, name, size, m_order, Clock::instance().nowMs() * 1000));
            auto pause = QCoro::sleepFor(pauseAfterTakenFile);
            co_await pause;
            // cancel() may have run during the pause; going on would count a file and emit
            // changed() after it.
            if (m_cancelled)
                co_return;
        }
        ++m_count;
        // Set directly and not through setPhase, so that one changed() covers both the phase and
        // the count.
        m_phase = Phase::Counting;
        emit changed();
    }
    setPhase(Phase::Done);
}

void PickedImagesProcessing::cancel() {
    // The flag is what stops run(): it iterates its own copy of the list, so clearing m_files
    // would not end the loop.
    m_cancelled = true;
    m_files.clear();
    m_results.clear();
    m_previewList.update([](QList<BGUploadDataModel> &list) { list.clear(); });
}

void PickedImagesProcessing::setPhase(Phase phase) {
    m_phase = phase;
    emit changed();
}

QString PickedImagesProcessing::message() const {
    switch (m_phase) {
    case Phase::Waiting:
        return u"上传任务处理中，请稍候..."_s;
    case Phase::Counting:
        return u"已处理 %1 / %2 个文件"_s.arg(m_count).arg(total());
    case Phase::Done:
        return u"处理完成，共 %1 个文件，已准备好上传！"_s.arg(m_count);
    case Phase::Failed:
        return u"处理失败，请重试！"_s;
    }
    return {};
}
