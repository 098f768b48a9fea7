// The join requests of the demo group "demo_clients" handled by its owner through the chat page's
// state over the real chat SDK: the banner counts down as they are answered, an accepted user
// becomes a member and a refused one does not, a new request raises the count at once, and only
// the owner may answer.
#include "provider/chat/appChatBackend.h"
#include "provider/chat/chatPageState.h"
#include "provider/common/appEvents.h"

#include "chatPageSession.h"
#include "imTestClient.h"
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString clientsGroup = u"demo_clients"_s; // owner: the demo seller; the buyer a member

QStringList members(ImTest::Client &client) {
    const auto page = QCoro::waitFor(client->groupManager().getGroupMemberList(clientsGroup, u"0"_s, 100));
    QStringList ids;
    for (const im::ImGroupMemberInfo &member : page.data.memberInfoList)
        ids << member.userID;
    return ids;
}

using Side = ChatPageSession;

} // namespace

class ChatJoinRequestsTest : public QObject {
    Q_OBJECT
private slots:
    void theOwnerAnswersTheDemoGroupsRequests() {
        QTemporaryDir folder;
        SandboxProcess sandbox(folder.filePath(u"data"_s));
        QVERIFY2(sandbox.isReady(), qPrintable(sandbox.errorString()));
        Side seller(sandbox, u"txim10001"_s);
        QVERIFY(seller.client.ok());
        seller.state.open(ImTest::groupConversation(clientsGroup));
        QTRY_COMPARE(seller.state.joinRequestBanner(), u"2 条入群请求"_s);
        QCOMPARE(seller.state.joinRequests().first().fromUser, u"txim20003"_s);
        QCOMPARE(seller.state.joinRequests().first().requestMsg, u"想加入交流群看看样片"_s);
        QVERIFY(!seller.state.joinRequests().first().fromUserNickName.isEmpty());

        QVERIFY(QCoro::waitFor(seller.state.handleJoinRequest(u"txim20003"_s, true)));
        QCOMPARE(seller.state.joinRequestBanner(), u"1 条入群请求"_s);
        QVERIFY(QCoro::waitFor(seller.state.handleJoinRequest(u"txim20004"_s, false)));
        QCOMPARE(seller.state.joinRequestBanner(), QString());
        const QStringList now = members(seller.client);
        QVERIFY2(now.contains(u"txim20003"_s), qPrintable(now.join(u", "_s)));
        QVERIFY(!now.contains(u"txim20004"_s));

        // Handled requests stay handled: the list asked again holds none pending.
        QCoro::waitFor(seller.state.refreshJoinRequests());
        QCOMPARE(seller.state.pendingJoinRequests(), 0);

        // A request arriving while the page is open is counted without asking.
        ImTest::post(
            sandbox, u"sandbox/chat/group_request"_s,
            {{u"from"_s, u"txim20005"_s}, {u"groupID"_s, clientsGroup}, {u"wording"_s, u"想进群"_s}});
        QTRY_COMPARE(seller.state.joinRequestBanner(), u"1 条入群请求"_s);

        // A member who does not own the group cannot answer it.
        Side buyer(sandbox, u"txim20001"_s);
        QVERIFY(buyer.client.ok());
        const auto refused =
            QCoro::waitFor(buyer.client->groupManager().acceptGroupApplication(clientsGroup, u"txim20005"_s));
        QCOMPARE(refused.code, 10007);
        // Nor can the owner answer a request that is not there.
        const auto missing = QCoro::waitFor(
            seller.client->groupManager().refuseGroupApplication(clientsGroup, u"txim20004"_s));
        QCOMPARE(missing.code, 30001);
        QCOMPARE(seller.state.pendingJoinRequests(), 1);
    }
};

TW_TEST_GUILESS_MAIN(ChatJoinRequestsTest)
#include "tst_chatJoinRequests.moc"
