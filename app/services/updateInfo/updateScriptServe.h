#pragma once

#include "models/script/movieScriptData.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

#include <optional>

class AppEvents;
class BackendClient;

// Writes shooting scripts: one shot, a whole list of shots, a deletion. A failure is logged and
// shown in a simple alert through `events` with the backend's message (a network or format text
// when no usable reply came); callers only learn that it failed and do not retry.
class UpdateScriptServe {
public:
    static constexpr const char16_t savePath[] = u"/mobileapp/order/movie_script/save_order_script";
    static constexpr const char16_t saveListPath[] = u"/mobileapp/order/movie_script/save_order_script_list";
    static constexpr const char16_t deletePath[] = u"/mobileapp/order/movie_script/get_delete_order_script";

    UpdateScriptServe(BackendClient &client, AppEvents &events);
    explicit UpdateScriptServe(AppEvents &events);

    // Stores `shot` for `orderId` (a shot with ids 0 is created) and answers it with the ids the
    // backend gave it, so that saving it again updates it. Nothing after the alert.
    QCoro::Task<std::optional<MovieScriptData>> call(qint64 orderId, MovieScriptData shot);
    // Stores `shots` as they stand (their sorts included). False after the alert.
    QCoro::Task<bool> saveList(qint64 orderId, QList<MovieScriptData> shots);
    // Removes the shot from its order. False after the alert.
    QCoro::Task<bool> deleteScript(qint64 relationId, qint64 scriptId);

private:
    void reportFailure(const QString &what, const QString &message);

    BackendClient &m_client;
    QPointer<AppEvents> m_events;
};
