/*
 * Presents the page state's orders to a view without copying them. The state's signals drive it:
 * each one updates the announced row count inside the matching begin and end calls, and data()
 * reads the record live.
 */
#include "pages/orderPages/manageOrderGridModel.h"

#include "provider/manageOrderPageState.h"

ManageOrderGridModel::ManageOrderGridModel(const ManageOrderPageState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
    , m_rows(int(state.orders().size())) {
    connect(&state, &ManageOrderPageState::ordersReset, this, [this] {
        beginResetModel();
        m_rows = int(m_state.orders().size());
        endResetModel();
    });
    connect(&state, &ManageOrderPageState::ordersAppended, this, [this](int first, int count) {
        if (count <= 0)
            return;
        // The last row is inclusive: with 20 rows shown and 10 appended, the range is 20 to 29.
        beginInsertRows({}, first, first + count - 1);
        m_rows = int(m_state.orders().size());
        endInsertRows();
    });
}

int ManageOrderGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_rows;
}

const ManageOrderData *ManageOrderGridModel::order(int row) const {
    // Checks the list as well as the announced count, because the list may already be shorter than
    // what the views were told.
    if (row < 0 || row >= m_rows || row >= m_state.orders().size())
        return nullptr;
    return &m_state.orders().at(row);
}

QVariant ManageOrderGridModel::data(const QModelIndex &index, int role) const {
    const ManageOrderData *row = order(index.row());
    if (!row || index.parent().isValid())
        return {};
    const qint64 user = m_state.currentUserId();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row->theme;
    case OrderRole:
        // Points into the state's list, so it should be used at once and not kept across a change
        // of the orders.
        return QVariant::fromValue(static_cast<const void *>(row));
    case CoverUrlRole:
        return row->coverUrl;
    case CounterpartNameRole:
        return row->counterpartName(user);
    case CounterpartAvatarUrlRole:
        return row->counterpartAvatarUrl(user);
    default:
        return {};
    }
}
