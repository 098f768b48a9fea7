#pragma once

#include "models/script/movieScriptData.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class BackendClient;

// What a read of an order's script came to: the shots in display order, or nothing with the text
// to show (the backend's message for a refusal, a network or format text otherwise).
struct OrderScriptRead {
    std::optional<QList<MovieScriptData>> shots;
    QString failure;
};

// Reads shooting scripts: the shots of one order, and pages of the signed-in user's earlier shots
// from all orders.
class GetScriptServe {
public:
    static constexpr const char16_t orderScriptPath[] = u"mobileapp/order/movie_script/get_order_script";
    static constexpr const char16_t historyPath[] = u"/mobileapp/order/movie_script/get_history_script";
    static constexpr int historyPageSize = 20;

    explicit GetScriptServe(BackendClient &client);
    GetScriptServe();

    // The order's shots sorted by `sort`, each picture group too. A refused reply is a failure
    // with its message, never an empty script.
    QCoro::Task<OrderScriptRead> orderScriptList(qint64 orderId);
    // One page of the history: nothing on failure (logged), an empty list when there are no more.
    QCoro::Task<std::optional<QList<MovieScriptData>>> historyScriptPage(int page,
                                                                         int pageSize = historyPageSize);

private:
    BackendClient &m_client;
};
