/*
 * Turns sort, filter, search and status choices into page requests and keeps the rows in step with
 * them. The setters change the fields, then parametersChanged() compares nextQuery() with
 * m_rowsQuery to tell whether the rows still fit. Loading goes through m_list, whose refresh guard
 * may refuse a restart; m_refreshOwed and the m_owedRefresh timer then make up for it later.
 */
#include "provider/order/manageOrderPageState.h"

#include "provider/order/orderListSource.h"
#include "utils/taskUtils.h"

using namespace Qt::StringLiterals;

ManageOrderPageState::ManageOrderPageState(OrderListSource &source, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_list(pageSize, [this] {
        // Only a load into an empty list records its query; further pages extend rows that
        // m_rowsQuery already describes.
        if (m_list.rows().isEmpty())
            m_rowsQuery = nextQuery();
        return m_source.fetchOrderPage(nextQuery());
    }) {
    connect(&m_list, &PagedList::rowsReset, this, &ManageOrderPageState::ordersReset);
    connect(&m_list, &PagedList::rowsAppended, this, &ManageOrderPageState::ordersAppended);
    connect(&m_list, &PagedList::idleChanged, this, &ManageOrderPageState::idleChanged);
    m_owedRefresh.setSingleShot(true);
    connect(&m_owedRefresh, &ClockTimer::timeout, this, [this] { runFor(this, refreshPage()); });
}

qint64 ManageOrderPageState::currentUserId() const {
    return m_source.currentUserId();
}

ManageOrderListQuery ManageOrderPageState::nextQuery() const {
    ManageOrderListQuery query;
    query.page = m_list.page();
    query.pageSize = pageSize;
    query.userId = m_source.currentUserId();
    query.keywords = m_searchText;
    query.statusCodes = m_statusCodes;
    query.sortField = m_sortField;
    query.sortType = m_sortType;
    query.isCleared = m_clearedFilter;
    query.isClearing = m_clearingFilter;
    return query;
}

void ManageOrderPageState::resetRows() {
    m_list.reset();
    // Empty rows count as matching the current parameters, so a later comparison is made against
    // these.
    m_rowsQuery = nextQuery();
}

QCoro::Task<> ManageOrderPageState::getOrderList() {
    co_await m_list.loadNextPage();
}

QCoro::Task<> ManageOrderPageState::refreshPage() {
    if (m_list.refreshGuardHolds()) {
        // A plain refresh that the guard refuses is dropped. One owed for changed parameters is
        // put off by the time the guard has left, and the timer then calls this method again.
        if (m_refreshOwed)
            m_owedRefresh.start(m_list.msUntilRefreshAllowed());
        co_return;
    }
    m_refreshOwed = false;
    m_owedRefresh.stop();
    resetRows();
    co_await getOrderList();
}

QCoro::Task<> ManageOrderPageState::parametersChanged() {
    emit queryChanged();
    ManageOrderListQuery wanted = nextQuery();
    ManageOrderListQuery shown = m_rowsQuery;
    // Paging must not count as a difference: after three loaded pages the next query asks for page
    // 4, while m_rowsQuery still holds page 1.
    wanted.page = shown.page = 1;
    // Also reached when the same choice is made again while a refresh is owed. m_refreshOwed is
    // left set, so refreshPage() arms the timer again and the load is not lost.
    if (wanted == shown) {
        co_await refreshPage();
        co_return;
    }
    // The rows on screen answer other parameters. When the refresh guard holds the new load
    // back, they go at once and the load follows as soon as the guard allows.
    m_refreshOwed = true;
    // With the guard open, refreshPage() empties the list itself.
    if (m_list.refreshGuardHolds())
        resetRows();
    co_await refreshPage();
}

bool ManageOrderPageState::reachesEnd(int offset, int maximumExtent) {
    // With an extent of 500, offset 490 does not trigger and 491 does. An extent of 10 or less
    // does not trigger at all.
    return maximumExtent > scrollTriggerPx && offset > maximumExtent - scrollTriggerPx;
}

QCoro::Task<> ManageOrderPageState::onScrolled(int offset, int maximumExtent) {
    if (orders().isEmpty() || !reachesEnd(offset, maximumExtent))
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
    // Unset flags put no condition on the query, unlike false, which asks for orders where the
    // flag is off.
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
    // The first call sets the status codes, keeps the other parameters and loads directly, without
    // going through refreshPage().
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
    // Another status group starts from the same sort as a new state, with no filter and no search
    // text.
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
    // Cleared wins whatever the other flag says. Combinations that chooseCleanupFilter() does not
    // set, such as clearing without a cleared value, fall through to All.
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
    // Anything but "asc" reads as descending, and below, a field that is neither of the two named
    // ones reads as the modification time, which covers the default "updatetime".
    const QString direction = sortType == u"asc"_s ? u"升序"_s : u"降序"_s;
    if (sortField == u"begin_time"_s)
        return u"按照拍摄时间"_s + direction;
    if (sortField == u"total_price"_s)
        return u"按照订单总价"_s + direction;
    return u"按照修改时间"_s + direction;
}
