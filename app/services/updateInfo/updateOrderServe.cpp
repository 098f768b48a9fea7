#include "services/updateInfo/updateOrderServe.h"

#include "models/common/backendCall.h"
#include "provider/appEvents.h"
#include "services/getInfo/orderCallSupport.h"

#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

UpdateOrderServe::UpdateOrderServe(AppEvents &events)
    : m_events(events) {}

QCoro::Task<bool> UpdateOrderServe::updateOrderInfo(int buyerPhaseSort, qint64 orderId, int sellerPhaseSort) {
    // The service may be gone when the reply arrives, and the events with the client's UI.
    const QPointer<AppEvents> events(&m_events);
    const QJsonObject body{{u"order_id"_s, orderId},
                           {u"buyer_phase_sort"_s, buyerPhaseSort},
                           {u"seller_phase_sort"_s, sellerPhaseSort}};
    const QString path = u"mobileapp/order/orderlifecycle/post_update_order_info"_s;
    const BackendResult result = co_await BackendCall::post(path, body);
    if (result.succeeded())
        co_return true;
    OrderCallSupport::logFailure(u"更新订单阶段失败"_s, result.message);
    if (events)
        events->showErrorToast(result.message);
    co_return false;
}
