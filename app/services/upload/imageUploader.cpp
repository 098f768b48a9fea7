#include "services/upload/imageUploader.h"

#include "globalData.h"
#include "provider/common/appEvents.h"
#include "services/logger/loggerManager.h"
#include "services/oss/ossUploadService.h"
#include "services/upload/jpegScanlineReader.h"
#include "services/upload/localFilePicker.h"
#include "services/upload/pickedImagesProcessing.h"
#include "services/upload/rowHandoff.h"
#include "services/upload/streamingResampler.h"
#include "utils/clock.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
#include <QSaveFile>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Qt's PNG writer maps quality q to zlib level (100 - q) * 9 / 91; 39 gives level 6.
constexpr int pngQualityForLevel6 = 39;

// Encodes into memory so that the caller can measure the result before anything reaches the disk.
// Empty bytes mean the writer failed.
QByteArray encode(const QImage &image, const char *format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return bytes;
}

// libjpeg scales by 1/2, 1/4 or 1/8 while decoding (output side = ceil(side / d)); the largest
// factor still covering the target saves most of the decoding and the memory.
QSize reducedSize(QSize original, int denominator) {
    return {(original.width() + denominator - 1) / denominator,
            (original.height() + denominator - 1) / denominator};
}

int dctDenominator(QSize original, QSize target) {
    for (const int denominator : {8, 4, 2}) {
        const QSize reduced = reducedSize(original, denominator);
        if (reduced.width() >= target.width() && reduced.height() >= target.height())
            return denominator;
    }
    return 1;
}

// A JPEG decoded row by row straight into the scaler, so that only the result and a few rows are
// held at once (not the decoded picture). A null image when it cannot be decoded; absent when
// libjpeg cannot give its colours as RGB (CMYK), for Qt's reader to take it.
std::optional<QImage> decodeJpegInBands(const QString &file, QSize target) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return QImage();
    JpegScanlineReader reader(&input);
    if (!reader.readHeader())
        return QImage();
    if (!reader.isSupported())
        return std::nullopt;
    if (!reader.start(dctDenominator(reader.size(), target)))
        return QImage();
    const QImage::Format format = reader.isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    StreamingResampler resampler(reader.outputSize(), target, format);
    if (resampler.result().isNull()) // the copy itself did not fit in memory
        return QImage();
    // Scaled on a thread of its own while the next rows are decoded.
    RowHandoff scaling(size_t(reader.outputSize().width()) * size_t(resampler.result().depth() / 8),
                       [&resampler](const uchar *row) { resampler.addRow(row); });
    for (int y = 0; y < reader.outputSize().height(); ++y) {
        if (!reader.readRow(scaling.nextRow()))
            return QImage();
    }
    scaling.finish();
    // Broken data after the last row makes the picture unreadable, as for Qt's reader.
    return reader.finish() && resampler.isComplete() ? resampler.result() : QImage();
}

// The worker's answer: either `file` is set and `error` is empty, or `file` is absent and `error`
// holds the reason for the log.
struct Compressed {
    std::optional<QString> file;
    QString error;
};

