#pragma once

#include "provider/script/scriptBackend.h"

class AppEvents;
class BackendClient;

// The script screens on the client's real services: GetScriptServe, UpdateScriptServe (its
// alerts through `events`), UrlToFileServe and the content-picture upload.
class AppScriptBackend : public ScriptBackend {
public:
    // Both must outlive the backend.
    AppScriptBackend(BackendClient &client, AppEvents &events);

    QCoro::Task<OrderScriptRead> orderScript(qint64 orderId) override;
    QCoro::Task<std::optional<MovieScriptData>> saveScript(qint64 orderId, MovieScriptData shot) override;
    QCoro::Task<bool> saveScripts(qint64 orderId, QList<MovieScriptData> shots) override;
    QCoro::Task<bool> deleteScript(qint64 relationId, qint64 scriptId) override;
    QCoro::Task<std::optional<QList<MovieScriptData>>> historyPage(int page, int pageSize) override;
    QCoro::Task<QList<UrlFilePatch>> fetchPictures(QStringList urls) override;
    QCoro::Task<QList<std::optional<QString>>> uploadPictures(QStringList files,
                                                              Progress onProgress) override;

private:
    BackendClient &m_client;
    AppEvents &m_events;
};
