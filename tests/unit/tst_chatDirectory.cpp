/*
 * Checks how a chat directory turns a backend's friends or groups into one flat list of rows and
 * what a tap on each kind of row does. Each test fills a fake backend, builds a state on it for
 * contacts or groups, and waits for reload before it reads anything, since the rows come from that
 * call. The rows are flattened to strings so that order, headers and names are compared in one go.
 * Taps are then judged by what the fake recorded: counters, opened chats and error toasts.
 */
#include "provider/chat/chatDirectoryState.h"
#include "provider/chat/pinyinIndex.h"

#include "fakeChatBackend.h"
#include "testEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The id goes into both the info and its profile. An omitted remark stays empty, which lets the
// nickname, or failing that the id, show through.
im::ImFriendInfo person(const QString &id, const QString &nickName, const QString &remark = {}) {
    im::ImFriendInfo info;
    info.userID = id;
    info.friendRemark = remark;
    info.userProfile = {id, nickName, {}};
    return info;
}

// The list as a reader sees it: headers as "[X]", top entries as "@name", names as they are.
QStringList shown(const ChatDirectoryState &state) {
    QStringList rows;
    for (int index = 0; index < state.rowCount(); ++index) {
        const ChatDirectoryState::Row &row = state.row(index);
        switch (row.kind) {
        case ChatDirectoryState::RowKind::Header:
            rows.append(u'[' + row.tag + u']');
            break;
        case ChatDirectoryState::RowKind::TopEntry:
            rows.append(u'@' + row.name);
            break;
        case ChatDirectoryState::RowKind::Entry:
            rows.append(row.name);
            break;
        }
    }
    return rows;
}

} // namespace

class ChatDirectoryTest : public QObject {
    Q_OBJECT
private slots:
    void tags_data();
    void tags();
    void contactsAreFiledByPinyin();
    void noFriendsLeavesTheTopEntries();
    void groupsWithoutDiscussions();
    void tappingOpensTheRightChat();
};

// Each row pairs a name with its one-character section. Only the first character decides: "123摄影"
// goes to "#" despite the Chinese after the digits, and the accent of "É" is dropped to give "E".
void ChatDirectoryTest::tags_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tag");
    QTest::newRow("张") << u"张三"_s << u"Z"_s;
    QTest::newRow("安") << u"安琪"_s << u"A"_s;
    QTest::newRow("Latin") << u"lily"_s << u"L"_s;
    QTest::newRow("digit") << u"123摄影"_s << u"#"_s;
    QTest::newRow("emoji") << u"😀小王"_s << u"#"_s;
    QTest::newRow("blank") << u"  "_s << u"#"_s;
    QTest::newRow("accented") << u"Émile"_s << u"E"_s;
}

void ChatDirectoryTest::tags() {
    QFETCH(QString, name);
    QFETCH(QString, tag);
    QCOMPARE(PinyinIndex::tag(name), tag);
}

void ChatDirectoryTest::contactsAreFiledByPinyin() {
    FakeChatBackend backend;
    // Given out of order on purpose. 小王 has the remark 赵老师 and so moves to Z, behind 张三 (zhang
    // before zhao); t5 has no name at all and is filed by its id under T; 包子 (bao) precedes Bob
    // within B.
    backend.friendList = {person(u"t1"_s, u"张三"_s), person(u"t2"_s, u"007号"_s),
                          person(u"t3"_s, u"Bob"_s),  person(u"t4"_s, u"小王"_s, u"赵老师"_s),
                          person(u"t5"_s, QString()), person(u"t6"_s, u"包子"_s)};
    ChatDirectoryState state(backend, ChatDirectoryState::Kind::Contacts);
    QCoro::waitFor(state.reload());
    // The remark wins over the nickname, the user id stands in for a missing name; "#" after Z.
    QCOMPARE(shown(state),
             (QStringList{u"@我的群聊"_s, u"@客服兼CEO"_s, u"[B]"_s, u"包子"_s, u"Bob"_s, u"[T]"_s, u"t5"_s,
                          u"[Z]"_s, u"张三"_s, u"赵老师"_s, u"[#]"_s, u"007号"_s}));
    QCOMPARE(state.tags(), (QStringList{u"B"_s, u"T"_s, u"Z"_s, u"#"_s}));
    QCOMPARE(state.emptyText(), QString());
}

