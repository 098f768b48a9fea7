#pragma once

#include <QAbstractListModel>
#include <QCoro/QCoroTask>

class ChatBackend;

// The contact list and the group list: names filed under the first letter of their pinyin
// (A…Z, then "#"), a header row before the first name of each letter, and for contacts the fixed
// top entries ("我的群聊", "客服兼CEO") before everything. Groups of "im_discuss_" are never
// listed. A Qt model the painted list shows; tapping a row goes through `activate`.
class ChatDirectoryState : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { Contacts, Groups };
    enum class RowKind { TopEntry, Header, Entry };
    enum Role { RowKindRole = Qt::UserRole + 1, TagRole, NameRole, FaceUrlRole, IdRole };

    struct Row {
        RowKind kind = RowKind::Entry;
        QString tag;  // "@" for top entries, the letter for headers and entries
        QString name; // the shown name (the header's letter)
        QString faceUrl;
        QString id; // user id, group id, or the top entry's id ("groupList", "customerService")
        QString nickName;
        QString friendRemark;
    };

    // `backend` must outlive the state.
    ChatDirectoryState(ChatBackend &backend, Kind kind, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const Row &row(int index) const { return m_rows.at(index); }
    // "无联系人" / "暂无群聊" when there is nobody to list (top entries aside), else empty.
    QString emptyText() const;
    // The letters present, in order, for a side index.
    QStringList tags() const;

    QCoro::Task<void> reload();
    // Opens what the row stands for: a top entry's page, a one-to-one chat, a group's chat.
    QCoro::Task<void> activate(int index);

private:
    void setEntries(QList<Row> entries);

    ChatBackend &m_backend;
    const Kind m_kind;
    QList<Row> m_rows;
    int m_entries = 0;
    quint64 m_generation = 0;
};
