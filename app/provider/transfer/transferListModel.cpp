#include "provider/transfer/transferListModel.h"

#include "provider/common/appEvents.h"
#include "provider/transfer/transfersProvider.h"
#include "utils/manageImageUtils.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

qint64 creationKey(const TransfersModel &record) {
    bool isNumber = false;
    const qint64 micros = record.modifyTime ? record.modifyTime->toLongLong(&isNumber) : 0;
    // Records without a usable time sort after every dated one.
    return isNumber ? micros : std::numeric_limits<qint64>::min();
}

// What a row shows; two records equal here paint the same row.
bool sameRow(const TransfersModel &a, const TransfersModel &b) {
    return a.status == b.status && a.imgSent == b.imgSent && a.imgSize == b.imgSize &&
           a.isUpload == b.isUpload && a.title == b.title && a.path == b.path && a.savePath == b.savePath &&
           a.modifyTime == b.modifyTime;
}

QStringList idsOf(const QList<TransfersModel> &records) {
    QStringList ids;
    ids.reserve(records.size());
    for (const TransfersModel &record : records)
        ids << record.id;
    return ids;
}

bool hasRepeats(const QStringList &ids) {
    QSet<QString> seen;
    seen.reserve(ids.size());
    for (const QString &id : ids) {
        if (seen.contains(id))
            return true;
        seen.insert(id);
    }
    return false;
}

} // namespace

TransferListModel::TransferListModel(TransfersProvider &provider, AppEvents &events, TransferRows::View view,
                                     QObject *parent)
    : QAbstractTableModel(parent)
    , m_provider(provider)
    , m_events(events)
    , m_view(view) {
    QList<qsizetype> sources;
    m_rows = viewRecords(&sources);
    rememberSourceLayout(std::move(sources));
    connect(&m_provider, &TransfersProvider::changed, this, &TransferListModel::refresh);
}

QList<TransfersModel> TransferListModel::viewRecords(QList<qsizetype> *sources) const {
    const QList<TransfersModel> &list = m_provider.transferList();
    QList<std::pair<qint64, qsizetype>> keyed;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (TransferRows::shows(m_view, list[i].status))
            keyed.append({creationKey(list[i]), i});
    }
    // Newest first; records created at the same moment keep the queue's order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<TransfersModel> records;
    records.reserve(keyed.size());
    sources->clear();
    sources->reserve(keyed.size());
    for (const auto &[key, source] : keyed) {
        records.append(list[source]);
        sources->append(source);
    }
    return records;
}

bool TransferListModel::sameSourceLayout() const {
    const QList<TransfersModel> &list = m_provider.transferList();
    if (list.size() != m_sourceLayout.size())
        return false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const SourceEntry &entry = m_sourceLayout[i];
        if (list[i].id != entry.id || list[i].modifyTime != entry.modifyTime ||
            TransferRows::shows(m_view, list[i].status) != entry.shown)
            return false;
    }
    return true;
}

void TransferListModel::rememberSourceLayout(QList<qsizetype> sources) {
    const QList<TransfersModel> &list = m_provider.transferList();
    m_sourceLayout.clear();
    m_sourceLayout.reserve(list.size());
    for (const TransfersModel &record : list)
        m_sourceLayout.append({record.id, record.modifyTime, TransferRows::shows(m_view, record.status)});
    m_rowSources = std::move(sources);
}

