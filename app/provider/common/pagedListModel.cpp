/*
 * Turns each change a PagedList announces into the matching Qt model notification. The model keeps
 * no rows of its own: the row count is read from the list at the moment of asking. The begin calls
 * therefore hang on the list's aboutTo signals and the end calls on the signals that follow, so
 * that views are told before and after a change.
 */
#include "provider/common/pagedListModel.h"

#include "provider/common/pagedListLoader.h"

PagedListModel::PagedListModel(const PagedList &list, QObject *parent, int columns)
    : QAbstractTableModel(parent)
    , m_list(list)
    , m_columns(columns) {
    connect(&list, &PagedList::aboutToResetRows, this, &PagedListModel::beginResetModel);
    connect(&list, &PagedList::rowsReset, this, &PagedListModel::endResetModel);
    // Qt wants the last row included, hence the minus one: 30 rows inserted at row 30 are rows 30
    // to 59.
    connect(&list, &PagedList::aboutToInsertRows, this,
            [this](int first, int count) { beginInsertRows({}, first, first + count - 1); });
    connect(&list, &PagedList::rowsInserted, this, &PagedListModel::endInsertRows);
    connect(&list, &PagedList::aboutToRemoveRows, this,
            [this](int first, int count) { beginRemoveRows({}, first, first + count - 1); });
    connect(&list, &PagedList::rowsRemoved, this, &PagedListModel::endRemoveRows);
    connect(&list, &PagedList::rowsChanged, this, [this](int first, int count) {
        emit dataChanged(index(first, 0), index(first + count - 1, m_columns - 1));
    });
}

int PagedListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_list.size());
}

int PagedListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QModelIndex PagedListModel::index(int row, int column, const QModelIndex &parent) const {
    return QAbstractTableModel::index(row, column, parent);
}

bool PagedListModel::holds(int row) const {
    return row >= 0 && row < m_list.size();
}
