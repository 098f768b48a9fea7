#pragma once

#include "provider/common/pagedListModel.h"

class ManageContentPageState;
struct ContentWaterfallData;

// The content page's posts as a Qt model, following the page state's appends and resets.
class ManageContentGridModel : public PagedListModel {
    Q_OBJECT
public:
    enum Role {
        CoverUrlRole = Qt::UserRole + 1,
        ViewsRole, // the exposure count in its short form ("1.3w")
    };

    explicit ManageContentGridModel(const ManageContentPageState &state, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const ContentWaterfallData *post(int row) const;

private:
    const ManageContentPageState &m_state;
};
