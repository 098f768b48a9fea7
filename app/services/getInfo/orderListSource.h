#pragma once

#include "models/order/manageOrderData.h"
#include "models/order/manageOrderListQuery.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

// Where the order list page gets its rows: the backend (GetOrderListServe) or, in tests, a fake.
class OrderListSource {
public:
    virtual ~OrderListSource() = default;

    // One page of orders. Nothing when the request failed (no reply, a non-zero code or a
    // malformed reply); an empty list when the backend has no more rows. `query.keywords` is the
    // search text as typed; the source cleans it for the backend.
    virtual QCoro::Task<std::optional<QList<ManageOrderData>>> fetchOrderPage(ManageOrderListQuery query) = 0;
};
