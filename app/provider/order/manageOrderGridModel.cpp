/*
 * Translates rows and roles into fields of the page state's orders, without copying the list. Both
 * order() and data() go through the same row check, so a row outside the list gives null or an
 * empty QVariant.
 */
#include "provider/order/manageOrderGridModel.h"

#include "provider/order/manageOrderPageState.h"

ManageOrderGridModel::ManageOrderGridModel(const ManageOrderPageState &state, QObject *parent)
    : PagedListModel(state.list(), parent)
    , m_state(state) {}

const ManageOrderData *ManageOrderGridModel::order(int row) const {
    return holds(row) ? &m_state.orders().at(row) : nullptr;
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
        // The pointer leads into the state's list; use it at once and don't keep it across an
        // append or a reset.
        return QVariant::fromValue(static_cast<const void *>(row));
    case CoverUrlRole:
        return row->coverUrl;
    case CounterpartNameRole:
        // An order's counterpart depends on who looks at it, hence the current user's id.
        return row->counterpartName(user);
    case CounterpartAvatarUrlRole:
        return row->counterpartAvatarUrl(user);
    default:
        return {};
    }
}
