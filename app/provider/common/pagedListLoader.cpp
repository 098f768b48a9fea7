/*
 * Holds the row-independent half of a paged list: guards, page and cursor bookkeeping, and the
 * diff between two key lists. A load passes startLoad(), awaits its reply, then calls
 * pageArrived() and endLoad(); a reload enters through startReload() and falls back to
 * restorePaging() on failure. The generation counter ties replies to the rows they were requested
 * for, so a reply from before a reset or reload can be recognised and dropped.
 */
#include "provider/common/pagedListLoader.h"

#include "utils/clock.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace {

// Runs of consecutive positions where `selected` holds, as (first, count), top down.
QList<std::pair<int, int>> runsOf(const std::vector<bool> &selected) {
    QList<std::pair<int, int>> runs;
    for (int i = 0; i < int(selected.size()); ++i) {
        if (!selected[i])
            continue;
        if (!runs.isEmpty() && runs.last().first + runs.last().second == i)
            ++runs.last().second;
        else
            runs.append({i, 1});
    }
    return runs;
}

// The positions of the longest strictly increasing run of `values` (entries below 0 skipped).
std::vector<bool> longestIncreasing(const std::vector<int> &values) {
    // For {2, 0, 1}, position 1 replaces position 0 in tails, then position 2 extends it with
    // before[2] = 1; walking back from 2 keeps positions 1 and 2.
    std::vector<int> tails; // tails[k]: position of the smallest last value of a run of k + 1
    std::vector<int> before(values.size(), -1);
    for (int i = 0; i < int(values.size()); ++i) {
        if (values[i] < 0)
            continue;
        const auto at =
            std::lower_bound(tails.begin(), tails.end(), values[i],
                             [&values](int position, int value) { return values[position] < value; });
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(values.size(), false);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[i])
        kept[i] = true;
    return kept;
}

bool hasRepeats(const QStringList &keys) {
    return QSet<QString>(keys.cbegin(), keys.cend()).size() != keys.size();
}

} // namespace

PagedList::PagedList(int pageSize, PageEnd pageEnd, QObject *parent)
    : QObject(parent)
    , m_pageSize(pageSize)
    , m_pageEnd(pageEnd) {}

bool PagedList::refreshGuardHolds() const {
    return Clock::instance().nowMs() - m_lastRequestAt <= refreshGuardMs;
}

int PagedList::msUntilRefreshAllowed() const {
    // The guard still holds at exactly refreshGuardMs, hence the extra 1: 400 ms after a request
    // this gives 601.
    return int(qMax<qint64>(1, m_lastRequestAt + refreshGuardMs + 1 - Clock::instance().nowMs()));
}

PagedList::RowDiff PagedList::diffRows(const QStringList &before, const QStringList &after) {
    RowDiff diff;
    if (before == after)
        return diff;
    // The hash below holds one position per key, so repeated keys could not be matched up.
    if (hasRepeats(before) || hasRepeats(after)) {
        diff.reset = true;
        return diff;
    }
    QHash<QString, int> newPosition;
    newPosition.reserve(after.size());
    for (int i = 0; i < after.size(); ++i)
        newPosition.insert(after[i], i);
    std::vector<int> positions(before.size());
    for (int i = 0; i < before.size(); ++i)
        positions[i] = newPosition.value(before[i], -1);
    // The most rows that can stay where they are; every other old row goes, every other new
    // row comes.
    const std::vector<bool> kept = longestIncreasing(positions);
    std::vector<bool> leaving(before.size());
    std::vector<bool> coming(after.size(), true);
    for (int i = 0; i < before.size(); ++i) {
        leaving[i] = !kept[i];
        if (kept[i])
            coming[positions[i]] = false;
    }
    diff.removals = runsOf(leaving);
    // Removing from the bottom leaves the positions of the runs still to be removed unchanged.
    std::reverse(diff.removals.begin(), diff.removals.end());
    diff.insertions = runsOf(coming);
    return diff;
}

bool PagedList::startLoad() {
    const qint64 now = Clock::instance().nowMs();
    if (m_loadGuardMs > 0 && now - m_lastRequestAt <= m_loadGuardMs)
        return false;
    // Stamped even when the load is dropped just below, so attempts during a running load also
    // extend both guards.
    m_lastRequestAt = now;
    if (!m_idle || !m_hasMore)
        return false;
    setIdle(false);
    return true;
}

void PagedList::startReload() {
    ++m_generation;
    m_page = 1;
    m_cursor.clear();
    m_lastRequestAt = Clock::instance().nowMs();
    setIdle(false);
}

void PagedList::pageArrived(int count, const QString &nextCursor, std::optional<bool> hasMore) {
    m_cursor = nextCursor;
    if (count > 0)
        ++m_page;
    // An empty page ends paging even with a page size of 0, where count >= m_pageSize alone would
    // hold.
    m_hasMore = hasMore.value_or(count > 0 && count >= m_pageSize);
}

void PagedList::restorePaging(int page, const QString &cursor) {
    // m_hasMore needs no restoring because startReload() leaves it alone.
    m_page = page;
    m_cursor = cursor;
}

void PagedList::resetPaging() {
    ++m_generation;
    m_page = 1;
    m_cursor.clear();
    m_hasMore = true;
    setIdle(true);
}

void PagedList::reportInsert(int first, int count) {
    emit rowsInserted(first, count);
    // size() must already include the new rows: 3 inserted at 5 count as appended when the list
    // now holds 8.
    if (first + count == size())
        emit rowsAppended(first, count);
}

void PagedList::setIdle(bool idle) {
    if (m_idle == idle)
        return;
    m_idle = idle;
    emit idleChanged(idle);
}
