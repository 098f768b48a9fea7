/*
 * Forwards the post editor's requests to the content services, with the picture upload going
 * through a replaceable function.
 */
#include "provider/content/contentEditBackend.h"

#include "services/content/getContentServe.h"

// An empty uploader is replaced by the service's own, so uploadPicture() can call m_uploader
// without a test; calling an empty std::function would throw.
AppContentEditBackend::AppContentEditBackend(AppEvents &events, Uploader uploader)
    : m_events(events)
    , m_uploader(uploader ? std::move(uploader) : Uploader(&UpdateContentServe::uploadContentImage)) {}

QCoro::Task<std::optional<InitEditContentInfoData>> AppContentEditBackend::contentForPost(qint64 contentId) {
    GetContentServe serve;
    auto reading = serve.getContentInfoForPost(contentId);
    // Awaiting here rather than returning the task keeps the local serve alive until the reading
    // is done.
    co_return co_await reading;
}

QCoro::Task<std::optional<ContentImageUrlData>>
AppContentEditBackend::uploadPicture(QString file, UploadProgress onProgress) {
    return m_uploader(std::move(file), std::move(onProgress));
}

QCoro::Task<qint64> AppContentEditBackend::saveContent(ContentInfoToSave info) {
    return UpdateContentServe::updateContentInfo(m_events, std::move(info));
}

QCoro::Task<bool> AppContentEditBackend::savePictures(qint64 contentId, int singleImgPrice,
                                                      QList<ContentImageUrlData> pictures) {
    return UpdateContentServe::saveContentImgInfo(contentId, m_events, singleImgPrice, std::move(pictures));
}