void TransferListModel::refresh() {
    if (sameSourceLayout()) {
        const QList<TransfersModel> &list = m_provider.transferList();
        reportChangedRows([&](qsizetype row) -> const TransfersModel & { return list[m_rowSources[row]]; });
        return;
    }
    QList<qsizetype> sources;
    QList<TransfersModel> fresh = viewRecords(&sources);
    rememberSourceLayout(std::move(sources));
    const QStringList oldIds = idsOf(m_rows);
    const QStringList newIds = idsOf(fresh);

    if (oldIds != newIds) {
        if (hasRepeats(oldIds) || hasRepeats(newIds)) {
            beginResetModel();
            m_rows = std::move(fresh);
            endResetModel();
            return;
        }
        const QSet<QString> oldSet(oldIds.cbegin(), oldIds.cend());
        const QSet<QString> newSet(newIds.cbegin(), newIds.cend());
        QStringList keptInOldOrder;
        for (const QString &id : oldIds)
            if (newSet.contains(id))
                keptInOldOrder << id;
        QStringList keptInNewOrder;
        for (const QString &id : newIds)
            if (oldSet.contains(id))
                keptInNewOrder << id;
        if (keptInOldOrder != keptInNewOrder) {
            beginResetModel();
            m_rows = std::move(fresh);
            endResetModel();
            return;
        }
        // Rows that left the view, from the bottom up so the rows above keep their numbers.
        for (qsizetype row = m_rows.size() - 1; row >= 0; --row) {
            if (newSet.contains(m_rows[row].id))
                continue;
            beginRemoveRows({}, int(row), int(row));
            m_rows.removeAt(row);
            endRemoveRows();
        }
        // Rows that came into it, top down: each lands where the fresh order puts it.
        for (qsizetype row = 0; row < fresh.size(); ++row) {
            if (oldSet.contains(fresh[row].id))
                continue;
            beginInsertRows({}, int(row), int(row));
            m_rows.insert(row, fresh[row]);
            endInsertRows();
        }
    }

    // Same rows in the same order now.
    reportChangedRows([&](qsizetype row) -> const TransfersModel & { return fresh[row]; });
}

void TransferListModel::reportChangedRows(
    const std::function<const TransfersModel &(qsizetype row)> &recordFor) {
    // Neighbouring changed rows are reported as one range.
    qsizetype first = -1;
    for (qsizetype row = 0; row <= m_rows.size(); ++row) {
        const bool changed = row < m_rows.size() && !sameRow(m_rows[row], recordFor(row));
        if (changed) {
            m_rows[row] = recordFor(row);
            if (first < 0)
                first = row;
        } else if (first >= 0) {
            emit dataChanged(index(int(first), 0), index(int(row - 1), ColumnCount - 1));
            first = -1;
        }
    }
}

int TransferListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TransferListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TransferListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TransfersModel &record = m_rows.at(index.row());
    switch (role) {
    case StatusRole:
        return record.status;
    case IdRole:
        return record.id;
    case FileKindRole:
        return index.column() == FileColumn ? QVariant::fromValue(TransferRows::fileKind(record.path))
                                            : QVariant();
    case ProgressRole:
        if (index.column() != StatusColumn ||
            !TransferRows::finishedText(record.imgSent, record.imgSize, record.isUpload).isEmpty())
            return {};
        return TransferRows::progressFraction(record.imgSent, record.imgSize);
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        break;
    default:
        return {};
    }
    switch (index.column()) {
    case FileColumn:
        return TransferRows::fileName(record.title);
    case TypeColumn:
        return TransferRows::taskType(record.isUpload);
    case TimeColumn:
        return TransferRows::modifyTimeText(record.modifyTime.value_or(QString()));
    case StatusColumn: {
        const QString finished = TransferRows::finishedText(record.imgSent, record.imgSize, record.isUpload);
        return finished.isEmpty() ? TransferRows::percentText(record.imgSent, record.imgSize) : finished;
    }
    default:
        return {};
    }
}

QVariant TransferListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TypeColumn:
        return u"任务类型"_s;
    case TimeColumn:
        return u"修改时间"_s;
    case StatusColumn:
        return u"状态"_s;
    case ActionColumn:
        return u"操作"_s;
    default:
        return QString();
    }
}

QString TransferListModel::localFolder(const TransfersModel &record) {
    // A download's path names the cloud-disk file or the URL; the file on this machine is its
    // destination.
    const QString local = record.isUpload ? record.path : record.savePath;
    if (local.isEmpty())
        return {};
    return QFileInfo(local).absolutePath();
}

void TransferListModel::trigger(int row, TransferRows::Action action) {
    if (row < 0 || row >= m_rows.size())
        return;
    // A copy: the actions below change the list the row lives in.
    const TransfersModel record = m_rows.at(row);
    switch (action) {
    case TransferRows::Action::Open:
        openFolder(record);
        break;
    case TransferRows::Action::Resume:
        m_provider.retryTask(record.id);
        break;
    case TransferRows::Action::Remove:
        m_provider.removeTask(record.id);
        m_provider.flush();
        break;
    }
}

void TransferListModel::openFolder(const TransfersModel &record) {
    const QString folder = localFolder(record);
    if (!folder.isEmpty())
        ManageImageUtils::openFolder(m_events, folder);
}
