#pragma once

#include "models/transfer/transfersModel.h"
#include "models/upload/bgUploadDataModel.h"
#include "models/upload/ossAuthModel.h"
#include "utils/observable.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class AppEvents;
class PickedImagesProcessing;

// Prepares pictures for the bucket: the compressed copy (shorter side 1080 pixels, at most about
// 500 KB as JPEG) and the upload of a picture with its copy. Decoding, scaling and encoding run
// on worker threads.
class ImageUploader {
public:
    static constexpr int shortSide = 1080;
    static constexpr qint64 sizeLimitBytes = 512'000;
    static constexpr int firstQuality = 85;
    static constexpr int qualityStep = 10;
    static constexpr std::chrono::milliseconds pickerSettleTime{300};

    // The size of the compressed copy: the shorter side exactly 1080 pixels, the other in
    // proportion rounded to the nearest pixel (so a narrow picture is enlarged); a picture whose
    // sides are both at most 1080 keeps its size.
    static QSize compressedSize(QSize original);

    struct Encoded {
        QByteArray bytes;
        int quality = firstQuality;
    };
    // JPEG at 85, then 75, 65 … 5 while the result exceeds `limitBytes`; PNG (compression level 6)
    // once, since every round would give the same bytes. Empty bytes when encoding failed.
    static Encoded encodeCompressed(const QImage &image, bool png, qint64 limitBytes = sizeLimitBytes);

    // Decodes `file` at `target` size: a JPEG is decoded by its DCT scaling at the smallest 1/2,
    // 1/4 or 1/8 that stays at or above `target`, row by row into a smooth scaler (a CMYK one
    // whole, through Qt's reader), so that only the result and a few rows are held; any other
    // format whole, then smoothly scaled. Sizes and pixels are as stored (no orientation applied).
    static QImage decodeScaled(const QString &file, QSize original, QSize target, QString *error);

    // The compressed copy of `file` in the folder "压缩" beside it, named "<base>_<ms>_compressed
    // <.ext lower case>", upright (the file's orientation tag applied, since the copy has none);
    // the file itself when it is small enough; absent when it cannot be read (logged as
    // "图片压缩失败: …").
    static QCoro::Task<std::optional<QString>> compressImage(QString file);

    // Uploads `file` and then its compressed copy; `onProgress(sent, total)` counts both bodies.
    // Absent when either fails; a failed upload (not a picture that cannot be decoded, which is
    // never uploaded) also shows `uploadFailedText` through `events` when given.
    static QCoro::Task<std::optional<UploadUrlsModel>>
    uploadHighDefiAndCompressedImages(QString file,
                                      std::function<void(qint64 sent, qint64 total)> onProgress = {},
                                      AppEvents *events = nullptr);
    static inline const QString uploadFailedText = QStringLiteral("网络连接不畅，图片上传失败，请稍后重试");

    // Lets the user pick pictures (the client's picture extensions) and appends them to `files`
    // in the picker's order; nothing happens when the picker is cancelled or missing.
    static QCoro::Task<void> pickImage(QStringList &files);

    // Shows the "处理中..." dialog over the preparation and completes once it has closed.
    using ProcessingDialog = std::function<QCoro::Task<void>(PickedImagesProcessing &processing)>;
    // Lets the user pick pictures for order `orderId` and prepares them in `showDialog`: each
    // picture taken (see PickedImagesProcessing) gets an entry in `previewList` and a waiting
    // cloud-disk upload record into the folder "<orderId>_<buyerName>". The records once the user
    // chose "开始上传"; nothing when the picker was cancelled or the user chose "取消".
    // `previewList` must outlive the call.
    static QCoro::Task<QList<TransfersModel>>
    pickImageWithMemory(ObservableList<BGUploadDataModel> &previewList, QString accessToken,
                        QString buyerName, ProcessingDialog showDialog, qint64 orderId,
                        std::optional<bool> isRefinedPic = std::nullopt);
};
