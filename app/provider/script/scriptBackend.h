#pragma once

#include "models/script/movieScriptData.h"
#include "services/download/urlToFileServe.h"
#include "services/getInfo/getScriptServe.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the script editor and the history list need of the outside world: the script reads and
// writes, pictures fetched to local files, and picked pictures uploaded to the bucket. The
// running client hands the states AppScriptBackend; tests hand them fakes.
class ScriptBackend {
public:
    // (fraction 0…1, still running)
    using Progress = std::function<void(double fraction, bool running)>;

    virtual ~ScriptBackend() = default;

    // The order's shots in display order, or the failure to show.
    virtual QCoro::Task<OrderScriptRead> orderScript(qint64 orderId) = 0;
    // The shot stored, with its ids; nothing after the write's alert.
    virtual QCoro::Task<std::optional<MovieScriptData>> saveScript(qint64 orderId, MovieScriptData shot) = 0;
    // False after the write's alert.
    virtual QCoro::Task<bool> saveScripts(qint64 orderId, QList<MovieScriptData> shots) = 0;
    virtual QCoro::Task<bool> deleteScript(qint64 relationId, qint64 scriptId) = 0;
    // One page of the signed-in user's earlier shots; nothing on failure, empty at the end.
    virtual QCoro::Task<std::optional<QList<MovieScriptData>>> historyPage(int page, int pageSize) = 0;
    // Each address fetched into a local file; a failed one is left out.
    virtual QCoro::Task<QList<UrlFilePatch>> fetchPictures(QStringList urls) = 0;
    // The bucket address of each file, in the order of `files`; nothing for a failed upload.
    virtual QCoro::Task<QList<std::optional<QString>>> uploadPictures(QStringList files,
                                                                      Progress onProgress) = 0;
};
