/*
 * Presents the editor's shots as list rows and turns a drag or a row move into a reorder of the
 * page state. The model holds no shots itself: rows and data are read from the state on demand,
 * and its scriptsChanged signal resets the view. A drop is decoded into a source row and a target,
 * then goes through moveRows, which announces the move and lets the state perform it.
 */
#include "provider/script/editScriptGridModel.h"

#include "provider/script/editScriptPageState.h"
#include "provider/script/scriptCards.h"
#include "utils/taskUtils.h"

#include <QMimeData>

EditScriptGridModel::EditScriptGridModel(EditScriptPageState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state) {
    // The signal does not say what changed, so any change from elsewhere becomes a full reset.
    connect(&state, &EditScriptPageState::scriptsChanged, this, [this] {
        // A move this model made itself has already been announced.
        if (m_moving)
            return;
        beginResetModel();
        endResetModel();
    });
}

int EditScriptGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_state.scripts().size());
}

QVariant EditScriptGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_state.scripts().size())
        return {};
    return ScriptCards::data(m_state.scripts().at(index.row()), index.row(), role);
}

Qt::ItemFlags EditScriptGridModel::flags(const QModelIndex &index) const {
    // The invalid index, which stands for the space beside the cards, accepts drops too.
    const Qt::ItemFlags base = QAbstractListModel::flags(index) | Qt::ItemIsDropEnabled;
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base;
}

Qt::DropActions EditScriptGridModel::supportedDropActions() const {
    return Qt::MoveAction;
}

QStringList EditScriptGridModel::mimeTypes() const {
    return {QString::fromLatin1(mimeType)};
}

QMimeData *EditScriptGridModel::mimeData(const QModelIndexList &indexes) const {
    if (indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // Only the first index travels, as its row number in decimal text, which dropMimeData parses
    // back.
    data->setData(QString::fromLatin1(mimeType), QByteArray::number(indexes.first().row()));
    return data;
}

bool EditScriptGridModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                       const QModelIndex &parent) {
    if (!data || action != Qt::MoveAction || !data->hasFormat(QString::fromLatin1(mimeType)))
        return false;
    bool ok = false;
    const int from = data->data(QString::fromLatin1(mimeType)).toInt(&ok);
    if (!ok || from < 0 || from >= rowCount())
        return false;
    const int last = rowCount() - 1;
    // A drop between rows names a gap counted before the move. With five rows, dragging row 1 to
    // gap 4 gives position 3, because taking the shot out shifts the later ones up; the call below
    // turns that back into destination 4.
    const int to =
        parent.isValid() ? parent.row() : (row < 0 ? last : qMin(row > from ? row - 1 : row, last));
    if (to == from)
        return false;
    // Qt's destination counts before the move: past the shot when it moves towards the end.
    return moveRows({}, from, 1, {}, to > from ? to + 1 : to);
}

bool EditScriptGridModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                                   const QModelIndex &destinationParent, int destinationChild) {
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1)
        return false;
    // Undoes Qt's counting: source 1 with destination 4 means final position 3. Destinations 1 and
    // 2 both come out as 1, so they are refused as no move.
    const int to = destinationChild > sourceRow ? destinationChild - 1 : destinationChild;
    if (sourceRow < 0 || sourceRow >= rowCount() || to < 0 || to >= rowCount() || to == sourceRow)
        return false;
    if (!beginMoveRows({}, sourceRow, sourceRow, {}, destinationChild))
        return false;
    m_moving = true;
    // The task runs at once up to its first wait, so the shots are moved and scriptsChanged is
    // emitted while m_moving is set and between the begin and end calls. The save goes on
    // afterwards; if it fails, the later reload resets the model in the normal way.
    runFor(this, m_state.scriptReorder(sourceRow, to));
    m_moving = false;
    endMoveRows();
    // Every card's title follows its new position.
    emit dataChanged(index(0), index(rowCount() - 1));
    return true;
}
