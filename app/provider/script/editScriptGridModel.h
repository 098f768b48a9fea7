#pragma once

#include <QAbstractListModel>

class EditScriptPageState;

// The editor's shots as a Qt model for a reorderable grid: a card dragged onto another (or moved
// with moveRows) becomes EditScriptPageState::scriptReorder, which renumbers and saves the list.
class EditScriptGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr char mimeType[] = "application/x-tarnwick-script-row";

    explicit EditScriptGridModel(EditScriptPageState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    // Dropping on a card puts the dragged shot at that card's position; beside the cards, last.
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    // One row at a time; `destinationChild` counts before the move, as Qt defines it.
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                  const QModelIndex &destinationParent, int destinationChild) override;

private:
    EditScriptPageState &m_state;
    bool m_moving = false;
};
