/*
 * Holds the history grid's rows in a paged loader and its ticks as a separate list of relation
 * ids, so a tick is found by id and not by position. Scrolling near the end and refreshing both
 * lead to loadPage; when the load guard blocks a refresh's first page, a one-shot timer calls
 * loadPage later. Methods that take a row turn it into its shot or relation id first and ignore a
 * row out of range.
 */
#include "provider/script/histroyScriptWaterfallState.h"

#include "provider/common/appEvents.h"
#include "provider/script/scriptBackend.h"
#include "utils/clock.h"
#include "utils/taskUtils.h"

#include <QPointer>

using namespace Qt::StringLiterals;

HistroyScriptWaterfallState::HistroyScriptWaterfallState(std::shared_ptr<ScriptBackend> backend,
                                                         AppEvents &events, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_events(events)
    , m_shots(pageSize, [this] { return m_backend->historyPage(m_shots.page(), pageSize); }) {
    // deleteShot removes rows by this same text form of the id, so the two must stay alike.
    m_shots.setRowKey([](const MovieScriptData &shot) { return QString::number(shot.relationId); });
    m_owedLoad.setSingleShot(true);
    connect(&m_owedLoad, &ClockTimer::timeout, this, [this] { runFor(this, loadPage()); });
}

HistroyScriptWaterfallState::~HistroyScriptWaterfallState() = default;

QCoro::Task<> HistroyScriptWaterfallState::loadPage() {
    auto load = m_shots.loadNextPage();
    co_await load;
}

QCoro::Task<> HistroyScriptWaterfallState::onScrolled(int offset, int maximumExtent) {
    // With an extent of 1000 and a slack of 10, offset 990 still returns and 991 loads. An empty
    // list loads nothing from here.
    if (m_shots.size() == 0 || offset <= maximumExtent - scrollSlack)
        co_return;
    auto load = loadPage();
    co_await load;
}

QCoro::Task<> HistroyScriptWaterfallState::refresh() {
    const qint64 now = Clock::instance().nowMs();
    if (now - m_lastRefreshAt <= PagedList::refreshGuardMs)
        co_return;
    m_lastRefreshAt = now;
    m_selected.clear();
    m_shots.reset();
    const qint64 sinceLastLoad = now - m_shots.lastRequestAt();
    // With a guard of 500 ms and a load 200 ms ago the timer runs 301 ms. The extra millisecond is
    // needed because an elapsed time equal to the guard still counts as inside it.
    if (sinceLastLoad <= PagedList::loadGuardMs) {
        // The list is empty now: the first page must follow even though the guard drops it here.
        m_owedLoad.start(int(PagedList::loadGuardMs - sinceLastLoad + 1));
        co_return;
    }
    auto load = loadPage();
    co_await load;
}

void HistroyScriptWaterfallState::toggle(int row) {
    if (row < 0 || row >= m_shots.size())
        return;
    const qint64 id = m_shots.rows().at(row).relationId;
    // removeOne returns false when the id was not ticked, which makes this the ticking case.
    if (!m_selected.removeOne(id))
        m_selected.append(id);
    emit selectionChanged(row);
}

bool HistroyScriptWaterfallState::isSelected(int row) const {
    return row >= 0 && row < m_shots.size() && m_selected.contains(m_shots.rows().at(row).relationId);
}

QList<MovieScriptData> HistroyScriptWaterfallState::selectedShots() const {
    QList<MovieScriptData> shots;
    for (const MovieScriptData &shot : m_shots.rows()) {
        if (m_selected.contains(shot.relationId)) {
            shots.append(shot);
            shots.last().isSelected = true;
        }
    }
    return shots;
}

QCoro::Task<bool> HistroyScriptWaterfallState::deleteShot(int row) {
    if (row < 0 || row >= m_shots.size())
        co_return false;
    // Copied, and the state watched through a QPointer, because rows and state may both be gone
    // once the deletion answers.
    const MovieScriptData shot = m_shots.rows().at(row);
    const QPointer<HistroyScriptWaterfallState> self(this);
    auto removal = m_backend->deleteScript(shot.relationId, shot.scriptId);
    const bool deleted = co_await removal;
    if (!self || !deleted)
        co_return deleted;
    // By its key: the list may have moved on meanwhile.
    m_selected.removeOne(shot.relationId);
    m_shots.remove({QString::number(shot.relationId)});
    m_events.showSuccessToast(u"删除成功"_s);
    co_return true;
}
