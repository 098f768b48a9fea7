#pragma once

#include "netdisk/netdiskTypes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

class JsonReader;

// The states of a transfer record ("status").
namespace TransferStatus {
constexpr int waiting = 1;
constexpr int running = 2;
constexpr int finished = 3;
constexpr int paused = 4; // uploads only
constexpr int failed = 5;
} // namespace TransferStatus

// The cloud-disk part of a transfer. `accessToken` is a credential: never log it.
struct BaiduTransferTask {
    QString accessToken;
    std::optional<QString> orderDirName;
    std::optional<bool> isRefinedPic;
    // The file a download fetches; kept for this run only, never stored, so a download read back
    // from storage has none.
    std::optional<netdisk::CloudDiskFile> mediaItem;

    // "accessToken", "orderDirName", "isRefinedPic".
    QJsonObject toJson() const;
    static BaiduTransferTask read(JsonReader &reader);
};

// One picture transfer of the queue. The stored form has exactly the keys written by toJson();
// optional members are written as null.
struct TransfersModel {
    QString id;
    bool isBaiduDisk = false;
    qint64 orderId = 0;
    QString title;
    QString path;     // uploads: the local file; downloads: the cloud-disk path or the URL
    QString savePath; // downloads: the local destination; uploads: the local file again
    int status = TransferStatus::waiting;
    qint64 imgSize = 1;
    qint64 imgWidth = 0;
    qint64 imgHeight = 0;
    qint64 imgSent = 0;
    std::optional<QString> modifyTime; // microseconds since the epoch, as decimal text
    bool isUpload = false;
    std::optional<QString> assetId;
    std::optional<QString> compressedImgUrl; // downloads from the cloud disk: the cloud-disk path
    std::optional<BaiduTransferTask> baiduTask;
    bool needWatermark = false;

    // Uses the cloud disk (otherwise the bucket for uploads, a URL for downloads).
    bool usesCloudDisk() const { return isBaiduDisk && baiduTask.has_value(); }
    // The same transfer as `other`: equal order, path, direction and id.
    bool sameTransfer(const TransfersModel &other) const;
    // A progress report at its end.
    bool progressComplete() const { return imgSent >= imgSize; }
    // A finished transfer shows as complete ("已上传"/"已下载" need sent = size) whatever its last
    // report said: a body without an announced length reports its bytes over a size of 1.
    void completeProgress() { imgSent = imgSize = std::max(imgSent, imgSize); }

    QJsonObject toJson() const;
    static TransfersModel read(JsonReader &reader);
    // nullopt with `error` naming the first member that failed.
    static std::optional<TransfersModel> fromJson(const QJsonValue &json, QString *error = nullptr);

    static QJsonArray listToJson(const QList<TransfersModel> &list);
    // The records of `array` that decode; each one refused adds its failure to `errors`, so one
    // damaged record never costs the others.
    static QList<TransfersModel> listFromJson(const QJsonArray &array, QStringList *errors = nullptr);
};
