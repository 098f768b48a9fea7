#include "services/getInfo/getOrderListServe.h"

#include "models/order/orderReplyModels.h"
#include "services/getInfo/orderCallSupport.h"
#include "services/httpsClient.h"
#include "services/secure/sqlSecureServe.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QList<ManageOrderData>>>
GetOrderListServe::fetchOrderPage(ManageOrderListQuery query) {
    query.keywords = SqlSecureServe::preprocessKeywords(query.keywords);
    HttpsClient client;
    const QString endpoint = QString::fromUtf16(path);
    const QVariantMap parameters = query.toQuery();
    const std::optional<HttpReply> reply = co_await client.get(endpoint, parameters);
    if (!reply)
        co_return std::nullopt;
    const std::optional<ReplyEnvelope> envelope = ReplyEnvelope::fromJson(reply->body);
    if (!envelope || !envelope->succeeded()) {
        OrderCallSupport::logFailure(u"获取订单列表失败"_s, envelope ? envelope->message : u"回复格式错误"_s);
        co_return std::nullopt;
    }
    if (envelope->data.isArray() && envelope->data.toArray().isEmpty())
        co_return QList<ManageOrderData>();

    co_await OrderCallSupport::storeToken(envelope->token);
    std::optional<ManageOrderListModel> model = ManageOrderListModel::fromJson(reply->body);
    if (!model) {
        OrderCallSupport::logFailure(u"订单列表解析失败"_s, u"有订单缺少必需字段或字段类型错误"_s);
        co_return std::nullopt;
    }
    QList<ManageOrderData> rows = std::move(model->data);
    co_return rows;
}
