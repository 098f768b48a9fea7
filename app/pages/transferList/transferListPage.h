#pragma once

#include "provider/transfer/transferRows.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QWidget>

class AppEvents;
class QTableView;
class TransferListModel;
class TransferRowDelegate;
class TransfersProvider;

// The transfer list ("/transferList"): one view of the queue's records — in progress, finished,
// or paused and failed, by the route's "status" list — under a 40-pixel header bar, one painted
// 52-pixel row per record with its buttons. Thin over TransferListModel.
class TransferListPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int headerHeight = 40;

    TransferListPage(const QList<int> &status, TransfersProvider &provider, AppEvents &events,
                     QWidget *parent = nullptr);

    TransferListModel &model() const { return *m_model; }
    QTableView *table() const { return m_table; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TransferListModel *m_model;
    TransferRowDelegate *m_delegate;
    QTableView *m_table;
    QPersistentModelIndex m_hovered;
};
