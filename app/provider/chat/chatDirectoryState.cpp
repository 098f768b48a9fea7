/*
 * Turns the backend's friends or joined groups into a flat list model. A backend signal or a
 * caller starts reload(), which awaits the answer, maps it to rows without a tag and hands them to
 * setEntries(). That method tags and sorts them, puts in the header rows and replaces m_rows under
 * a model reset. data(), tags() and emptyText() read the finished rows, and activate() turns a row
 * index into a backend action. A generation counter lets only the newest reload write its answer.
 */
#include "provider/chat/chatDirectoryState.h"

#include "provider/chat/chatBackend.h"
#include "provider/chat/pinyinIndex.h"
#include "utils/taskUtils.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The order of the candidates is the order of preference; when all are empty the result is an
// empty string.
QString firstNonEmpty(std::initializer_list<QString> candidates) {
    for (const QString &candidate : candidates) {
        if (!candidate.isEmpty())
            return candidate;
    }
    return {};
}

} // namespace

ChatDirectoryState::ChatDirectoryState(ChatBackend &backend, Kind kind, QObject *parent)
    : QAbstractListModel(parent)
    , m_backend(backend)
    , m_kind(kind) {
    connect(&m_backend, &ChatBackend::resynced, this, [this] { runFor(this, reload()); });
    if (m_kind == Kind::Contacts)
        connect(&m_backend, &ChatBackend::friendsChanged, this, [this] { runFor(this, reload()); });
    // Gives a contact list its top entries before any answer has arrived. Nothing in the
    // constructor starts a reload.
    setEntries({});
}

int ChatDirectoryState::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatDirectoryState::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    case RowKindRole:
        return int(row.kind);
    case TagRole:
        return row.tag;
    case FaceUrlRole:
        return row.faceUrl;
    case IdRole:
        return row.id;
    default:
        return {};
    }
}

QString ChatDirectoryState::emptyText() const {
    // m_entries leaves out headers and top entries. A contact list without friends still has two
    // rows, so testing m_rows would hide the text.
    if (m_entries > 0)
        return {};
    return m_kind == Kind::Contacts ? u"无联系人"_s : u"暂无群聊"_s;
}

QStringList ChatDirectoryState::tags() const {
    QStringList letters;
    for (const Row &row : m_rows) {
        if (row.kind == RowKind::Header)
            letters.append(row.tag);
    }
    return letters;
}

void ChatDirectoryState::setEntries(QList<Row> entries) {
    // Within a letter, names go by their pinyin, so 张 and 赵 stand where a reader looks for them.
    QList<std::pair<QString, Row>> keyed;
    keyed.reserve(entries.size());
    for (Row &entry : entries) {
        entry.tag = PinyinIndex::tag(entry.name);
        // The sort key is built once per entry, not in every comparison, and lower-cased so that
        // case does not affect the order.
        keyed.append({PinyinIndex::latin(entry.name).toLower(), std::move(entry)});
    }
    // Entries with the same tag and key keep the order the backend gave them, so a reload does not
    // shuffle namesakes.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.second.tag != b.second.tag)
            return PinyinIndex::tagBefore(a.second.tag, b.second.tag);
        return a.first < b.first;
    });
    QList<Row> rows;
    if (m_kind == Kind::Contacts) {
        rows.append({RowKind::TopEntry, u"@"_s, u"我的群聊"_s, {}, u"groupList"_s, {}, {}});
        rows.append({RowKind::TopEntry, u"@"_s, u"客服兼CEO"_s, {}, u"customerService"_s, {}, {}});
    }
    QString tag;
    // A header goes in wherever the tag differs from the one before, which needs the sorted order
    // above. Contacts tagged A, A, B give 2 top entries, header A, 2 entries, header B and 1
    // entry: 7 rows, while m_entries is 3.
    for (auto &[key, entry] : keyed) {
        if (entry.tag != tag) {
            tag = entry.tag;
            rows.append({RowKind::Header, tag, tag, {}, {}, {}, {}});
        }
        rows.append(std::move(entry));
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_entries = int(keyed.size());
    endResetModel();
}

QCoro::Task<void> ChatDirectoryState::reload() {
    // Each call takes a new number, so when two reloads overlap the older one finds a mismatch
    // after its await and drops its answer.
    const quint64 generation = ++m_generation;
    QPointer<ChatDirectoryState> self(this);
    QList<Row> entries;
    if (m_kind == Kind::Contacts) {
        auto task = m_backend.friends();
        const im::ImResult<QList<im::ImFriendInfo>> friends = co_await task;
        // `self` is tested first because reading m_generation needs a living object. A failed
        // answer leaves the present rows in place.
        if (!self || generation != m_generation || !friends.ok())
            co_return;
        for (const im::ImFriendInfo &person : friends.data)
            entries.append({RowKind::Entry,
                            {},
                            firstNonEmpty({person.friendRemark, person.userProfile.nickName, person.userID}),
                            person.userProfile.faceUrl,
                            person.userID,
                            person.userProfile.nickName,
                            person.friendRemark});
    } else {
        auto task = m_backend.joinedGroups();
        const im::ImResult<QList<im::ImGroupInfo>> groups = co_await task;
        if (!self || generation != m_generation || !groups.ok())
            co_return;
        for (const im::ImGroupInfo &group : groups.data) {
            // The marker counts anywhere in the ID, not just at its start.
            if (group.groupID.contains(u"im_discuss_"_s))
                continue;
            entries.append({RowKind::Entry,
                            {},
                            firstNonEmpty({group.groupName, group.groupID}),
                            group.faceUrl,
                            group.groupID,
                            {},
                            {}});
        }
    }
    setEntries(std::move(entries));
}

QCoro::Task<void> ChatDirectoryState::activate(int index) {
    if (index < 0 || index >= m_rows.size())
        co_return;
    // A copy, because a reload may replace m_rows while the group lookup below is awaited.
    const Row row = m_rows.at(index);
    if (row.kind == RowKind::Header)
        co_return;
    if (row.kind == RowKind::TopEntry) {
        if (row.id == u"groupList"_s)
            m_backend.openGroupList();
        else
            m_backend.openCustomerServiceChat();
        co_return;
    }
    if (m_kind == Kind::Contacts) {
        im::ImConversation conversation;
        // The conversation is put together from the row itself, so opening a contact needs no
        // query, unlike a group.
        conversation.conversationID = u"c2c_"_s + row.id;
        conversation.type = im::ImConversationType::c2c;
        conversation.userID = row.id;
        conversation.showName = row.friendRemark.isEmpty() ? row.nickName : row.friendRemark;
        conversation.faceUrl = row.faceUrl;
        m_backend.openChat(conversation);
        co_return;
    }
    // The state may be destroyed during the await, so what follows uses this local reference and
    // not the member.
    ChatBackend &backend = m_backend;
    auto task = backend.conversation(u"group_"_s + row.id);
    const im::ImResult<im::ImConversation> found = co_await task;
    if (found.ok())
        backend.openChat(found.data);
    else
        backend.showErrorToast(found.desc);
}
