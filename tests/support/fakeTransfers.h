/*
 * Stands in for the transfer backend and measures how the queue drives it. Every upload and
 * download goes through begin(), which logs the start and counts it as running, then reports
 * progress, lowers the count and answers from the configured fields. Uploads also pass through
 * hold() halfway, where a file listed in `hanging` stays until release().
 */
#pragma once

#include "answerCopy.h"
#include "provider/transfer/transferBackend.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// The transfers the queue asks for, played from a script: which files fail, which hang until
// released, what each download pass reports, what the usage call answers.
class FakeTransfers : public QObject, public TransferBackend {
    Q_OBJECT
public:
    bool overdue = false;
    std::optional<qint64> quota = 1'000'000;
    // Answers in turn; the last one repeats.
    QList<std::optional<CloudSpaceInfoData>> usages{CloudSpaceInfoData{}};
    int usageCalls = 0;
    // Keyed by the file name handed to an upload; downloads take their outcome from
    // `downloadResult` instead.
    QSet<QString> failing;
    QSet<QString> hanging;
    // Per download pass: the (received, total) reports; passes beyond the list repeat the last.
    QList<QList<std::pair<qint64, qint64>>> downloadPasses{{{100, 100}}};
    bool downloadResult = true;
    // Called as each transfer starts (a test steps the clock or removes records there).
    std::function<void(const QString &)> onStart;

    // Uploads appear by file, URL downloads by URL and cloud-disk downloads by the item's path, in
    // starting order with repeats.
    QStringList started;
    int running = 0;
    // The highest value `running` has reached, which shows whether a limit on parallel transfers
    // was kept.
    int maxRunning = 0;
    QList<std::pair<QString, std::optional<qint64>>> lookups;
    std::optional<CloudDiskFile> foundFile;
    QList<std::optional<CloudDiskFile>> downloadedItems;
    // The seller the orders name, and the sellers the cloud-disk downloads were given.
    std::optional<qint64> orderSellerId = 10001;
    QList<qint64> downloadSellers;

    bool isOverdue() const override { return overdue; }
    std::optional<qint64> cloudSpaceQuota() const override { return quota; }
    QCoro::Task<std::optional<CloudSpaceInfoData>> cloudUsage() override {
        ++usageCalls;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // With answers A and B the calls get A, B, B and so on. An empty list yields nullopt, the
        // same as a failed call.
        co_return usages.size() > 1 ? usages.takeFirst() : usages.value(0);
    }

    QCoro::Task<std::optional<UploadUrlsModel>> uploadToBucket(QString file,
                                                               ByteProgress onProgress) override {
        auto run = begin(file);
        co_await run;
        onProgress(40, 100);
        auto wait = hold(file);
        co_await wait;
        onProgress(100, 100);
        // Lowered before the outcome is chosen, so failed uploads leave the count balanced too.
        --running;
        // Looked up after the hold, so a test can decide the outcome while the file hangs.
        if (failing.contains(file))
            co_return std::nullopt;
        co_return UploadUrlsModel{QStringLiteral("https://bucket/") + file,
                                  QStringLiteral("https://bucket/c-") + file};
    }
    QCoro::Task<std::optional<BaiduImageFile>> uploadToCloudDisk(BaiduTransferTask, QString file,
                                                                 FractionProgress onProgress) override {
        auto run = begin(file);
        co_await run;
        onProgress(0.5, true);
        auto wait = hold(file);
        co_await wait;
        onProgress(1.0, false);
        --running;
        if (failing.contains(file))
            co_return std::nullopt;
        BaiduImageFile uploaded;
        uploaded.file.path = QStringLiteral("/apps/Tarnwick/") + file;
        co_return answerCopy(uploaded);
    }
    QCoro::Task<bool> downloadUrl(QUrl url, QString, bool, qint64, ByteProgress onProgress) override {
        auto run = begin(url.toString());
        co_await run;
        // begin() has already logged this start, so the first download of a URL finds one entry
        // and gets pass 0. `downloadPasses` must not be empty, because last() is evaluated even
        // when the pass exists.
        const int pass = int(started.count(url.toString())) - 1;
        for (const auto &[received, total] : downloadPasses.value(pass, downloadPasses.last()))
            onProgress(received, total);
        --running;
        co_return answerCopy(downloadResult);
    }
    QCoro::Task<bool> downloadFromCloudDisk(BaiduTransferTask task, bool, QString, qint64 sellerId,
                                            FractionProgress onProgress) override {
        downloadedItems.append(task.mediaItem);
        downloadSellers.append(sellerId);
        // A task without a media item is logged as an empty string and ends as a failure below.
        auto run = begin(task.mediaItem ? task.mediaItem->path : QString());
        co_await run;
        onProgress(1.0, false);
        --running;
        co_return task.mediaItem.has_value() && downloadResult;
    }
    QCoro::Task<std::optional<qint64>> orderSeller(qint64) override { co_return answerCopy(orderSellerId); }
    QCoro::Task<std::optional<CloudDiskFile>> findCloudDiskFile(QString, QString path,
                                                                std::optional<qint64> fsId) override {
        lookups.append({path, fsId});
        co_return answerCopy(foundFile);
    }

    void release(const QString &file) {
        // Must come before the signal, since a woken hold() checks the set again and would go on
        // waiting.
        hanging.remove(file);
        emit released();
    }

signals:
    void released();

private:
    // The reference may point to a temporary, as in downloadUrl(), so `file` must not be used
    // after the first suspension. A QCoro task starts running when called, so the start is
    // recorded and `onStart` has run before the caller awaits.
    QCoro::Task<void> begin(const QString &file) {
        started.append(file);
        maxRunning = std::max(maxRunning, ++running);
        if (onStart)
            onStart(file);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
    // Takes the name by value because it is read again after each suspension. The loop is needed
    // as one signal wakes every waiter: releasing one file leaves the others hanging.
    QCoro::Task<void> hold(QString file) {
        while (hanging.contains(file)) {
            auto signal = qCoro(this, &FakeTransfers::released);
            co_await signal;
        }
    }
};
