#pragma once

#include "models/content/contentWaterfallData.h"
#include "provider/common/pagedListLoader.h"
#include "services/content/contentListQuery.h"
#include "utils/clockTimer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <utility>

class ContentListBackend;

// The state of the content management page without its widgets: the seller's posts of one group
// of statuses loaded so far and their paging (a PagedListLoader of pages of 30), sort and search.
class ManageContentPageState : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 30;
    static constexpr int scrollTriggerPx = 10;

    explicit ManageContentPageState(std::shared_ptr<ContentListBackend> backend, QObject *parent = nullptr);
    ~ManageContentPageState() override;

    // Sort fields with their menu texts, in menu order.
    static const QList<std::pair<QString, QString>> &sortFields();
    // "按照修改时间降序", "按照点赞数升序" …
    static QString sortLabel(const QString &sortField, const QString &sortType);
    QString sortLabel() const { return sortLabel(m_sortField, m_sortType); }
    // The context card of a post: pictures, both prices and the four counts (short form).
    static QString contextCardText(const ContentWaterfallData &post);

    const PagedList &list() const { return m_list; }
    const QList<ContentWaterfallData> &posts() const { return m_list.rows(); }
    int page() const { return m_list.page(); }
    bool hasMore() const { return m_list.hasMore(); }
    bool loadIdle() const { return m_list.idle(); }
    qint64 lastRequestAt() const { return m_list.lastRequestAt(); }
    const QString &sortField() const { return m_sortField; }
    const QString &sortType() const { return m_sortType; }
    const QString &searchText() const { return m_searchText; }
    const QList<int> &statusCodes() const { return m_statusCodes; }

    // The request the next load sends.
    ContentListQuery nextQuery() const;

    // Loads the next page (subject to the guards).
    QCoro::Task<> getContentList();
    // Starts again from page 1 (dropped within 1000 ms of the last load).
    QCoro::Task<> refresh();
    // The grid scrolled: loads the next page within 10 pixels of the end of a grid that scrolls
    // more than that and holds posts.
    QCoro::Task<> onScrolled(int offset, int maximumExtent);

    // The search box's text; only submitSearch() refreshes.
    void setSearchText(const QString &text);
    QCoro::Task<> submitSearch();
    QCoro::Task<> chooseSortType(const QString &sortType);
    QCoro::Task<> chooseSortField(const QString &sortField);
    // The page is shown for a status group. The first call loads the first page; a later one
    // resets sort and search and starts again from page 1 — for another group at once, even
    // within the refresh guard (the old group's posts go, and the load follows as soon as the
    // guard allows), so the list never shows one group under another's entry.
    QCoro::Task<> showStatus(const QList<int> &statusCodes);

signals:
    // The list was emptied.
    void postsReset();
    void postsAppended(int first, int count);
    // Sort, search text or status group changed (labels follow).
    void queryChanged();

private:
    std::shared_ptr<ContentListBackend> m_backend;
    PagedListLoader<ContentWaterfallData> m_list;
    QString m_sortField = QStringLiteral("updatetime");
    QString m_sortType = QStringLiteral("desc");
    QString m_searchText;
    QList<int> m_statusCodes{0};
    bool m_statusShown = false;
    ClockTimer m_owedLoad;
};
