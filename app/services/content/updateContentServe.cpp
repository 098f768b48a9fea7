#include "services/content/updateContentServe.h"

#include "models/common/jsonReader.h"
#include "provider/common/appEvents.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/logger/loggerManager.h"
#include "services/upload/imageUploader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

void reportFailure(const QPointer<AppEvents> &context, const QString &what, const QString &message) {
    LoggerManager::instance().warning(what + u": "_s + message);
    if (context)
        context->showErrorToast(message);
}

// The save calls answer `true` as their data.
QCoro::Task<bool> postExpectingTrue(QPointer<AppEvents> context, QString path, QJsonObject body,
                                    QString what) {
    const BackendOutcome outcome = co_await BackendClient::shared().post(path, body);
    if (outcome.succeeded() && outcome.data().toBool(false))
        co_return true;
    const QString message = outcome.succeeded() ? BackendOutcome::malformedReplyMessage() : outcome.message();
    reportFailure(context, what, message);
    co_return false;
}

} // namespace

QJsonObject ContentInfoToSave::toJson() const {
    return {{u"content_id"_s, contentId},
            {u"type"_s, 2},
            {u"title"_s, title},
            {u"content"_s, content},
            {u"user_id"_s, userId},
            {u"cover_url"_s, coverUrl},
            {u"photo_location_id"_s, photoLocationId},
            {u"post_location_id"_s, postLocationId},
            {u"status"_s, status},
            {u"single_img_price"_s, singleImgPrice},
            {u"group_img_price"_s, groupImgPrice},
            {u"role_code"_s, roleCode},
            {u"keywords"_s, keywords}};
}

QCoro::Task<qint64> UpdateContentServe::updateContentInfo(AppEvents &context, ContentInfoToSave info) {
    const QPointer<AppEvents> events(&context);
    const QString path = QString::fromUtf16(saveContentPath);
    const QJsonObject body = info.toJson();
    const BackendOutcome outcome = co_await BackendClient::shared().post(path, body);
    if (outcome.succeeded()) {
        const std::optional<qint64> id = JsonReader::as<qint64>(outcome.data());
        if (id && *id > 0)
            co_return *id;
        // Without an id the pictures would have no post to belong to.
        reportFailure(events, u"保存内容失败"_s, BackendOutcome::malformedReplyMessage());
        co_return 0;
    }
    reportFailure(events, u"保存内容失败"_s, outcome.message());
    co_return 0;
}

QCoro::Task<bool> UpdateContentServe::saveContentImgInfo(qint64 contentId, AppEvents &context,
                                                         int singleImgPrice,
                                                         QList<ContentImageUrlData> pictures) {
    QJsonArray images;
    for (const ContentImageUrlData &picture : pictures)
        images.append(ContentImgToSend::from(picture, contentId, singleImgPrice).toJson());
    const QJsonObject body{{u"user_id"_s, ConstantUserId::currentUserId()}, {u"img_data"_s, images}};
    auto post = postExpectingTrue(&context, QString::fromUtf16(saveImagesPath), body, u"保存内容图片失败"_s);
    co_return co_await post;
}

QCoro::Task<bool> UpdateContentServe::createTopic(AppEvents &context, QString topic) {
    const QJsonObject body{{u"topic"_s, topic}};
    auto post = postExpectingTrue(&context, QString::fromUtf16(saveTopicPath), body, u"创建话题失败"_s);
    co_return co_await post;
}

QCoro::Task<std::optional<ContentImageUrlData>>
UpdateContentServe::uploadContentImage(QString file,
                                       std::function<void(qint64 sent, qint64 total)> onProgress) {
    const qint64 sizeKiB = QFileInfo(file).size() / 1024;
    auto upload = ImageUploader::uploadHighDefiAndCompressedImages(file, std::move(onProgress));
    const std::optional<UploadUrlsModel> urls = co_await upload;
    if (!urls) {
        LoggerManager::instance().warning(u"上传内容图片失败: "_s + QFileInfo(file).fileName());
        co_return std::nullopt;
    }
    co_return ContentImageUrlData{urls->highDefiUrl, urls->compressedUrl, sizeKiB};
}

QCoro::Task<QList<ContentImageUrlData>> UpdateContentServe::uploadContentImageAfterSelect(Progress onProgress,
                                                                                          QStringList files) {
    auto uploads = uploadContentImagesPerFile(std::move(onProgress), std::move(files));
    const QList<std::optional<ContentImageUrlData>> results = co_await uploads;
    QList<ContentImageUrlData> pictures;
    for (const std::optional<ContentImageUrlData> &picture : results) {
        if (picture)
            pictures.append(*picture);
    }
    co_return pictures;
}

QCoro::Task<QList<std::optional<ContentImageUrlData>>>
UpdateContentServe::uploadContentImagesPerFile(Progress onProgress, QStringList files) {
    // Bytes sent and total per file; a file's total is known once its copy is made.
    struct Batch {
        std::vector<std::pair<qint64, qint64>> sentAndTotal;
        Progress onProgress;
        void report(bool running) const {
            qint64 sent = 0;
            qint64 total = 0;
            for (const auto &[fileSent, fileTotal] : sentAndTotal) {
                sent += fileSent;
                total += fileTotal;
            }
            if (onProgress)
                onProgress(total > 0 ? double(sent) / double(total) : 0.0, running);
        }
    };
    auto batch = std::make_shared<Batch>();
    batch->sentAndTotal.resize(std::size_t(files.size()));
    batch->onProgress = std::move(onProgress);

    // Every upload starts before the first is awaited, so they run side by side.
    std::vector<QCoro::Task<std::optional<ContentImageUrlData>>> uploads;
    uploads.reserve(std::size_t(files.size()));
    for (qsizetype index = 0; index < files.size(); ++index) {
        const auto slot = std::size_t(index);
        uploads.push_back(uploadContentImage(files.at(index), [batch, slot](qint64 sent, qint64 total) {
            batch->sentAndTotal[slot] = {sent, total};
            batch->report(true);
        }));
    }
    QList<std::optional<ContentImageUrlData>> pictures;
    for (auto &upload : uploads)
        pictures.append(co_await upload);
    if (batch->onProgress)
        batch->onProgress(1.0, false);
    co_return pictures;
}
