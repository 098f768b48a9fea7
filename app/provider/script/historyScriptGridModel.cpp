/*
 * Shows the history's shots as rows, combining the shared loader's list with the ticks kept by the
 * state. Ticks and position-based titles are refreshed by role, without a reset.
 */
#include "provider/script/historyScriptGridModel.h"

#include "provider/script/histroyScriptWaterfallState.h"
#include "provider/script/scriptCards.h"

HistoryScriptGridModel::HistoryScriptGridModel(const HistroyScriptWaterfallState &state, QObject *parent)
    : PagedListModel(state.list(), parent)
    , m_state(state) {
    connect(&state, &HistroyScriptWaterfallState::selectionChanged, this, [this](int row) {
        if (holds(row))
            emit dataChanged(index(row), index(row), {ScriptCards::SelectedRole});
    });
    // Titles follow the positions after a removal.
    connect(this, &QAbstractItemModel::rowsRemoved, this, [this] {
        // Removing row 1 of four turns rows 2 and 3 into 1 and 2. An emptied list has no last row
        // to name.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {ScriptCards::TitleRole});
    });
}

QVariant HistoryScriptGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !holds(index.row()))
        return {};
    // Ticks live in the state, not in the shot, so this role is answered before the shared card
    // data.
    if (role == ScriptCards::SelectedRole)
        return m_state.isSelected(index.row());
    return ScriptCards::data(m_state.historyShots().at(index.row()), index.row(), role);
}
