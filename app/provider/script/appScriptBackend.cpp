/*
 * Carries out the script screens' requests by handing each to a service object and passing its
 * answer back. Reads and writes build their service on the spot from the shared client, with the
 * event sink added for writes, while picture fetches and uploads go through static calls. Each
 * method is a coroutine that waits for the service's task, so nothing is kept between calls.
 */
#include "provider/script/appScriptBackend.h"

#include "services/content/updateContentServe.h"
#include "services/updateInfo/updateScriptServe.h"

AppScriptBackend::AppScriptBackend(BackendClient &client, AppEvents &events)
    : m_client(client)
    , m_events(events) {}

QCoro::Task<OrderScriptRead> AppScriptBackend::orderScript(qint64 orderId) {
    // The service is a local of the coroutine, so it lives until the awaited read has finished.
    // Returning the task directly would destroy it at return, while the read might still be using
    // it; the methods below follow the same pattern.
    GetScriptServe serve(m_client);
    auto read = serve.orderScriptList(orderId);
    co_return co_await read;
}

QCoro::Task<std::optional<MovieScriptData>> AppScriptBackend::saveScript(qint64 orderId,
                                                                         MovieScriptData shot) {
    UpdateScriptServe serve(m_client, m_events);
    auto save = serve.call(orderId, std::move(shot));
    co_return co_await save;
}

QCoro::Task<bool> AppScriptBackend::saveScripts(qint64 orderId, QList<MovieScriptData> shots) {
    UpdateScriptServe serve(m_client, m_events);
    auto save = serve.saveList(orderId, std::move(shots));
    co_return co_await save;
}

QCoro::Task<bool> AppScriptBackend::deleteScript(qint64 relationId, qint64 scriptId) {
    UpdateScriptServe serve(m_client, m_events);
    auto removal = serve.deleteScript(relationId, scriptId);
    co_return co_await removal;
}

QCoro::Task<std::optional<QList<MovieScriptData>>> AppScriptBackend::historyPage(int page, int pageSize) {
    GetScriptServe serve(m_client);
    auto read = serve.historyScriptPage(page, pageSize);
    co_return co_await read;
}

QCoro::Task<QList<UrlFilePatch>> AppScriptBackend::fetchPictures(QStringList urls) {
    auto fetch = UrlToFileServe::call(std::move(urls));
    co_return co_await fetch;
}

QCoro::Task<QList<std::optional<QString>>> AppScriptBackend::uploadPictures(QStringList files,
                                                                            Progress onProgress) {
    auto uploads = UpdateContentServe::uploadContentImagesPerFile(std::move(onProgress), std::move(files));
    const QList<std::optional<ContentImageUrlData>> pictures = co_await uploads;
    // Keeps one entry per upload result, in the same order, with nothing where an upload failed.
    // If the second of three fails, the list is address, nothing, address.
    // EditScriptPageState::uploadNewPictures matches addresses to pictures by position, so leaving
    // failures out would shift the later ones.
    QList<std::optional<QString>> urls;
    for (const std::optional<ContentImageUrlData> &picture : pictures)
        urls.append(picture ? std::optional(picture->originalImageUrl) : std::nullopt);
    co_return urls;
}
