#pragma once

#include <QAbstractTableModel>

class PagedList;

// A Qt model over a PagedList: every change of the list reaches the views as its own rows
// (inserted, removed, changed in place) and a wholesale replacement as a reset, so a view keeps
// its scroll position and selection and repaints only what changed. Subclasses answer data()
// from the list's rows; a model over records that change elsewhere hands their fresh version
// to its list's replaceRows() and gets the fewest row signals.
class PagedListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // A list's rows are asked for by row alone.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override;

protected:
    // `list` must outlive the model.
    PagedListModel(const PagedList &list, QObject *parent, int columns = 1);

    // `row` is one of the list's rows.
    bool holds(int row) const;

private:
    const PagedList &m_list;
    const int m_columns;
};
