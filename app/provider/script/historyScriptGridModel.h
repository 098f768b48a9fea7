#pragma once

#include "provider/common/pagedListModel.h"

class HistroyScriptWaterfallState;

// The history's shots as a Qt model, following the loader's appends, removals and resets and
// the state's ticks.
class HistoryScriptGridModel : public PagedListModel {
    Q_OBJECT
public:
    explicit HistoryScriptGridModel(const HistroyScriptWaterfallState &state, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const HistroyScriptWaterfallState &m_state;
};
