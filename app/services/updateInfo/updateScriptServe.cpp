#include "services/updateInfo/updateScriptServe.h"

#include "models/common/jsonReader.h"
#include "provider/common/appEvents.h"
#include "services/backend/backendClient.h"
#include "services/logger/loggerManager.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

struct SavedIds {
    qint64 scriptId = 0;
    qint64 relationId = 0;
};

SavedIds readIds(JsonReader &reader) {
    SavedIds ids;
    ids.scriptId = reader.required<qint64>(u"script_id"_s);
    ids.relationId = reader.required<qint64>(u"relation_id"_s);
    return ids;
}

} // namespace

UpdateScriptServe::UpdateScriptServe(BackendClient &client, AppEvents &events)
    : m_client(client)
    , m_events(&events) {}

UpdateScriptServe::UpdateScriptServe(AppEvents &events)
    : UpdateScriptServe(BackendClient::shared(), events) {}

void UpdateScriptServe::reportFailure(const QString &what, const QString &message) {
    LoggerManager::instance().warning(what + u": "_s + message);
    if (m_events)
        m_events->showSimpleAlert(message);
}

QCoro::Task<std::optional<MovieScriptData>> UpdateScriptServe::call(qint64 orderId, MovieScriptData shot) {
    const QJsonObject body{{u"order_script_data"_s, shot.toJson()}, {u"order_id"_s, orderId}};
    auto saving = m_client.post(QString::fromUtf16(savePath), body);
    const BackendOutcome outcome = co_await saving;
    if (!outcome.succeeded()) {
        reportFailure(u"保存镜头失败"_s, outcome.message());
        co_return std::nullopt;
    }
    QString error;
    const std::optional<SavedIds> ids = JsonReader::decode(outcome.data(), &readIds, &error);
    if (!ids || ids->scriptId <= 0 || ids->relationId <= 0) {
        // Without its ids a second save would create the shot again.
        LoggerManager::instance().warning(u"保存镜头失败: "_s +
                                          (error.isEmpty() ? u"无效的镜头编号"_s : error));
        reportFailure(u"保存镜头失败"_s, BackendOutcome::malformedReplyMessage());
        co_return std::nullopt;
    }
    shot.scriptId = ids->scriptId;
    shot.relationId = ids->relationId;
    co_return shot;
}

QCoro::Task<bool> UpdateScriptServe::saveList(qint64 orderId, QList<MovieScriptData> shots) {
    QJsonArray list;
    for (const MovieScriptData &shot : shots)
        list.append(shot.toJson());
    const QJsonObject body{{u"order_script_list"_s, list}, {u"order_id"_s, orderId}};
    auto saving = m_client.post(QString::fromUtf16(saveListPath), body);
    const BackendOutcome outcome = co_await saving;
    if (!outcome.succeeded()) {
        reportFailure(u"保存脚本失败"_s, outcome.message());
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> UpdateScriptServe::deleteScript(qint64 relationId, qint64 scriptId) {
    const QVariantMap query{{u"relation_id"_s, relationId}, {u"script_id"_s, scriptId}};
    auto removing = m_client.get(QString::fromUtf16(deletePath), query);
    const BackendOutcome outcome = co_await removing;
    if (!outcome.succeeded()) {
        reportFailure(u"删除镜头失败"_s, outcome.message());
        co_return false;
    }
    co_return true;
}
