#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <concepts>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Where a list's further pages go: after its rows (a list read from the top) or before them (a
// history read upwards from its latest rows).
enum class PageEnd { Back, Front };

// One page's reply: its rows in display order and the cursor the next page's request starts at.
template <typename Row> struct ListPage {
    QList<Row> rows;
    QString nextCursor;
    // Whether more pages follow; unset: a page shorter than the page size is the last.
    std::optional<bool> hasMore;
};

// The paging every list page follows, without its rows: the next page's number and cursor,
// whether more pages may come, whether a load runs, and the guards against repeated loads; and
// the notifications of every change of the rows. Time comes from Clock::instance().
//
// One load at a time; a load within 500 ms of the previous one (counted from every attempt that
// got past the load guard) is dropped, a full refresh within 1000 ms is dropped. An empty page
// ends paging and leaves the rows and the page number alone; a page shorter than the page size
// ends paging after its rows (unless its reply says itself whether more follow); a failed load
// changes nothing, so the next attempt retries. A reset makes the replies of every load started
// before it stale.
class PagedList : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 loadGuardMs = 500;
    static constexpr qint64 refreshGuardMs = 1000;

    // The rows loaded so far.
    virtual qsizetype size() const = 0;
    int pageSize() const { return m_pageSize; }
    int page() const { return m_page; }
    // The cursor the last page's reply gave; empty before the first page.
    const QString &cursor() const { return m_cursor; }
    PageEnd pageEnd() const { return m_pageEnd; }
    bool hasMore() const { return m_hasMore; }
    bool idle() const { return m_idle; }
    qint64 lastRequestAt() const { return m_lastRequestAt; }

    // A full refresh now would be dropped.
    bool refreshGuardHolds() const;
    // How long until a refresh is allowed again (at least 1 ms).
    int msUntilRefreshAllowed() const;
    // 0 lets loads follow each other at once (a service paging on request, not on scrolling).
    void setLoadGuardMs(qint64 ms) { m_loadGuardMs = ms; }

signals:
    // Every change of the rows comes as an announcement before it and a report after it, so a
    // model over the list reads the old rows until the report. Rows are counted (first, count).
    void aboutToResetRows();
    // The rows were replaced wholesale; after reset(), emptied with paging from page 1 again.
    void rowsReset();
    void aboutToInsertRows(int first, int count);
    void rowsInserted(int first, int count);
    // Follows rowsInserted when the rows went in at the back.
    void rowsAppended(int first, int count);
    void aboutToRemoveRows(int first, int count);
    void rowsRemoved(int first, int count);
    // Rows kept their place and changed what they show.
    void rowsChanged(int first, int count);
    // A load started or ended.
    void idleChanged(bool idle);

protected:
    PagedList(int pageSize, PageEnd pageEnd, QObject *parent);

    // How a list changes from rows with `before` keys to rows with `after` keys: runs to remove
    // (bottom up, in the old rows' positions), then runs to insert (top down, in the new rows'
    // positions); the rows kept stay in place. Rows whose order changed are removed and inserted
    // again; repeated keys make it a reset.
    struct RowDiff {
        bool reset = false;
        QList<std::pair<int, int>> removals;
        QList<std::pair<int, int>> insertions;
    };
    static RowDiff diffRows(const QStringList &before, const QStringList &after);

    // Passes the guards for a load of the next page and marks it running; false drops the load.
    bool startLoad();
    // Starts a reload of the first page past every guard, from page 1 and no cursor; loads in
    // flight become stale.
    void startReload();
    // A reload failed: paging goes on where it was.
    void restorePaging(int page, const QString &cursor);
    // The reply to a load that started at `generation` still belongs to the rows shown.
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    quint64 generation() const { return m_generation; }
    // A page's reply of `count` rows arrived (nothing for an empty page): the paging moves on.
    void pageArrived(int count, const QString &nextCursor, std::optional<bool> hasMore);
    void endLoad() { setIdle(true); }
    void resetPaging();

    // Reports rows inserted at `first`, and appended when they went in at the back.
    void reportInsert(int first, int count);

