#pragma once

#include "models/content/contentImageData.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppEvents;

// What a post is saved with ("save_update_content_info"). Prices are in points.
struct ContentInfoToSave {
    QString content;
    qint64 contentId = 0; // 0: a new post
    QString coverUrl;
    int groupImgPrice = 0;
    QString keywords;
    qint64 photoLocationId = 0;
    qint64 postLocationId = 0;
    int roleCode = 1;
    int singleImgPrice = 0;
    int status = 1; // 0 published, 1 draft
    QString title;
    qint64 userId = 0;

    // The POST body: "content_id", "type" 2, "title", "content", "user_id", "cover_url",
    // "photo_location_id", "post_location_id", "status", "single_img_price", "group_img_price",
    // "role_code", "keywords".
    QJsonObject toJson() const;
};

// Saves posts, their pictures and new topics, and uploads picked pictures to the bucket. The
// save calls show a failure as an error toast through `context` (which may go away meanwhile)
// and answer their failure value.
class UpdateContentServe {
public:
    static constexpr const char16_t saveContentPath[] =
        u"/mobileapp/content/content_info/save_update_content_info";
    static constexpr const char16_t saveImagesPath[] = u"/mobileapp/content/content_info/save_content_img";
    static constexpr const char16_t saveTopicPath[] = u"/mobileapp/content/content_info/save_content_topic";

    using Progress = std::function<void(double fraction, bool running)>;

    // The saved post's id, or 0 after the toast: the backend's message, or a network or
    // malformed-reply text when there is no usable reply or it carries no id.
    static QCoro::Task<qint64> updateContentInfo(AppEvents &context, ContentInfoToSave info);
    // Sends `pictures` in order as pictures of `contentId` at `singleImgPrice` points each, for the
    // signed-in user. False after the toast.
    static QCoro::Task<bool> saveContentImgInfo(qint64 contentId, AppEvents &context, int singleImgPrice,
                                                QList<ContentImageUrlData> pictures);
    // Creates the topic `topic` (without "#"). False after the toast.
    static QCoro::Task<bool> createTopic(AppEvents &context, QString topic);

    // Uploads one picked picture with its compressed copy; `onProgress(sent, total)` follows both
    // bodies. Nothing when it failed (logged).
    static QCoro::Task<std::optional<ContentImageUrlData>>
    uploadContentImage(QString file, std::function<void(qint64 sent, qint64 total)> onProgress = {});
    // Uploads `files` side by side. The answer holds one picture per uploaded file in the order
    // of `files`; a file whose upload failed is left out. `onProgress` gets the bytes sent over
    // the bytes of the whole batch, with `running` true until every upload has ended and a last
    // (1, false) at the end.
    static QCoro::Task<QList<ContentImageUrlData>> uploadContentImageAfterSelect(Progress onProgress,
                                                                                 QStringList files);
    // The same, with one entry per file in the order of `files`: nothing for a file whose upload
    // failed, so every address stays with its own file.
    static QCoro::Task<QList<std::optional<ContentImageUrlData>>>
    uploadContentImagesPerFile(Progress onProgress, QStringList files);
};
