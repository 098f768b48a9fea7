/*
 * Presents the queue's records that belong to one view, sorted and kept in step with the
 * provider's changed signal. Each signal takes one of two paths: if the queue's layout is the one
 * last remembered, the rows take over new values through their stored queue positions; otherwise
 * the view is filtered, sorted and replaced. The remembered layout and the row positions describe
 * the same moment and must be stored together. Cells are read from the model's own rows, while
 * retrying and removing go to the provider by record id.
 */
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
    // The 0 for a missing time is never used as a key, because isNumber stays false in that case.
    const qint64 micros = record.modifyTime ? record.modifyTime->toLongLong(&isNumber) : 0;
    // Records without a usable time sort after every dated one.
    return isNumber ? micros : std::numeric_limits<qint64>::min();
}

// What a row shows; two records equal here paint the same row.
bool sameRow(const TransfersModel &a, const TransfersModel &b) {
    // A field newly shown by data() must be added here, or records that differ only in it count as
    // the same row. The id is left out since it is the row key.
    return a.status == b.status && a.imgSent == b.imgSent && a.imgSize == b.imgSize &&
           a.isUpload == b.isUpload && a.title == b.title && a.path == b.path && a.savePath == b.savePath &&
           a.modifyTime == b.modifyTime;
}

} // namespace

TransferListModel::TransferListModel(TransfersProvider &provider, AppEvents &events, TransferRows::View view,
                                     QObject *parent)
    : TransferListModel(std::make_unique<Rows>(), provider, events, view, parent) {}

// The base class needs the loader while it is constructed, before any member exists, so the loader
// is made first and passed in. Moving the pointer into m_rows afterwards leaves the loader where
// it is, and the base's reference stays valid.
TransferListModel::TransferListModel(std::unique_ptr<Rows> rows, TransfersProvider &provider,
                                     AppEvents &events, TransferRows::View view, QObject *parent)
    : PagedListModel(*rows, parent, ColumnCount)
    , m_provider(provider)
    , m_events(events)
    , m_view(view)
    , m_rows(std::move(rows)) {
    // Key and comparison are set before the first rows go in.
    m_rows->setRowKey([](const TransfersModel &record) { return record.id; }, sameRow);
    QList<qsizetype> sources;
    m_rows->replaceRows(viewRecords(&sources));
    rememberSourceLayout(std::move(sources));
    connect(&m_provider, &TransfersProvider::changed, this, &TransferListModel::refresh);
}

// Overwrites sources, which must not be null, with one queue position per returned record. Only
// pairs of time and position are sorted, and records are copied once the order is known: times 5,
// 9, 5 at positions 0, 1, 2 give the positions 1, 0, 2.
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
        // A status change matters only if it moves the record into or out of this view. Progress
        // is not compared, which keeps progress reports on the cheap path.
        if (list[i].id != entry.id || list[i].modifyTime != entry.modifyTime ||
            TransferRows::shows(m_view, list[i].status) != entry.shown)
            return false;
    }
    return true;
}

// Must run on the same queue list that sources was built from. Hidden records are remembered too,
// because adding, removing or moving one shifts the positions of the shown ones.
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
        // The positions are valid here because the layout was just found unchanged.
        m_rows->renewRows([&](qsizetype row) -> const TransfersModel & { return list[m_rowSources[row]]; });
        return;
    }
    QList<qsizetype> sources;
    QList<TransfersModel> fresh = viewRecords(&sources);
    rememberSourceLayout(std::move(sources));
    m_rows->replaceRows(std::move(fresh));
}

QVariant TransferListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !holds(index.row()))
        return {};
    const TransfersModel &record = m_rows->rows().at(index.row());
    switch (role) {
    case StatusRole:
        return record.status;
    case IdRole:
        return record.id;
    case FileKindRole:
        return index.column() == FileColumn ? QVariant::fromValue(TransferRows::fileKind(record.path))
                                            : QVariant();
    case ProgressRole:
        // The status text below makes the same finishedText test, so a row has either a progress
        // fraction or a finished text, not both.
        if (index.column() != StatusColumn ||
            !TransferRows::finishedText(record.imgSent, record.imgSize, record.isUpload).isEmpty())
            return {};
        return TransferRows::progressFraction(record.imgSent, record.imgSize);
    case Qt::DisplayRole:
    // The tooltip repeats the cell's text in full.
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
    // The action column has no text.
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
    // Worked out from the text alone, so the file need not exist: "/home/me/pics/a.jpg" gives
    // "/home/me/pics".
    return QFileInfo(local).absolutePath();
}

// The provider is addressed by record id, since a row of this view is not a position in the queue.
// A row that no longer exists is ignored.
void TransferListModel::trigger(int row, TransferRows::Action action) {
    if (!holds(row))
        return;
    // A copy: the actions below change the list the row lives in.
    const TransfersModel record = m_rows->rows().at(row);
    switch (action) {
    case TransferRows::Action::Open:
        openFolder(record);
        break;
    case TransferRows::Action::Resume:
        m_provider.retryTask(record.id);
        break;
    case TransferRows::Action::Remove:
        m_provider.removeTask(record.id);
        // Follows the removal so that the stored list is brought up to date without the record.
        m_provider.flush();
        break;
    }
}

void TransferListModel::openFolder(const TransfersModel &record) {
    const QString folder = localFolder(record);
    // A record without a local path opens nothing and shows no toast.
    if (!folder.isEmpty())
        ManageImageUtils::openFolder(m_events, folder);
}
