#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>

// The paging every list page follows, without its rows: the next page's number, whether more
// pages may come, whether a load runs, and the guards against repeated loads. Time comes from
// Clock::instance().
//
// One load at a time; a load within 500 ms of the previous one (counted from every attempt that
// got past the load guard) is dropped, a full refresh within 1000 ms is dropped. An empty page
// ends paging and leaves the rows and the page number alone; a page shorter than the page size
// ends paging after its rows; a failed load changes nothing, so the next attempt retries. A reset
// makes the replies of every load started before it stale.
class PagedList : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 loadGuardMs = 500;
    static constexpr qint64 refreshGuardMs = 1000;

    // The rows loaded so far.
    virtual qsizetype size() const = 0;
    int pageSize() const { return m_pageSize; }
    int page() const { return m_page; }
    bool hasMore() const { return m_hasMore; }
    bool idle() const { return m_idle; }
    qint64 lastRequestAt() const { return m_lastRequestAt; }

    // A full refresh now would be dropped.
    bool refreshGuardHolds() const;
    // How long until a refresh is allowed again (at least 1 ms).
    int msUntilRefreshAllowed() const;

signals:
    // The rows were emptied and paging starts again from page 1.
    void rowsReset();
    void rowsAppended(int first, int count);
    // The row at `row` was taken out (a deletion the page made).
    void rowRemoved(int row);
    // A load started or ended.
    void idleChanged(bool idle);

protected:
    explicit PagedList(int pageSize, QObject *parent);

    // Passes the guards for a load of the next page and marks it running; false drops the load.
    bool startLoad();
    // The reply to a load that started at `generation` still belongs to the rows shown.
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    quint64 generation() const { return m_generation; }
    // A load ended; `count` rows from `first` were appended, or none when `count` is 0 (nullopt:
    // the load failed).
    void finishLoad(int first, std::optional<int> count);
    void resetPaging();

private:
    void setIdle(bool idle);

    int m_pageSize;
    int m_page = 1;
    bool m_hasMore = true;
    bool m_idle = true;
    qint64 m_lastRequestAt = 0;
    quint64 m_generation = 0;
};

// A paged list of `Row`s: the rows loaded so far and the loads of further pages through `fetch`,
// which sends the request for page() and answers its rows, or nullopt when it failed.
template <typename Row> class PagedListLoader : public PagedList {
public:
    using Fetch = std::function<QCoro::Task<std::optional<QList<Row>>>()>;

    PagedListLoader(int pageSize, Fetch fetch, QObject *parent = nullptr)
        : PagedList(pageSize, parent)
        , m_fetch(std::move(fetch)) {}

    const QList<Row> &rows() const { return m_rows; }
    qsizetype size() const override { return m_rows.size(); }

    // Loads the next page (subject to the guards).
    QCoro::Task<> loadNextPage() {
        if (!startLoad())
            co_return;
        const quint64 startedAt = generation();
        const QPointer<PagedList> self(this);
        auto request = m_fetch();
        const std::optional<QList<Row>> rows = co_await request;
        // A reset meanwhile made this reply stale; the newer load owns the rows and the idle flag.
        if (!self || !isCurrent(startedAt))
            co_return;
        const int first = int(m_rows.size());
        if (rows)
            m_rows.append(*rows);
        finishLoad(first, rows ? std::optional(int(rows->size())) : std::nullopt);
    }

    // Takes the row at `row` out, as after a deletion; paging goes on from the same page number.
    void removeRow(int row) {
        if (row < 0 || row >= m_rows.size())
            return;
        m_rows.removeAt(row);
        emit rowRemoved(row);
    }

    // Empties the rows and starts again from page 1; loads in flight become stale.
    void reset() {
        m_rows.clear();
        resetPaging();
    }

private:
    Fetch m_fetch;
    QList<Row> m_rows;
};
