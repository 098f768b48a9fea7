#pragma once

#include "im/imTypes.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <optional>

namespace chatkit {

// The loaded messages of one conversation, one row each, oldest first: the messages the service
// numbered in sequence order, then those still without a sequence (sending or failed) in the
// order they were written. A message id is held once, so a page that overlaps what is loaded or
// an event that repeats a message never shows it twice. Every change of a row moves its revision
// on, which tells the painting side that its cached height is stale.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { MessageIdRole = Qt::UserRole + 1, RevisionRole, SequenceRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const im::ImMessage &message(int row) const { return m_rows.at(row).message; }
    quint64 revision(int row) const { return m_rows.at(row).revision; }
    const QList<im::ImMessage> messages() const;
    // -1 when the message is not loaded.
    int rowOf(const QString &msgID) const;
    int rowOfSeq(qint64 seq) const;
    // The oldest loaded message the service numbered; nothing while none is.
    std::optional<im::ImMessage> oldestSequenced() const;
    std::optional<im::ImMessage> newestSequenced() const;

    // Messages of an older page, in any order: those not held yet are put in sequence order
    // before the loaded rows (one insertion). Answers how many were new.
    int prependOlder(const QList<im::ImMessage> &messages);
    // A new or changed message: it replaces the row with its id (moving it when it got its
    // sequence meanwhile), else it is put where its sequence belongs; a replacement without local
    // custom data keeps the row's. Answers its row.
    int upsert(const im::ImMessage &message);
    void remove(const QString &msgID);
    void clear();

private:
    struct Row {
        im::ImMessage message;
        quint64 revision = 0;
    };
    // Where a message with `seq` goes among the rows (sequenced rows ascending, then unnumbered).
    int insertionRow(qint64 seq) const;
    void reindex(int from);

    QList<Row> m_rows;
    QHash<QString, int> m_rowById;
    quint64 m_nextRevision = 1;
};

} // namespace chatkit
