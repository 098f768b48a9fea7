/*
 * Passes order page requests on to GetOrderListServe and reads the user id afresh on each call, so
 * it follows a change of user.
 */
#include "provider/order/appOrderListSource.h"

#include "services/constantData/constantUserId.h"

AppOrderListSource::AppOrderListSource(BackendClient &client)
    : m_orders(client) {}

QCoro::Task<std::optional<QList<ManageOrderData>>>
AppOrderListSource::fetchOrderPage(ManageOrderListQuery query) {
    return m_orders.fetchOrderPage(std::move(query));
}

qint64 AppOrderListSource::currentUserId() const {
    return ConstantUserId::currentUserId();
}
