#pragma once

#include "provider/order/orderListSource.h"
#include "services/getInfo/getOrderListServe.h"

// The order list from the backend (GetOrderListServe) for the user ConstantUserId names.
class AppOrderListSource final : public OrderListSource {
public:
    explicit AppOrderListSource(BackendClient &client = BackendClient::shared());

    QCoro::Task<std::optional<QList<ManageOrderData>>> fetchOrderPage(ManageOrderListQuery query) override;
    qint64 currentUserId() const override;

private:
    GetOrderListServe m_orders;
};
