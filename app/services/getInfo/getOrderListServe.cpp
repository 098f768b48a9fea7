/*
 * Fetches one page of orders and sorts the outcome into three results: nothing for a failure, an
 * empty list for the end of the data, or the decoded rows. The checks run from the missing body to
 * the missing model, and each relies on the ones before it.
 */
#include "services/getInfo/getOrderListServe.h"

#include "models/order/orderReplyModels.h"
#include "services/getInfo/orderCallSupport.h"
#include "services/secure/sqlSecureServe.h"

using namespace Qt::StringLiterals;

GetOrderListServe::GetOrderListServe(BackendClient &client)
    : m_client(client) {}

QCoro::Task<std::optional<QList<ManageOrderData>>>
GetOrderListServe::fetchOrderPage(ManageOrderListQuery query) {
    query.keywords = SqlSecureServe::preprocessKeywords(query.keywords);
    const QString endpoint = QString::fromUtf16(path);
    const QVariantMap parameters = query.toQuery();
    auto reading =
        m_client.read<ManageOrderListModel>(endpoint, parameters, BackendAccept::succeededWithRows);
    BackendRead<ManageOrderListModel> read = co_await reading;
    if (!read.outcome.body)
        co_return std::nullopt;
    // Tested before `accepted`, so running out of rows gives an empty list and is not logged as a
    // failure.
    if (BackendAccept::noMoreRows(read.outcome))
        co_return QList<ManageOrderData>();
    if (!read.accepted) {
        OrderCallSupport::logFailure(u"获取订单列表失败"_s, read.failure());
        co_return std::nullopt;
    }
    if (!read.model) {
        OrderCallSupport::logFailure(u"订单列表解析失败"_s, u"有订单缺少必需字段或字段类型错误"_s);
        co_return std::nullopt;
    }
    QList<ManageOrderData> rows = std::move(read.model->data);
    co_return rows;
}
