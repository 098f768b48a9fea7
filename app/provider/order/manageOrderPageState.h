#pragma once

#include "models/order/manageOrderData.h"
#include "models/order/manageOrderListQuery.h"
#include "provider/common/pagedListLoader.h"
#include "utils/clockTimer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class OrderListSource;

// The state of the order list page without its widgets: the rows loaded so far and their paging
// (a PagedListLoader of pages of 30), sort, clean-up filter, search text and the status group.
class ManageOrderPageState : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 30;
    static constexpr int scrollTriggerPx = 10;

    enum class CleanupFilter { All, NotCleared, Clearing, Cleared };

    // `source` must outlive the state.
    explicit ManageOrderPageState(OrderListSource &source, QObject *parent = nullptr);

    const PagedList &list() const { return m_list; }
    const QList<ManageOrderData> &orders() const { return m_list.rows(); }
    int page() const { return m_list.page(); }
    bool hasMore() const { return m_list.hasMore(); }
    bool idle() const { return m_list.idle(); }
    qint64 lastRequestAt() const { return m_list.lastRequestAt(); }
    const QString &sortField() const { return m_sortField; }
    const QString &sortType() const { return m_sortType; }
    std::optional<bool> clearedFilter() const { return m_clearedFilter; }
    std::optional<bool> clearingFilter() const { return m_clearingFilter; }
    const QString &searchText() const { return m_searchText; }
    const QList<int> &statusCodes() const { return m_statusCodes; }
    qint64 currentUserId() const;

    // Loads the next page (subject to the guards).
    QCoro::Task<> getOrderList();
    // Starts again from page 1 (subject to the refresh guard).
    QCoro::Task<> refreshPage();
    // The grid scrolled: loads the next page when the last 10 pixels of a list that actually
    // scrolls are reached.
    QCoro::Task<> onScrolled(int offset, int maximumExtent);
    static bool reachesEnd(int offset, int maximumExtent);

    // The search box's text; only submitSearch() refreshes.
    void setSearchText(const QString &text);
    QCoro::Task<> submitSearch();
    QCoro::Task<> chooseSortType(const QString &sortType);
    QCoro::Task<> chooseSortField(const QString &sortField);
    QCoro::Task<> chooseCleanupFilter(CleanupFilter filter);
    // The page is shown for a status group. The first call, or one with a different list, resets
    // sort, filter and search and refreshes; the same list again changes nothing.
    QCoro::Task<> showStatusGroup(const QList<int> &statusCodes);

    CleanupFilter cleanupFilter() const;
    static CleanupFilter cleanupFilterFor(std::optional<bool> cleared, std::optional<bool> clearing);
    static QString cleanupLabel(CleanupFilter filter);
    static QString sortLabel(const QString &sortField, const QString &sortType);
    QString sortLabel() const { return sortLabel(m_sortField, m_sortType); }

    // The request the next load sends.
    ManageOrderListQuery nextQuery() const;

signals:
    // The list was emptied (a refresh or a change of what is shown).
    void ordersReset();
    void ordersAppended(int first, int count);
    // Sort, filter, search text or status group changed (labels follow).
    void queryChanged();
    // A load started or ended (the empty view shows a loading ring while one runs).
    void idleChanged(bool idle);

private:
    void resetRows();
    // What is shown no longer matches the chosen parameters: refresh now or, when the refresh
    // guard forbids it, empty the list and refresh as soon as the guard allows.
    QCoro::Task<> parametersChanged();

    OrderListSource &m_source;
    PagedListLoader<ManageOrderData> m_list;
    QString m_sortField = QStringLiteral("updatetime");
    QString m_sortType = QStringLiteral("desc");
    std::optional<bool> m_clearedFilter;
    std::optional<bool> m_clearingFilter;
    QString m_searchText;
    QList<int> m_statusCodes;
    bool m_statusShown = false;
    // The parameters the rows on screen were loaded with (page aside).
    ManageOrderListQuery m_rowsQuery;
    bool m_refreshOwed = false;
    ClockTimer m_owedRefresh;
};
