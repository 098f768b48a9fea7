#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QObject;

// The one change the client makes to an order: both sides' phase numbers.
class UpdateOrderServe {
public:
    // How a failure reaches the user. The UI layer installs the error toast; `context` is the
    // caller's widget (or any object of its window).
    using ErrorToast = std::function<void(QObject *context, const QString &text)>;
    static void setErrorToast(ErrorToast toast);

    // POST "mobileapp/order/orderlifecycle/post_update_order_info". True with code 0 (the token
    // is stored); otherwise the error toast shows the backend's message (or, without a reply, a
    // network message) and the answer is false. Callers do not retry.
    static QCoro::Task<bool> updateOrderInfo(int buyerPhaseSort, QObject *context, qint64 orderId,
                                             int sellerPhaseSort);
};
