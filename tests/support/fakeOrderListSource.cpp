/*
 * Serves planned pages by call order, whatever the query asks for.
 */
#include "fakeOrderListSource.h"

#include "answerCopy.h"

#include <QCoro/QCoroSignal>

void FakeOrderListSource::plan(const QList<QList<ManageOrderData>> &pages) {
    queries.clear();
    planned.clear();
    for (const QList<ManageOrderData> &page : pages)
        planned.append(page);
}

QCoro::Task<std::optional<QList<ManageOrderData>>>
FakeOrderListSource::fetchOrderPage(ManageOrderListQuery query) {
    queries.append(query);
    // Taken before the hold, so overlapping requests keep the pages of their own turn even if the
    // plan changes while they wait.
    std::optional<QList<ManageOrderData>> reply =
        planned.isEmpty() ? std::optional(QList<ManageOrderData>{}) : planned.takeFirst();
    if (hold) {
        auto released = qCoro(this, &FakeOrderListSource::released);
        co_await released;
    }
    co_return answerCopy(reply);
}