void ChatDirectoryTest::noFriendsLeavesTheTopEntries() {
    FakeChatBackend backend;
    ChatDirectoryState state(backend, ChatDirectoryState::Kind::Contacts);
    QCoro::waitFor(state.reload());
    QCOMPARE(shown(state), (QStringList{u"@我的群聊"_s, u"@客服兼CEO"_s}));
    // The two fixed entries do not count as contacts, so the empty text is set although the list
    // has rows.
    QCOMPARE(state.emptyText(), u"无联系人"_s);
}

void ChatDirectoryTest::groupsWithoutDiscussions() {
    FakeChatBackend backend;
    ChatDirectoryState state(backend, ChatDirectoryState::Kind::Groups);
    QCoro::waitFor(state.reload());
    QCOMPARE(state.emptyText(), u"暂无群聊"_s);
    // The same state is reloaded with three groups. The one whose id starts with "im_discuss_" is
    // left out, and g9 has no name, so its id is shown and filed under G.
    backend.groupList = {{u"@MLRD#1"_s, u"婚纱照"_s, u"Work"_s, {}, {}, 2},
                         {u"im_discuss_77"_s, u"讨论组"_s, u"Private"_s, {}, {}, 3},
                         {u"g9"_s, QString(), u"Public"_s, {}, {}, 5}};
    QCoro::waitFor(state.reload());
    QCOMPARE(shown(state), (QStringList{u"[G]"_s, u"g9"_s, u"[H]"_s, u"婚纱照"_s}));
    QCOMPARE(state.emptyText(), QString());
}

void ChatDirectoryTest::tappingOpensTheRightChat() {
    FakeChatBackend backend;
    backend.friendList = {person(u"txim5"_s, u"小林"_s, u"林老师"_s)};
    ChatDirectoryState contacts(backend, ChatDirectoryState::Kind::Contacts);
    QCoro::waitFor(contacts.reload());
    // Rows are addressed by position, headers included: 0 and 1 are the top entries, 2 is the
    // header, 3 is the friend.
    QCoro::waitFor(contacts.activate(0));
    QCOMPARE(backend.groupListOpened, 1);
    QCoro::waitFor(contacts.activate(1));
    QCOMPARE(backend.customerServiceOpened, 1);
    QCoro::waitFor(contacts.activate(2)); // a header does nothing
    QVERIFY(backend.openedChats.isEmpty());
    QCoro::waitFor(contacts.activate(3));
    QCOMPARE(backend.openedChats.size(), 1);
    QCOMPARE(backend.openedChats.first().conversationID, u"c2c_txim5"_s);
    QCOMPARE(backend.openedChats.first().userID, u"txim5"_s);
    QCOMPARE(backend.openedChats.first().showName, u"林老师"_s);

    backend.groupList = {{u"g1"_s, u"群一"_s, u"Public"_s, {}, {}, 2}};
    ChatDirectoryState groups(backend, ChatDirectoryState::Kind::Groups);
    QCoro::waitFor(groups.reload());
    // Groups have no top entries, so row 0 is the header and row 1 the group. Nothing is set in
    // lookedUp yet, so the lookup fails and a toast appears instead of a chat.
    QCoro::waitFor(groups.activate(1));
    QCOMPARE(backend.errorToasts, QStringList{u"会话不存在"_s});
    im::ImConversation found;
    found.conversationID = u"group_g1"_s;
    found.type = im::ImConversationType::group;
    found.groupID = u"g1"_s;
    backend.lookedUp = found;
    // The same tap succeeds once the fake can find the conversation, so the earlier failure was
    // not remembered.
    QCoro::waitFor(groups.activate(1));
    QCOMPARE(backend.openedChats.last().conversationID, u"group_g1"_s);
}

// The test class is declared in a .cpp file, so the .moc include after this macro supplies the
// meta-object through which QTest finds the slots.
TW_TEST_GUILESS_MAIN(ChatDirectoryTest)
#include "tst_chatDirectory.moc"
