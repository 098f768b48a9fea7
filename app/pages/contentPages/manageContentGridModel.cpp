/*
 * Presents the state's posts as a flat list model, keeping its own row count so that views see
 * rows appear only between the begin and end calls.
 */
#include "pages/contentPages/manageContentGridModel.h"

#include "provider/manageContentPageState.h"
#include "services/format/formatCount.h"

ManageContentGridModel::ManageContentGridModel(const ManageContentPageState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
    , m_rows(int(state.posts().size())) {
    connect(&state, &ManageContentPageState::postsReset, this, [this] {
        beginResetModel();
        m_rows = int(m_state.posts().size());
        endResetModel();
    });
    connect(&state, &ManageContentPageState::postsAppended, this, [this](int first, int count) {
        // A count of 0 would give a last row before the first, which beginInsertRows forbids. With
        // first 20 and count 10 the new rows are 20 to 29.
        if (count <= 0)
            return;
        beginInsertRows({}, first, first + count - 1);
        m_rows = int(m_state.posts().size());
        endInsertRows();
    });
}

int ManageContentGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_rows;
}

const ContentWaterfallData *ManageContentGridModel::post(int row) const {
    // Checked against the announced rows and the real list, since the two can differ briefly while
    // the state changes.
    if (row < 0 || row >= m_rows || row >= m_state.posts().size())
        return nullptr;
    return &m_state.posts().at(row);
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