// The picture as it is meant to be seen: the file's orientation tag (mirror or flip first, then a
// quarter turn clockwise, as the tag's values are defined) applied to its stored pixels. The copy
// carries no tag of its own, so without this a rotated camera picture would lie on its side.
QImage upright(QImage image, QImageIOHandler::Transformations orientation) {
    if (orientation == QImageIOHandler::TransformationNone)
        return image;
    if (orientation == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    image = std::move(image).mirrored(orientation.testFlag(QImageIOHandler::TransformationMirror),
                                      orientation.testFlag(QImageIOHandler::TransformationFlip));
    if (orientation.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// The whole compression, on a worker thread.
Compressed compressOnWorker(const QString &file, qint64 nowMs) {
    QImageReader probe(file);
    const QSize original = probe.size();
    QString error;
    QImage decoded;
    QSize size = original;
    if (!original.isValid()) {
        // A format that cannot tell its size before decoding.
        decoded = probe.read();
        if (decoded.isNull())
            return {std::nullopt, u"无法解析图片"_s};
        size = decoded.size();
    }
    if (size.width() <= ImageUploader::shortSide && size.height() <= ImageUploader::shortSide) {
        // Uploaded as it is, but only once it decodes: a damaged file with a readable header must
        // not reach the bucket (and from there the disk).
        if (decoded.isNull() && probe.read().isNull())
            return {std::nullopt, u"无法解析图片"_s};
        return {file, {}};
    }
    // The sizes are those of the picture as seen; it is decoded and scaled as stored, then turned.
    const QImageIOHandler::Transformations orientation = probe.transformation();
    const bool quarterTurn = orientation.testFlag(QImageIOHandler::TransformationRotate90);
    const QSize target = ImageUploader::compressedSize(quarterTurn ? size.transposed() : size);
    const QSize storedTarget = quarterTurn ? target.transposed() : target;
    const QImage scaled = decoded.isNull()
                              ? ImageUploader::decodeScaled(file, size, storedTarget, &error)
                              : decoded.scaled(storedTarget, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return {std::nullopt, error.isEmpty() ? u"无法解析图片"_s : error};
    const QImage copy = upright(scaled, orientation);

    const QFileInfo info(file);
    const QString extension = info.suffix().isEmpty() ? QString() : u'.' + info.suffix().toLower();
    const bool png = extension == u".png"_s;
    const ImageUploader::Encoded encoded = ImageUploader::encodeCompressed(copy, png);
    if (encoded.bytes.isEmpty())
        return {std::nullopt, u"图片编码失败"_s};

    const QDir folder(info.absoluteDir().filePath(u"压缩"_s));
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return {std::nullopt, u"无法创建文件夹 "_s + folder.path()};
    const QString name =
        info.completeBaseName() + u'_' + QString::number(nowMs) + u"_compressed"_s + extension;
    QSaveFile output(folder.filePath(name));
    if (!output.open(QIODevice::WriteOnly) || output.write(encoded.bytes) != encoded.bytes.size() ||
        !output.commit())
        return {std::nullopt, output.errorString()};
    return {output.fileName(), {}};
}

} // namespace

// 4000x3000 gives 1440x1080, as 4000 / 3000 * 1080 = 1440. 900x2000 gives 1080x2400: it is
// enlarged, because only its width is within the limit.
QSize ImageUploader::compressedSize(QSize original) {
    const int width = original.width();
    const int height = original.height();
    if (width <= shortSide && height <= shortSide)
        return original;
    if (width < height)
        return {shortSide, int(std::lround(double(shortSide) * height / width))};
    return {int(std::lround(double(width) / height * shortSide)), shortSide};
}

ImageUploader::Encoded ImageUploader::encodeCompressed(const QImage &image, bool png, qint64 limitBytes) {
    if (png)
        return {encode(image, "png", pngQualityForLevel6), firstQuality};
    int quality = firstQuality;
    QByteArray bytes = encode(image, "jpeg", quality);
    // The last round starts at quality 15 and encodes at 5, where the loop ends even if the bytes
    // still exceed the limit. A failed encoding also ends it, with empty bytes.
    while (!bytes.isEmpty() && bytes.size() > limitBytes && quality > 10) {
        quality -= qualityStep;
        bytes = encode(image, "jpeg", quality);
    }
    return {bytes, quality};
}

QImage ImageUploader::decodeScaled(const QString &file, QSize original, QSize target, QString *error) {
    QImageReader reader(file);
    if (reader.format() == "jpeg") {
        if (const std::optional<QImage> banded = decodeJpegInBands(file, target)) {
            if (banded->isNull() && error)
                *error = u"无法解析图片"_s;
            return *banded;
        }
        const int denominator = dctDenominator(original, target);
        reader.setScaledSize(reducedSize(original, denominator));
    }
    const QImage decoded = reader.read();
    if (decoded.isNull()) {
        if (error)
            *error = u"无法解析图片"_s;
        return {};
    }
    if (decoded.size() == target)
        return decoded;
    return decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QCoro::Task<std::optional<QString>> ImageUploader::compressImage(QString file) {
    // The time is taken before the work is queued, so the worker depends only on its two captured
    // copies.
    const qint64 nowMs = Clock::instance().nowMs();
    QFuture<Compressed> work = QtConcurrent::run([file, nowMs] { return compressOnWorker(file, nowMs); });
    const Compressed result = co_await work;
    if (!result.file)
        LoggerManager::instance().error(u"图片压缩失败: "_s + result.error);
    co_return result.file;
}

QCoro::Task<std::optional<UploadUrlsModel>>
ImageUploader::uploadHighDefiAndCompressedImages(QString file, std::function<void(qint64, qint64)> onProgress,
                                                 AppEvents *events) {
    const QPointer<AppEvents> toasts(events);
    const auto failed = [toasts] {
        if (toasts)
            toasts->showErrorToast(uploadFailedText);
    };
    auto compressing = compressImage(file);
    const std::optional<QString> compressed = co_await compressing;
    if (!compressed)
        co_return std::nullopt;
    const qint64 fileLength = QFileInfo(file).size();
    const qint64 total = fileLength + QFileInfo(*compressed).size();
    OSSUploadService &service = OSSUploadService::shared();
    auto firstUpload = service.uploadImage(file, [onProgress, total](qint64 sent, qint64) {
        if (onProgress)
            onProgress(sent, total);
    });
    const std::optional<QString> highDefiUrl = co_await firstUpload;
    if (!highDefiUrl) {
        failed();
        co_return std::nullopt;
    }
    auto secondUpload =
        service.uploadImage(*compressed, [onProgress, total, fileLength](qint64 sent, qint64) {
            if (onProgress)
                onProgress(sent + fileLength, total);
        });
    const std::optional<QString> compressedUrl = co_await secondUpload;
    if (!compressedUrl) {
        failed();
        co_return std::nullopt;
    }
    co_return UploadUrlsModel{*highDefiUrl, *compressedUrl};
}

QCoro::Task<QList<TransfersModel>>
ImageUploader::pickImageWithMemory(ObservableList<BGUploadDataModel> &previewList, QString accessToken,
                                   QString buyerName, ProcessingDialog showDialog, qint64 orderId,
                                   std::optional<bool> isRefinedPic) {
    auto picking = LocalFilePicker::pickFiles(true, GlobalData::instance().allowedExtensions);
    const LocalFilePicker::Picked pickedFiles = co_await picking;
    if (!pickedFiles.error.isEmpty()) {
        LoggerManager::instance().error(u"选择图片失败: "_s + pickedFiles.error);
        co_return {};
    }
    const QStringList &picked = pickedFiles.files;
    // The picker's window is still closing; the dialog comes up once it has gone.
    auto settling = QCoro::sleepFor(pickerSettleTime);
    co_await settling;
    if (picked.isEmpty())
        co_return {};

    PickedImagesProcessing processing(
        picked, {orderId, std::move(accessToken), std::move(buyerName), isRefinedPic}, previewList);
    auto running = processing.run();
    auto dialog = showDialog(processing);
    co_await dialog;
    // Closed without "开始上传" (its window went away, say): nothing is kept, as after "取消".
    if (processing.phase() != PickedImagesProcessing::Phase::Done && !processing.isCancelled())
        processing.cancel();
    // The preparation ends at its next step once cancelled; it must not outlive its state.
    co_await running;
    co_return processing.results();
}

// `files` is a reference used after the await, so the caller's list must stay alive until the task
// has finished.
QCoro::Task<void> ImageUploader::pickImage(QStringList &files) {
    auto picking = LocalFilePicker::pick(true, GlobalData::instance().allowedExtensions);
    const QStringList picked = co_await picking;
    files += picked;
}