private:
    void setIdle(bool idle);

    int m_pageSize;
    PageEnd m_pageEnd;
    qint64 m_loadGuardMs = loadGuardMs;
    int m_page = 1;
    QString m_cursor;
    bool m_hasMore = true;
    bool m_idle = true;
    qint64 m_lastRequestAt = 0;
    quint64 m_generation = 0;
};

// A paged list of `Row`s: the rows loaded so far, the loads of further pages through a fetch
// function, and the changes the list's owner makes in between (live rows at either end, rows
// updated in place or removed by key, a fresh version of all rows) — each announced per row.
//
// A page fetch sends the request for page() and answers its rows, or nullopt when it failed; a
// cursor fetch is handed the cursor of the last page's reply (empty for the first page) and
// answers a ListPage. A list without a fetch holds the rows its owner hands it.
//
// Keys (setRowKey) name rows for update(), upsert(), remove() and the diff of replaceRows();
// a page's rows whose key is already listed update that row instead of repeating it. An order
// (setOrder) keeps the rows sorted: pages and upserts then merge into place, stably.
template <typename Row> class PagedListLoader : public PagedList {
public:
    using Fetch = std::function<QCoro::Task<std::optional<QList<Row>>>()>;
    using CursorFetch = std::function<QCoro::Task<std::optional<ListPage<Row>>>(QString cursor)>;
    using KeyOf = std::function<QString(const Row &)>;
    // Two rows with one key show the same; unset: rows compare with ==, or always differ.
    using SameRow = std::function<bool(const Row &, const Row &)>;
    using LessThan = std::function<bool(const Row &, const Row &)>;

    PagedListLoader(int pageSize, Fetch fetch, QObject *parent = nullptr)
        : PagedList(pageSize, PageEnd::Back, parent)
        , m_fetch(std::move(fetch)) {}
    PagedListLoader(int pageSize, CursorFetch fetch, PageEnd pageEnd = PageEnd::Back,
                    QObject *parent = nullptr)
        : PagedList(pageSize, pageEnd, parent)
        , m_cursorFetch(std::move(fetch)) {}
    explicit PagedListLoader(QObject *parent = nullptr)
        : PagedList(0, PageEnd::Back, parent) {}

    void setRowKey(KeyOf keyOf, SameRow sameRow = {}) {
        m_keyOf = std::move(keyOf);
        m_sameRow = std::move(sameRow);
    }
    void setOrder(LessThan lessThan) { m_lessThan = std::move(lessThan); }

    const QList<Row> &rows() const { return m_rows; }
    qsizetype size() const override { return m_rows.size(); }
    // The row with `key`, or -1.
    qsizetype indexOf(const QString &key) const {
        for (qsizetype row = 0; row < m_rows.size(); ++row)
            if (m_keyOf(m_rows[row]) == key)
                return row;
        return -1;
    }

    // Loads the next page (subject to the guards) and places it at the list's page end. True
    // when a reply arrived for the rows shown (an empty page included).
    QCoro::Task<bool> loadNextPage() {
        if (!canFetch() || !startLoad())
            co_return false;
        const quint64 startedAt = generation();
        const QPointer<PagedList> self(this);
        auto request = fetch();
        std::optional<ListPage<Row>> reply = co_await request;
        // A reset meanwhile made this reply stale; the newer load owns the rows and the idle flag.
        if (!self || !isCurrent(startedAt))
            co_return false;
        if (reply) {
            pageArrived(int(reply->rows.size()), reply->nextCursor, reply->hasMore);
            place(std::move(reply->rows), pageEnd());
        }
        endLoad();
        co_return reply.has_value();
    }

    // Loads the first page again at once, past the guards; its rows replace the list when they
    // arrive, row by row (a failure keeps the list and its paging). Loads in flight become stale.
    QCoro::Task<bool> reload() {
        if (!canFetch())
            co_return false;
        const int pageBefore = page();
        const QString cursorBefore = cursor();
        startReload();
        const quint64 startedAt = generation();
        const QPointer<PagedList> self(this);
        auto request = fetch();
        std::optional<ListPage<Row>> reply = co_await request;
        if (!self || !isCurrent(startedAt))
            co_return false;
        if (reply) {
            pageArrived(int(reply->rows.size()), reply->nextCursor, reply->hasMore);
            if (m_lessThan)
                std::stable_sort(reply->rows.begin(), reply->rows.end(), m_lessThan);
            replaceRows(std::move(reply->rows));
        } else {
            restorePaging(pageBefore, cursorBefore);
        }
        endLoad();
        co_return reply.has_value();
    }

    // Empties the rows and starts again from page 1; loads in flight become stale.
    void reset() {
        emit aboutToResetRows();
        m_rows.clear();
        resetPaging();
        emit rowsReset();
    }

    // Rows that arrived outside paging (a live message), at the back, the front or `at`.
    void append(QList<Row> rows) { insert(int(m_rows.size()), std::move(rows)); }
    void prepend(QList<Row> rows) { insert(0, std::move(rows)); }
    void insert(int at, QList<Row> rows) {
        if (rows.isEmpty())
            return;
        at = qBound(0, at, int(m_rows.size()));
        const int count = int(rows.size());
        emit aboutToInsertRows(at, count);
        m_rows.insert(at, count, Row());
        std::move(rows.begin(), rows.end(), m_rows.begin() + at);
        reportInsert(at, count);
    }

    // Replaces the row with the same key in place; false when no row has it.
    bool update(const Row &row) {
        const qsizetype at = indexOf(m_keyOf(row));
        if (at < 0)
            return false;
        const bool same = shownSame(m_rows[at], row);
        m_rows[at] = row;
        if (!same)
            emit rowsChanged(int(at), 1);
        return true;
    }

    // Rows already listed are updated, the others added: in order when the list has one (a row
    // whose order changed moves), else at the back.
    void upsert(const QList<Row> &rows) { merge(rows, PageEnd::Back); }

    // Removes the rows with these keys; the number removed.
    int remove(const QStringList &keyList) {
        const QSet<QString> keys(keyList.cbegin(), keyList.cend());
        int removed = 0;
        for (qsizetype row = m_rows.size() - 1; row >= 0; --row) {
            if (!keys.contains(m_keyOf(m_rows[row])))
                continue;
            qsizetype first = row;
            while (first > 0 && keys.contains(m_keyOf(m_rows[first - 1])))
                --first;
            const int count = int(row - first + 1);
            emit aboutToRemoveRows(int(first), count);
            m_rows.remove(first, count);
            emit rowsRemoved(int(first), count);
            removed += count;
            row = first;
        }
        return removed;
    }

    // A fresh version of all rows: the change is announced as the fewest removed and inserted
    // runs, and the kept rows that show something else as changed.
    void replaceRows(QList<Row> fresh) { replaceRows(std::move(fresh), nullptr); }
    // The same rows in the same order, some with new values (`rowAt` gives each row's): cheaper
    // than replaceRows() when the owner knows nothing came, went or moved.
    void renewRows(const std::function<const Row &(qsizetype row)> &rowAt) {
        renew(rowAt, [](qsizetype) { return true; });
    }

private:
    bool canFetch() const { return m_fetch || m_cursorFetch; }

    // The request for page() or from cursor(), whichever fetch the list has.
    QCoro::Task<std::optional<ListPage<Row>>> fetch() {
        if (m_cursorFetch) {
            auto request = m_cursorFetch(cursor());
            std::optional<ListPage<Row>> reply = co_await request;
            co_return reply;
        }
        auto request = m_fetch();
        std::optional<QList<Row>> rows = co_await request;
        if (!rows)
            co_return std::nullopt;
        co_return ListPage<Row>{std::move(*rows), {}, {}};
    }

    QStringList keysOf(const QList<Row> &rows) const {
        QStringList keys;
        keys.reserve(rows.size());
        for (const Row &row : rows)
            keys.append(m_keyOf(row));
        return keys;
    }

    bool shownSame(const Row &a, const Row &b) const {
        if (m_sameRow)
            return m_sameRow(a, b);
        if constexpr (std::equality_comparable<Row>)
            return a == b;
        else
            return false;
    }

    // A page's rows at `end`, merged when rows have keys.
    void place(QList<Row> rows, PageEnd end) {
        if (m_keyOf)
            merge(rows, end);
        else if (end == PageEnd::Front)
            prepend(std::move(rows));
        else
            append(std::move(rows));
    }

    void merge(const QList<Row> &rows, PageEnd end) {
        if (rows.isEmpty())
            return;
        QList<Row> fresh = m_rows;
        // Where each key's row is: its index in `fresh`, or -1 - its index in `added`.
        QHash<QString, qsizetype> listed;
        listed.reserve(fresh.size());
        for (qsizetype row = 0; row < fresh.size(); ++row)
            listed.insert(m_keyOf(fresh[row]), row);
        QList<Row> added;
        QSet<QString> touched;
        for (const Row &row : rows) {
            const QString key = m_keyOf(row);
            touched.insert(key);
            const auto same = listed.constFind(key);
            if (same == listed.cend()) {
                listed.insert(key, -1 - added.size());
                added.append(row);
            } else if (*same >= 0) {
                fresh[*same] = row;
            } else {
                added[-1 - *same] = row;
            }
        }
        if (end == PageEnd::Front)
            fresh = added + fresh;
        else
            fresh.append(added);
        if (m_lessThan)
            std::stable_sort(fresh.begin(), fresh.end(), m_lessThan);
        replaceRows(std::move(fresh), &touched);
    }

    // Kept rows count as changed only when their key is `touched` (every key when it is null).
    void replaceRows(QList<Row> fresh, const QSet<QString> *touched) {
        if (!m_keyOf) {
            emit aboutToResetRows();
            m_rows = std::move(fresh);
            emit rowsReset();
            return;
        }
        const RowDiff diff = diffRows(keysOf(m_rows), keysOf(fresh));
        if (diff.reset) {
            emit aboutToResetRows();
            m_rows = std::move(fresh);
            emit rowsReset();
            return;
        }
        for (const auto &[first, count] : diff.removals) {
            emit aboutToRemoveRows(first, count);
            m_rows.remove(first, count);
            emit rowsRemoved(first, count);
        }
        std::vector<bool> inserted(fresh.size(), false);
        for (const auto &[first, count] : diff.insertions) {
            emit aboutToInsertRows(first, count);
            m_rows.insert(first, count, Row());
            for (int i = first; i < first + count; ++i) {
                m_rows[i] = fresh[i];
                inserted[size_t(i)] = true;
            }
            reportInsert(first, count);
        }
        // The same rows in the same order now.
        renew([&fresh](qsizetype row) -> const Row & { return fresh[row]; },
              [&](qsizetype row) {
                  return !inserted[size_t(row)] && (!touched || touched->contains(m_keyOf(fresh[row])));
              });
    }

    // Rows for which `considered` holds take over the value `rowAt` gives where it shows something
    // else; neighbouring changed rows are reported as one run.
    template <typename Considered>
    void renew(const std::function<const Row &(qsizetype row)> &rowAt, Considered considered) {
        qsizetype first = -1;
        for (qsizetype row = 0; row <= m_rows.size(); ++row) {
            bool changed = false;
            if (row < m_rows.size() && considered(row)) {
                const Row &fresh = rowAt(row);
                changed = !shownSame(m_rows[row], fresh);
                if (changed)
                    m_rows[row] = fresh;
            }
            if (changed && first < 0) {
                first = row;
            } else if (!changed && first >= 0) {
                emit rowsChanged(int(first), int(row - first));
                first = -1;
            }
        }
    }

    Fetch m_fetch;
    CursorFetch m_cursorFetch;
    KeyOf m_keyOf;
    SameRow m_sameRow;
    LessThan m_lessThan;
    QList<Row> m_rows;
};
