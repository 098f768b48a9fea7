#include "services/updateInfo/updateOrderServe.h"

#include "provider/common/appEvents.h"
#include "services/backend/backendClient.h"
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
    // Past this await only locals of the coroutine frame are used, never a member, because the
    // frame can outlive the service.
    const BackendOutcome outcome = co_await BackendClient::shared().post(path, body);
    if (outcome.succeeded())
        co_return true;
    OrderCallSupport::logFailure(u"更新订单阶段失败"_s, outcome.detail);
    if (events)
        events->showErrorToast(outcome.message());
    co_return false;
}
