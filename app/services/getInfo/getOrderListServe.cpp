/*
 * Fetches one page of orders through a borrowed client, which must outlive this object. The reply
 * ends in one of three ways: nothing on failure, an empty list for a page without orders, or the
 * decoded rows.
 */
#include "services/getInfo/getOrderListServe.h"

#include "models/order/orderReplyModels.h"
#include "services/getInfo/orderCallSupport.h"
#include "services/secure/sqlSecureServe.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

GetOrderListServe::GetOrderListServe(BackendClient &client)
    : m_client(client) {}

QCoro::Task<std::optional<QList<ManageOrderData>>>
GetOrderListServe::fetchOrderPage(ManageOrderListQuery query) {
    // Must run before toQuery() so that the request carries the processed keywords; `query` is a
    // copy, so the caller's keywords stay as they were.
    query.keywords = SqlSecureServe::preprocessKeywords(query.keywords);
    const QString endpoint = QString::fromUtf16(path);
    const QVariantMap parameters = query.toQuery();
    const BackendOutcome outcome = co_await m_client.get(endpoint, parameters, BackendClient::Renewal::Never);
    if (!outcome.body)
        co_return std::nullopt;
    if (!outcome.succeeded()) {
        OrderCallSupport::logFailure(u"获取订单列表失败"_s,
                                     outcome.answered() ? outcome.envelope->message : outcome.detail);
        co_return std::nullopt;
    }
    // An empty page is a valid answer, so the caller can tell it from a failure. It returns before
    // the renewal below.
    if (outcome.data().isArray() && outcome.data().toArray().isEmpty())
        co_return QList<ManageOrderData>();

    // Renewal precedes decoding, so a page that fails to decode has still renewed the session.
    co_await m_client.acceptRenewal(outcome);
    std::optional<ManageOrderListModel> model = ManageOrderListModel::fromJson(*outcome.body);
    if (!model) {
        OrderCallSupport::logFailure(u"订单列表解析失败"_s, u"有订单缺少必需字段或字段类型错误"_s);
        co_return std::nullopt;
    }
    QList<ManageOrderData> rows = std::move(model->data);
    co_return rows;
}
