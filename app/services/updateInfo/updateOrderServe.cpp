#include "services/updateInfo/updateOrderServe.h"

#include "services/backend/backendClient.h"
#include "services/getInfo/orderCallSupport.h"

#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
UpdateOrderServe::ErrorToast &errorToast() {
    static UpdateOrderServe::ErrorToast toast;
    return toast;
}
} // namespace

void UpdateOrderServe::setErrorToast(ErrorToast toast) {
    errorToast() = std::move(toast);
}

QCoro::Task<bool> UpdateOrderServe::updateOrderInfo(int buyerPhaseSort, QObject *context, qint64 orderId,
                                                    int sellerPhaseSort) {
    // The caller's page may close while the request runs; the toast then has no window to go to.
    const QPointer<QObject> caller(context);
    const QJsonObject body{{u"order_id"_s, orderId},
                           {u"buyer_phase_sort"_s, buyerPhaseSort},
                           {u"seller_phase_sort"_s, sellerPhaseSort}};
    const QString path = u"mobileapp/order/orderlifecycle/post_update_order_info"_s;
    const BackendOutcome outcome = co_await BackendClient::shared().post(path, body);
    if (outcome.succeeded())
        co_return true;
    OrderCallSupport::logFailure(u"更新订单阶段失败"_s, outcome.detail);
    if (errorToast() && (caller || !context))
        errorToast()(caller.data(), outcome.message());
    co_return false;
}
