#pragma once

#include "models/script/movieScriptData.h"
#include "provider/common/pagedListLoader.h"
#include "utils/clockTimer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <memory>

class AppEvents;
class ScriptBackend;

// The history of the user's earlier shots as the import sheet shows it, without its widgets:
// pages of 20 through a PagedListLoader (one load at a time, none within 500 ms of the last, the
// next page once the grid is scrolled to its end minus 10 pixels), pull to refresh (at most once
// a second), ticking shots, deleting one, and the ticked shots in list order for the import.
class HistroyScriptWaterfallState : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 20;
    static constexpr int scrollSlack = 10;

    // `events` must outlive the state.
    HistroyScriptWaterfallState(std::shared_ptr<ScriptBackend> backend, AppEvents &events,
                                QObject *parent = nullptr);
    ~HistroyScriptWaterfallState() override;

    const QList<MovieScriptData> &historyShots() const { return m_shots.rows(); }
    const PagedList &list() const { return m_shots; }
    bool historyHasMore() const { return m_shots.hasMore(); }
    bool historyIdle() const { return m_shots.idle(); }
    int historyPage() const { return m_shots.page(); }
    qint64 lastRefreshAt() const { return m_lastRefreshAt; }

    // The next page, subject to the guards.
    QCoro::Task<> loadPage();
    // The grid scrolled to `offset` of `maximumExtent`: the next page once past the end − 10.
    QCoro::Task<> onScrolled(int offset, int maximumExtent);
    // Empties the list and loads page 1 again; dropped within a second of the last refresh. A
    // first page held back by the load guard follows as soon as the guard allows.
    QCoro::Task<> refresh();

    // Ticks or unticks the shot at `row`.
    void toggle(int row);
    bool isSelected(int row) const;
    // The ticked shots in list order.
    QList<MovieScriptData> selectedShots() const;
    // Deletes the shot at `row` from the history. True after "删除成功".
    QCoro::Task<bool> deleteShot(int row);

signals:
    // The shot at `row` was ticked or unticked.
    void selectionChanged(int row);

private:
    std::shared_ptr<ScriptBackend> m_backend;
    AppEvents &m_events;
    PagedListLoader<MovieScriptData> m_shots;
    // Ticked shots by relation id: the rows themselves belong to the loader.
    QList<qint64> m_selected;
    qint64 m_lastRefreshAt = 0;
    ClockTimer m_owedLoad;
};
