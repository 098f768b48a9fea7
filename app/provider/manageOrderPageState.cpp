/*
 * Keeps a paged order list in step with the search, sort, filter and status parameters. A
 * parameter change compares the wanted query with the one recorded for the rows, then either
 * refreshes at once or empties the list and leaves the load to a single-shot timer. Each reset
 * raises a generation number, and a reply that finds a different number is dropped, so rows of two
 * queries do not mix. Loads and refreshes measure their guards from the same timestamp.
 */
#include "provider/manageOrderPageState.h"

#include "services/getInfo/orderListSource.h"
#include "utils/clock.h"

#include <QPointer>

using namespace Qt::StringLiterals;

ManageOrderPageState::ManageOrderPageState(OrderListSource &source, std::function<qint64()> currentUserId,
                                           QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_currentUserId(std::move(currentUserId)) {
    m_owedRefresh.setSingleShot(true);
    connect(&m_owedRefresh, &QTimer::timeout, this, [this] {
        // The coroutine starts when called and carries on after its Task is destroyed, so dropping
        // the handle does not cancel the refresh.
        auto task = refreshPage();
        Q_UNUSED(task);
    });
}

ManageOrderListQuery ManageOrderPageState::nextQuery() const {
    ManageOrderListQuery query;
    query.page = m_page;
    query.pageSize = pageSize;
    query.userId = m_currentUserId();
    query.keywords = m_searchText;
    query.statusCodes = m_statusCodes;
    query.sortField = m_sortField;
    query.sortType = m_sortType;
    query.isCleared = m_clearedFilter;
    query.isClearing = m_clearingFilter;
    return query;
}

void ManageOrderPageState::setIdle(bool idle) {
    if (m_idle == idle)
        return;
    m_idle = idle;
    emit idleChanged(idle);
}

void ManageOrderPageState::resetRows() {
    // Raising the number disowns a load still in flight. That is why the state may become idle
    // below while the old request is still running.
    ++m_generation;
    m_page = 1;
    m_orders.clear();
    m_hasMore = true;
    setIdle(true);
    m_rowsQuery = nextQuery();
    emit ordersReset();
}

QCoro::Task<> ManageOrderPageState::getOrderList() {
    const qint64 now = Clock::instance().nowMs();
    if (now - m_lastRequestAt <= loadGuardMs)
        co_return;
    // Set before the idle and has-more checks, so even an attempt that sends nothing restarts both
    // time guards.
    m_lastRequestAt = now;
    if (!m_idle || !m_hasMore)
        co_return;

    setIdle(false);
    const quint64 generation = m_generation;
    // The first rows define what the list answers. setSearchText() may have changed the text since
    // the last reset, so the record is renewed here.
    if (m_orders.isEmpty())
        m_rowsQuery = nextQuery();
    QPointer<ManageOrderPageState> self(this);
    const ManageOrderListQuery query = nextQuery();
    auto request = m_source.fetchOrderPage(query);
    const std::optional<QList<ManageOrderData>> rows = co_await request;
    // A refresh or a change of parameters meanwhile made this reply stale; the newer load owns
    // the list and the idle flag.
    if (!self || generation != m_generation)
        co_return;

    // A reply without a value leaves the page number and m_hasMore alone, so the next load asks
    // for the same page again.
    if (rows) {
        if (rows->isEmpty()) {
            m_hasMore = false;
        } else {
            const int first = int(m_orders.size());
            m_orders.append(*rows);
            ++m_page;
            // 12 rows are appended and end paging. Exactly 30 leave the end open; if there are no
            // more orders, the next load gets an empty list and ends it.
            if (rows->size() < pageSize)
                m_hasMore = false;
            emit ordersAppended(first, int(rows->size()));
        }
    }
    setIdle(true);
}

QCoro::Task<> ManageOrderPageState::refreshPage() {
    const qint64 now = Clock::instance().nowMs();
    if (now - m_lastRequestAt <= refreshGuardMs) {
        // Only a refresh owed to a parameter change is retried; any other is dropped. With the
        // last request at 5000 and now 5300, the wait is 5000 + 1000 + 1 - 5300 = 701 ms, which
        // ends at 6001, the first moment past the guard. If another load moves the timestamp
        // meanwhile, the timer is simply armed again.
        if (m_refreshOwed)
            m_owedRefresh.start(int(qMax<qint64>(1, m_lastRequestAt + refreshGuardMs + 1 - now)));
        co_return;
    }
    m_refreshOwed = false;
    m_owedRefresh.stop();
    // Has to come before getOrderList(), which sends nothing unless the state is idle and has more
    // to load.
    resetRows();
    co_await getOrderList();
}

QCoro::Task<> ManageOrderPageState::parametersChanged() {
    emit queryChanged();
    ManageOrderListQuery wanted = nextQuery();
    ManageOrderListQuery shown = m_rowsQuery;
    // The page is levelled out, since having scrolled on to page 3 is not a change of parameters.
    wanted.page = shown.page = 1;
    if (wanted == shown) {
        co_await refreshPage();
        co_return;
    }
    // The rows on screen answer other parameters. When the refresh guard holds the new load
    // back, they go at once and the load follows as soon as the guard allows.
    m_refreshOwed = true;
    const qint64 now = Clock::instance().nowMs();
    if (now - m_lastRequestAt <= refreshGuardMs)
        resetRows();
    co_await refreshPage();
}

bool ManageOrderPageState::reachesEnd(int offset, int maximumExtent) {
    // With an extent of 500, offset 491 triggers a load and 490 does not. An extent of 10 or less
    // never triggers one.
    return maximumExtent > scrollTriggerPx && offset > maximumExtent - scrollTriggerPx;
}

QCoro::Task<> ManageOrderPageState::onScrolled(int offset, int maximumExtent) {
    if (m_orders.isEmpty() || !reachesEnd(offset, maximumExtent))
        co_return;
    co_await getOrderList();
}

void ManageOrderPageState::setSearchText(const QString &text) {
    m_searchText = text;
}

QCoro::Task<> ManageOrderPageState::submitSearch() {
    co_await parametersChanged();
}

QCoro::Task<> ManageOrderPageState::chooseSortType(const QString &sortType) {
    m_sortType = sortType;
    co_await parametersChanged();
}

QCoro::Task<> ManageOrderPageState::chooseSortField(const QString &sortField) {
    m_sortField = sortField;
    co_await parametersChanged();
}

QCoro::Task<> ManageOrderPageState::chooseCleanupFilter(CleanupFilter filter) {
    switch (filter) {
    case CleanupFilter::All:
        m_clearedFilter.reset();
        m_clearingFilter.reset();
        break;
    case CleanupFilter::NotCleared:
        m_clearedFilter = false;
        m_clearingFilter = false;
        break;
    case CleanupFilter::Clearing:
        m_clearedFilter = false;
        m_clearingFilter = true;
        break;
    case CleanupFilter::Cleared:
        m_clearedFilter = true;
        m_clearingFilter = false;
        break;
    }
    co_await parametersChanged();
}

QCoro::Task<> ManageOrderPageState::showStatusGroup(const QList<int> &statusCodes) {
    // A flag marks the first call, because an empty group equals the initial m_statusCodes and
    // would otherwise pass for no change. This first load is held only by the 500 ms guard, not by
    // the refresh guard.
    if (!m_statusShown) {
        m_statusShown = true;
        m_statusCodes = statusCodes;
        m_rowsQuery = nextQuery();
        emit queryChanged();
        co_await getOrderList();
        co_return;
    }
    if (statusCodes == m_statusCodes)
        co_return;
    m_statusCodes = statusCodes;
    // Everything is set before the single parametersChanged(), so the new group causes one load
    // and not one for each field.
    m_sortField = u"updatetime"_s;
    m_sortType = u"desc"_s;
    m_clearedFilter.reset();
    m_clearingFilter.reset();
    m_searchText.clear();
    co_await parametersChanged();
}

ManageOrderPageState::CleanupFilter ManageOrderPageState::cleanupFilter() const {
    return cleanupFilterFor(m_clearedFilter, m_clearingFilter);
}

ManageOrderPageState::CleanupFilter ManageOrderPageState::cleanupFilterFor(std::optional<bool> cleared,
                                                                           std::optional<bool> clearing) {
    // The reverse of chooseCleanupFilter(). A true `cleared` wins whatever `clearing` holds; a
    // false in one with the other unset matches no filter and falls through to All.
    if (cleared == true)
        return CleanupFilter::Cleared;
    if (clearing == true && cleared == false)
        return CleanupFilter::Clearing;
    if (cleared == false && clearing == false)
        return CleanupFilter::NotCleared;
    return CleanupFilter::All;
}

QString ManageOrderPageState::cleanupLabel(CleanupFilter filter) {
    switch (filter) {
    case CleanupFilter::NotCleared:
        return u"未清理"_s;
    case CleanupFilter::Clearing:
        return u"清理缓冲期"_s;
    case CleanupFilter::Cleared:
        return u"已清理"_s;
    case CleanupFilter::All:
        break;
    }
    return u"全部"_s;
}

QString ManageOrderPageState::sortLabel(const QString &sortField, const QString &sortType) {
    // Anything but "asc" reads as descending, and an unknown field below reads as the modification
    // time.
    const QString direction = sortType == u"asc"_s ? u"升序"_s : u"降序"_s;
    if (sortField == u"begin_time"_s)
        return u"按照拍摄时间"_s + direction;
    if (sortField == u"total_price"_s)
        return u"按照订单总价"_s + direction;
    return u"按照修改时间"_s + direction;
}
