#include "provider/common/pagedListLoader.h"

#include "utils/clock.h"

PagedList::PagedList(int pageSize, QObject *parent)
    : QObject(parent)
    , m_pageSize(pageSize) {}

bool PagedList::refreshGuardHolds() const {
    return Clock::instance().nowMs() - m_lastRequestAt <= refreshGuardMs;
}

int PagedList::msUntilRefreshAllowed() const {
    return int(qMax<qint64>(1, m_lastRequestAt + refreshGuardMs + 1 - Clock::instance().nowMs()));
}

bool PagedList::startLoad() {
    const qint64 now = Clock::instance().nowMs();
    if (now - m_lastRequestAt <= loadGuardMs)
        return false;
    m_lastRequestAt = now;
    if (!m_idle || !m_hasMore)
        return false;
    setIdle(false);
    return true;
}

void PagedList::finishLoad(int first, std::optional<int> count) {
    if (count == 0) {
        m_hasMore = false;
    } else if (count) {
        ++m_page;
        if (*count < m_pageSize)
            m_hasMore = false;
        emit rowsAppended(first, *count);
    }
    setIdle(true);
}

void PagedList::resetPaging() {
    ++m_generation;
    m_page = 1;
    m_hasMore = true;
    setIdle(true);
    emit rowsReset();
}

void PagedList::setIdle(bool idle) {
    if (m_idle == idle)
        return;
    m_idle = idle;
    emit idleChanged(idle);
}
