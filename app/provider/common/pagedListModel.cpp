#include "provider/common/pagedListModel.h"

#include "provider/common/pagedListLoader.h"

PagedListModel::PagedListModel(const PagedList &list, QObject *parent)
    : QAbstractListModel(parent)
    , m_list(list)
    , m_rows(int(list.size())) {
    connect(&list, &PagedList::rowsReset, this, [this] {
        beginResetModel();
        m_rows = int(m_list.size());
        endResetModel();
    });
    connect(&list, &PagedList::rowsAppended, this, [this](int first, int count) {
        if (count <= 0)
            return;
        beginInsertRows({}, first, first + count - 1);
        m_rows = int(m_list.size());
        endInsertRows();
    });
    connect(&list, &PagedList::rowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        m_rows = int(m_list.size());
        endRemoveRows();
    });
}

int PagedListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_rows;
}

bool PagedListModel::holds(int row) const {
    return row >= 0 && row < m_rows && row < m_list.size();
}
