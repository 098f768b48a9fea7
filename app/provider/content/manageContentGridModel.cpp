/*
 * Answers a view's questions about the page state's posts. Row signals come from the base class
 * through state.list(), and post() reads the rows of that same list, so a row that passes holds()
 * can be indexed.
 */
#include "provider/content/manageContentGridModel.h"

#include "provider/content/manageContentPageState.h"
#include "services/format/formatCount.h"

ManageContentGridModel::ManageContentGridModel(const ManageContentPageState &state, QObject *parent)
    : PagedListModel(state.list(), parent)
    , m_state(state) {}

// The pointer leads into the state's list, so use it at once and do not keep it across a change of
// the list; a row outside the list gives null.
const ContentWaterfallData *ManageContentGridModel::post(int row) const {
    return holds(row) ? &m_state.posts().at(row) : nullptr;
}

QVariant ManageContentGridModel::data(const QModelIndex &index, int role) const {
    const ContentWaterfallData *row = post(index.row());
    if (!row || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row->title;
    case CoverUrlRole:
        return row->coverUrl;
    case ViewsRole:
        return FormatCount::simpleCount(row->numViews);
    default:
        return {};
    }
}
