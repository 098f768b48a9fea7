#pragma once

#include "models/content/contentImageData.h"
#include "models/content/initEditContentInfoData.h"
#include "services/content/updateContentServe.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppEvents;

// What the post editor needs of the outside world: the post to change, the upload of a picked
// picture, and saving the post and its pictures. Failures come back as nothing, 0 or false; the
// services tell the user about them. The running client hands EditContentPageState
// AppContentEditBackend; tests may hand it a fake.
class ContentEditBackend {
public:
    // (bytes sent, bytes in all)
    using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

    virtual ~ContentEditBackend() = default;

    virtual QCoro::Task<std::optional<InitEditContentInfoData>> contentForPost(qint64 contentId) = 0;
    // One picked picture with its compressed copy.
    virtual QCoro::Task<std::optional<ContentImageUrlData>> uploadPicture(QString file,
                                                                          UploadProgress onProgress) = 0;
    // The saved post's id, or 0.
    virtual QCoro::Task<qint64> saveContent(ContentInfoToSave info) = 0;
    virtual QCoro::Task<bool> savePictures(qint64 contentId, int singleImgPrice,
                                           QList<ContentImageUrlData> pictures) = 0;
};

// The backend's posts (GetContentServe, UpdateContentServe) with their messages shown through
// `events`, which must outlive this object. Pictures go to the bucket unless another uploader
// is given (tests script uploads that way).
class AppContentEditBackend final : public ContentEditBackend {
public:
    using Uploader = std::function<QCoro::Task<std::optional<ContentImageUrlData>>(
        QString file, UploadProgress onProgress)>;

    explicit AppContentEditBackend(AppEvents &events, Uploader uploader = {});

    QCoro::Task<std::optional<InitEditContentInfoData>> contentForPost(qint64 contentId) override;
    QCoro::Task<std::optional<ContentImageUrlData>> uploadPicture(QString file,
                                                                  UploadProgress onProgress) override;
    QCoro::Task<qint64> saveContent(ContentInfoToSave info) override;
    QCoro::Task<bool> savePictures(qint64 contentId, int singleImgPrice,
                                   QList<ContentImageUrlData> pictures) override;

private:
    AppEvents &m_events;
    Uploader m_uploader;
};
