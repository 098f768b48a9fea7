/*
 * Keeps the loaded messages in one sorted list, with a hash from message id to row beside it.
 * Searches by sequence rest on the sort order and run through the binary search in insertionRow();
 * searches by id rest on the hash, which reindex() rewrites from the first shifted row. Pages
 * enter through prependOlder(), single messages through upsert(), which also places what a page
 * holds beyond the oldest loaded row. The hash is brought up to date before the closing model
 * signal, because slots answering that signal may look rows up.
 */
#include "chatkit/core/messageListModel.h"

#include <algorithm>
#include <limits>

namespace chatkit {

int MessageListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.message.text;
    case MessageIdRole:
        return row.message.msgID;
    case RevisionRole:
        return row.revision;
    case SequenceRole:
        return row.message.seq;
    default:
        return {};
    }
}

const QList<im::ImMessage> MessageListModel::messages() const {
    QList<im::ImMessage> all;
    all.reserve(m_rows.size());
    for (const Row &row : m_rows)
        all.append(row.message);
    return all;
}

int MessageListModel::rowOf(const QString &msgID) const {
    return m_rowById.value(msgID, -1);
}

int MessageListModel::rowOfSeq(qint64 seq) const {
    // Unnumbered messages have no sequence to tell them apart, so zero or less finds nothing.
    if (seq <= 0)
        return -1;
    const int at = insertionRow(seq);
    return at < m_rows.size() && m_rows.at(at).message.seq == seq ? at : -1;
}

std::optional<im::ImMessage> MessageListModel::oldestSequenced() const {
    // Unnumbered rows sort last, so an unnumbered first row means that no numbered one is loaded.
    if (m_rows.isEmpty() || m_rows.first().message.seq <= 0)
        return std::nullopt;
    return m_rows.first().message;
}

std::optional<im::ImMessage> MessageListModel::newestSequenced() const {
    // Unnumbered rows compare as the maximum, so this search stops at the first of them, or at the
    // end. With sequences 5, 8, 0 it gives 2, and row 1 holds the newest.
    const int end = insertionRow(std::numeric_limits<qint64>::max());
    if (end == 0)
        return std::nullopt;
    return m_rows.at(end - 1).message;
}

int MessageListModel::prependOlder(const QList<im::ImMessage> &messages) {
    QList<im::ImMessage> fresh;
    for (const im::ImMessage &message : messages) {
        if (!m_rowById.contains(message.msgID) && message.seq > 0)
            fresh.append(message);
    }
    std::sort(fresh.begin(), fresh.end(), [](const auto &a, const auto &b) { return a.seq < b.seq; });
    // unique() compares neighbours only; the sort has just put repeats of a message with equal
    // sequences side by side.
    fresh.erase(std::unique(fresh.begin(), fresh.end(),
                            [](const auto &a, const auto &b) { return a.msgID == b.msgID; }),
                fresh.end());
    const std::optional<im::ImMessage> oldest = oldestSequenced();
    // What is not older than the oldest loaded message belongs elsewhere: placed one by one.
    QList<im::ImMessage> later;
    if (oldest) {
        // With 10 and 12 loaded, a page of 8, 9, 11 splits before 11: 8 and 9 go in front as one
        // block, 11 goes through upsert() to land between the loaded rows.
        const auto split = std::partition_point(fresh.begin(), fresh.end(),
                                                [&](const im::ImMessage &m) { return m.seq < oldest->seq; });
        later = QList<im::ImMessage>(split, fresh.end());
        fresh.erase(split, fresh.end());
    }
    if (!fresh.isEmpty()) {
        beginInsertRows({}, 0, int(fresh.size()) - 1);
        QList<Row> rows;
        rows.reserve(fresh.size() + m_rows.size());
        for (const im::ImMessage &message : std::as_const(fresh))
            rows.append({message, m_nextRevision++});
        rows.append(m_rows);
        m_rows = std::move(rows);
        reindex(0);
        endInsertRows();
    }
    for (const im::ImMessage &message : std::as_const(later))
        upsert(message);
    return int(fresh.size() + later.size());
}

int MessageListModel::upsert(const im::ImMessage &given) {
    im::ImMessage message = given;
    const int existing = rowOf(message.msgID);
    // What this device learnt about a message stays with it when the service sends it again.
    if (existing >= 0 && message.localCustomData.isEmpty())
        message.localCustomData = m_rows.at(existing).message.localCustomData;
    if (existing >= 0) {
        const bool staysPut = m_rows.at(existing).message.seq == message.seq;
        if (staysPut) {
            m_rows[existing] = {message, m_nextRevision++};
            const QModelIndex at = index(existing);
            emit dataChanged(at, at);
            return existing;
        }
        // A changed sequence means a changed place, typically a sent message that got its number.
        // The old row goes first, so that the search below runs on a sorted list and the id is
        // never held twice.
        remove(message.msgID);
    }
    const int row = message.seq > 0 ? insertionRow(message.seq) : int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.insert(row, {message, m_nextRevision++});
    reindex(row);
    endInsertRows();
    return row;
}

void MessageListModel::remove(const QString &msgID) {
    const int row = rowOf(msgID);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    m_rowById.remove(msgID);
    reindex(row);
    endRemoveRows();
}

// The revision counter runs on, so a message loaded again gets a number it never had and can't
// match a height cached earlier.
void MessageListModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_rowById.clear();
    endResetModel();
}

int MessageListModel::insertionRow(qint64 seq) const {
    // Sequenced rows ascend; unnumbered rows (seq 0) sort after every number.
    const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), seq, [](const Row &row, qint64 wanted) {
        const qint64 own = row.message.seq > 0 ? row.message.seq : std::numeric_limits<qint64>::max();
        return own < wanted;
    });
    return int(at - m_rows.cbegin());
}

// Rows before `from` keep their numbers. A removed id must be taken out of the hash separately, as
// this only writes the ids still present.
void MessageListModel::reindex(int from) {
    for (int row = from; row < m_rows.size(); ++row)
        m_rowById.insert(m_rows.at(row).message.msgID, row);
}

} // namespace chatkit
