#pragma once

#include "models/order/manageOrderData.h"
#include "models/order/manageOrderListQuery.h"
#include "services/backend/backendClient.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

// The order list from the backend: GET "/mobileapp/order/order_info/get_order_list". A reply
// counts when its code is 0; its token is stored when the page is not empty.
class GetOrderListServe {
public:
    static constexpr const char16_t path[] = u"/mobileapp/order/order_info/get_order_list";

    explicit GetOrderListServe(BackendClient &client = BackendClient::shared());

    // One page of orders. Nothing when the request failed (no reply, a non-zero code or a
    // malformed reply); an empty list when the backend has no more rows. `query.keywords` is the
    // search text as typed; it is cleaned for the backend here.
    QCoro::Task<std::optional<QList<ManageOrderData>>> fetchOrderPage(ManageOrderListQuery query);

private:
    BackendClient &m_client;
};
