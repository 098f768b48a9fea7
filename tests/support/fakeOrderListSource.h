#pragma once

#include "provider/order/orderListSource.h"

#include <QList>
#include <QObject>

#include <optional>

// An order list that answers the planned pages in order (an empty page once they run out; a
// nullopt plan is a failed request) and records every query; the signed-in user is `userId`. With `hold`
// every answer waits for release(), so a test can act while a request is in flight.
class FakeOrderListSource : public QObject, public OrderListSource {
    Q_OBJECT
public:
    QList<ManageOrderListQuery> queries;
    QList<std::optional<QList<ManageOrderData>>> planned;
    bool hold = false;
    qint64 userId = 2;

    // Plans these pages, forgetting earlier plans and queries.
    void plan(const QList<QList<ManageOrderData>> &pages);

    QCoro::Task<std::optional<QList<ManageOrderData>>> fetchOrderPage(ManageOrderListQuery query) override;
    qint64 currentUserId() const override { return userId; }
    void release() { emit released(); }

signals:
    void released();
};
