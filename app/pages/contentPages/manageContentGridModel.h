#pragma once

#include <QAbstractListModel>

class ManageContentPageState;
struct ContentWaterfallData;

// The content page's posts as a Qt model, following the page state's appends and resets.
class ManageContentGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        CoverUrlRole = Qt::UserRole + 1,
        ViewsRole, // the exposure count in its short form ("1.3w")
    };

    explicit ManageContentGridModel(const ManageContentPageState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const ContentWaterfallData *post(int row) const;

private:
    const ManageContentPageState &m_state;
    // Rows announced to the views; trails the state's list between its change and our signal.
    int m_rows = 0;
};
