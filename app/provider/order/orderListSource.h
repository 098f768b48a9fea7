#pragma once

#include "models/order/manageOrderData.h"
#include "models/order/manageOrderListQuery.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

// What the order list page needs of the outside world: pages of the signed-in user's orders.
// AppOrderListSource asks the backend; tests give a fake.
class OrderListSource {
public:
    virtual ~OrderListSource() = default;

    // One page of orders. Nothing when the request failed (no reply, a non-zero code or a
    // malformed reply); an empty list when the backend has no more rows. `query.keywords` is the
    // search text as typed; the source cleans it for the backend.
    virtual QCoro::Task<std::optional<QList<ManageOrderData>>> fetchOrderPage(ManageOrderListQuery query) = 0;
    // The signed-in user, whose orders the list shows.
    virtual qint64 currentUserId() const = 0;
};
