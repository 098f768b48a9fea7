// Read receipts in a group over the real chat SDK: the seller's message in the demo group
// "demo_clients" reads "未读" until the other member opens the group, then "全部已读" without the
// seller asking.
#include "provider/chat/appChatBackend.h"
#include "provider/chat/messageHistory.h"
#include "provider/common/appEvents.h"

#include "imTestClient.h"
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

im::ImConversation clientsGroup() {
    im::ImConversation conversation =
        ImTest::groupConversation(u"demo_clients"_s); // the seller and the buyer
    conversation.groupType = u"Work"_s;
    return conversation;
}

struct Side {
    ImTest::Client client;
    AppEvents events;
    AppChatBackend backend;
    MessageHistory history;
    Side(SandboxProcess &sandbox, const QString &user)
        : client(sandbox, user)
        , backend(*client.manager, events)
        , history(backend, clientsGroup(), true) {}
};

QString statusOf(const MessageHistory &history, const QString &msgID) {
    const int row = history.model().rowOf(msgID);
    return row < 0 ? u"(missing)"_s : history.readStatus(history.model().message(row));
}

} // namespace

class GroupReceiptsTest : public QObject {
    Q_OBJECT
private slots:
    void theSenderSeesTheGroupRead() {
        QTemporaryDir folder;
        SandboxProcess sandbox(folder.filePath(u"data"_s));
        QVERIFY2(sandbox.isReady(), qPrintable(sandbox.errorString()));
        Side seller(sandbox, u"txim10001"_s);
        QVERIFY(seller.client.ok());
        QVERIFY(QCoro::waitFor(seller.history.open()));
        // The seeded welcome was read by everyone.
        const QString welcome = seller.history.model().messages().last().msgID;
        QTRY_COMPARE(statusOf(seller.history, welcome), u"全部已读"_s);

        QVERIFY(QCoro::waitFor(seller.history.sendText(u"今晚八点直播选片"_s)));
        const QString sent = seller.history.model().messages().last().msgID;
        QTRY_COMPARE(statusOf(seller.history, sent), u"未读"_s);

        // The buyer opens the group, which marks it read.
        Side buyer(sandbox, u"txim20001"_s);
        QVERIFY(buyer.client.ok());
        QVERIFY(QCoro::waitFor(buyer.history.open()));
        QTRY_COMPARE(statusOf(seller.history, sent), u"全部已读"_s);
        QCOMPARE(statusOf(buyer.history, sent), QString()); // not the buyer's own
    }
};

TW_TEST_GUILESS_MAIN(GroupReceiptsTest)
#include "tst_groupReceipts.moc"
