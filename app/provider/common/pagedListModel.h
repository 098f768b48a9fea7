#pragma once

#include <QAbstractListModel>

class PagedList;

// A Qt list model over a PagedList: announces its resets and appends to the views. Subclasses
// answer data() from the list's rows.
class PagedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    int rowCount(const QModelIndex &parent = {}) const override;

protected:
    // `list` must outlive the model.
    explicit PagedListModel(const PagedList &list, QObject *parent);

    // `row` is announced to the views and held by the list.
    bool holds(int row) const;

private:
    const PagedList &m_list;
    // Rows announced to the views; trails the list between its change and its signal.
    int m_rows = 0;
};
