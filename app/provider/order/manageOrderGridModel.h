#pragma once

#include "provider/common/pagedListModel.h"

class ManageOrderPageState;
struct ManageOrderData;

// The order list page's rows as a Qt model: a view over the page state's orders that follows
// their appends and resets. Paint data comes from the record itself (OrderRole).
class ManageOrderGridModel : public PagedListModel {
    Q_OBJECT
public:
    enum Role {
        OrderRole = Qt::UserRole + 1, // const ManageOrderData *
        CoverUrlRole,
        CounterpartNameRole,
        CounterpartAvatarUrlRole,
    };

    explicit ManageOrderGridModel(const ManageOrderPageState &state, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const ManageOrderData *order(int row) const;

private:
    const ManageOrderPageState &m_state;
};
