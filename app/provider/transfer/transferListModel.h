#pragma once

#include "models/transfer/transfersModel.h"
#include "provider/common/pagedListLoader.h"
#include "provider/common/pagedListModel.h"
#include "provider/transfer/transferRows.h"

#include <QList>

#include <memory>
#include <optional>

class AppEvents;
class TransfersProvider;

// The rows of one view of the transfer list: the queue's records of that view, newest first by
// creation time, five columns (file, task type, time, status, actions).
//
// The queue announces every progress report. The model then hands the view's records to its
// rows, which report only what differs (changed rows, removed and added rows), so a long list
// neither loses its scroll position nor repaints everything on each report.
class TransferListModel : public PagedListModel {
    Q_OBJECT
public:
    enum Column { FileColumn, TypeColumn, TimeColumn, StatusColumn, ActionColumn, ColumnCount };
    enum Role {
        StatusRole = Qt::UserRole + 1, // int, every column
        IdRole,                        // QString, every column
        FileKindRole,                  // TransferRows::FileKind, file column
        ProgressRole,                  // double 0…1 in the status column; invalid once finished
    };
    static constexpr int columnWidths[ColumnCount] = {0, 120, 180, 180, 180}; // 0: takes the rest

    // `provider` and `events` must outlive the model.
    TransferListModel(TransfersProvider &provider, AppEvents &events, TransferRows::View view,
                      QObject *parent = nullptr);

    TransferRows::View view() const { return m_view; }
    const TransfersModel &record(int row) const { return m_rows->rows().at(row); }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A row's button. Open: the record's folder in the desktop's file manager (an error toast
    // when that fails); Resume: the record is transferred again at once; Remove: the record
    // leaves the list and the stored list at once.
    void trigger(int row, TransferRows::Action action);

    // The local folder "查看" opens: the folder of an upload's file or a download's destination.
    static QString localFolder(const TransfersModel &record);

private:
    using Rows = PagedListLoader<TransfersModel>;
    TransferListModel(std::unique_ptr<Rows> rows, TransfersProvider &provider, AppEvents &events,
                      TransferRows::View view, QObject *parent);

    void refresh();
    // The view's records in row order, and for each row its position in the queue's list.
    QList<TransfersModel> viewRecords(QList<qsizetype> *sources) const;
    // A progress report changes neither which records the queue holds nor their order: the
    // rows then only take over their records' new values, without sorting or copying the view.
    bool sameSourceLayout() const;
    void rememberSourceLayout(QList<qsizetype> sources);
    void openFolder(const TransfersModel &record);

    TransfersProvider &m_provider;
    AppEvents &m_events;
    TransferRows::View m_view;
    std::unique_ptr<Rows> m_rows;
    // What the rows were built from: each queue record's id, creation time and whether this view
    // shows it, in the queue's order; and each row's position in the queue's list.
    struct SourceEntry {
        QString id;
        std::optional<QString> modifyTime;
        bool shown = false;
    };
    QList<SourceEntry> m_sourceLayout;
    QList<qsizetype> m_rowSources;
};
