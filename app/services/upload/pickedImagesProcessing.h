#pragma once

#include "models/transfer/transfersModel.h"
#include "models/upload/bgUploadDataModel.h"
#include "utils/observable.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Turns the pictures picked for an order into upload records, one file after another, for the
// "处理中..." dialog: a file above 1,048,576 KiB or without a picture extension (jpg, jpeg, png,
// webp, heic, any case) is skipped but counted; every taken file gets a preview entry and a
// waiting cloud-disk upload record. The dialog shows the phase, the count and the texts below.
class PickedImagesProcessing : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Waiting,  // no file handled yet
        Counting, // some handled
        Done,     // every file handled; the records are ready
        Failed,   // a picked file could not be read; nothing is kept
    };
    Q_ENUM(Phase)

    struct Order {
        qint64 orderId = 0;
        QString accessToken; // the seller's cloud-disk token: never logged
        QString buyerName;
        std::optional<bool> isRefinedPic;
    };

    static constexpr qint64 maxSizeKiB = 1'048'576;
    static constexpr std::chrono::milliseconds pauseAfterTakenFile{100};

    // `previewList` is the workspace's and must outlive the processing.
    PickedImagesProcessing(QStringList files, Order order, ObservableList<BGUploadDataModel> &previewList,
                           QObject *parent = nullptr);

    // A picture the workspace uploads: a picture extension and at most 1,048,576 KiB.
    static bool hasPictureExtension(const QString &fileName);
    static bool isTooLarge(qint64 sizeBytes);

    // Handles the files in order, reporting after each one; ends early once cancelled.
    QCoro::Task<void> run();
    // "取消": stops, and clears the picked files, the preview list and the records.
    void cancel();

    Phase phase() const { return m_phase; }
    int count() const { return m_count; }
    int total() const { return int(m_files.size()); }
    bool isCancelled() const { return m_cancelled; }
    // The upload records of the taken files, in the picked order.
    const QList<TransfersModel> &results() const { return m_results; }
    // "上传任务处理中，请稍候...", "已处理 n / N 个文件", "处理完成，共 n 个文件，已准备好上传！" or
    // "处理失败，请重试！".
    QString message() const;

    // The waiting upload record of a picked file.
    static TransfersModel uploadRecord(const QString &path, const QString &name, qint64 sizeBytes,
                                       const Order &order, qint64 nowMicros);

signals:
    // The phase or the count changed.
    void changed();

private:
    void setPhase(Phase phase);

    QStringList m_files;
    Order m_order;
    ObservableList<BGUploadDataModel> &m_previewList;
    QList<TransfersModel> m_results;
    Phase m_phase = Phase::Waiting;
    int m_count = 0;
    bool m_cancelled = false;
};
