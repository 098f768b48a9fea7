#pragma once

#include "services/backend/backendClient.h"
#include "services/getInfo/orderListSource.h"

// The order list from the backend: GET "/mobileapp/order/order_info/get_order_list". A reply
// counts when its code is 0; its token is stored when the page is not empty.
class GetOrderListServe : public OrderListSource {
public:
    static constexpr const char16_t path[] = u"/mobileapp/order/order_info/get_order_list";

    explicit GetOrderListServe(BackendClient &client = BackendClient::shared());

    QCoro::Task<std::optional<QList<ManageOrderData>>> fetchOrderPage(ManageOrderListQuery query) override;

private:
    BackendClient &m_client;
};
