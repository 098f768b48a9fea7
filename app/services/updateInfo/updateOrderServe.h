#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>

class AppEvents;

// The one change the client makes to an order: both sides' phase numbers.
class UpdateOrderServe {
public:
    // Failures reach the user as error toasts through `events`, which must outlive the service.
    explicit UpdateOrderServe(AppEvents &events);

    // POST "mobileapp/order/orderlifecycle/post_update_order_info". True with code 0 (the token
    // is stored); otherwise an error toast shows the backend's message (or, without a reply, a
    // network message) and the answer is false. Callers do not retry.
    QCoro::Task<bool> updateOrderInfo(int buyerPhaseSort, qint64 orderId, int sellerPhaseSort);

private:
    AppEvents &m_events;
};
