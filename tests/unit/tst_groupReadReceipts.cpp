// Read receipts of own messages in a group: the status column's "N人已读" / "全部已读" / "未读" from
// the service's counts, only for the group types that have receipts and with read status on, and
// counted again when a member reads.
#include "provider/chat/messageHistory.h"

#include "fakeChatBackend.h"
#include "testEnvironment.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

im::ImConversation groupConversation(const QString &type) {
    im::ImConversation conversation;
    conversation.conversationID = u"group_g1"_s;
    conversation.type = im::ImConversationType::group;
    conversation.groupID = u"g1"_s;
    conversation.groupType = type;
    return conversation;
}

QString statusOf(const MessageHistory &history, const QString &msgID) {
    return history.readStatus(history.model().message(history.model().rowOf(msgID)));
}

void settle() {
    for (int turn = 0; turn < 5; ++turn)
        QTest::qWait(5);
}

} // namespace

class GroupReadReceiptsTest : public QObject {
    Q_OBJECT
private slots:
    void statusTexts_data() {
        QTest::addColumn<QString>("groupType");
        QTest::addColumn<bool>("showReadStatus");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("text");
        QTest::newRow("some read") << u"Work"_s << true << 2 << 3 << u"2人已读"_s;
        QTest::newRow("all read") << u"Work"_s << true << 5 << 0 << u"全部已读"_s;
        QTest::newRow("none read") << u"Work"_s << true << 0 << 5 << u"未读"_s;
        QTest::newRow("alone in the group") << u"Work"_s << true << 0 << 0 << QString();
        QTest::newRow("meeting") << u"Meeting"_s << true << 1 << 1 << u"1人已读"_s;
        QTest::newRow("public") << u"Public"_s << true << 1 << 1 << u"1人已读"_s;
        QTest::newRow("a chat room has none") << u"AVChatRoom"_s << true << 1 << 1 << QString();
        QTest::newRow("read status off") << u"Work"_s << false << 1 << 1 << QString();
    }
    void statusTexts() {
        QFETCH(QString, groupType);
        QFETCH(bool, showReadStatus);
        QFETCH(int, read);
        QFETCH(int, unread);
        QFETCH(QString, text);
        FakeChatBackend backend;
        backend.fill(4); // 1 and 3 are own
        backend.groupReads = {{u"s1"_s, {read, unread}}, {u"s3"_s, {read, unread}}};
        MessageHistory history(backend, groupConversation(groupType), showReadStatus);
        QVERIFY(QCoro::waitFor(history.open()));
        QCOMPARE(statusOf(history, u"s3"_s), text);
        QCOMPARE(statusOf(history, u"s1"_s), text);
        QCOMPARE(statusOf(history, u"s2"_s), QString()); // someone else's
        // Only own messages are asked about, and none at all without receipts.
        if (text.isEmpty() && read + unread > 0)
            QVERIFY(backend.receiptRequests.isEmpty());
        else
            QCOMPARE(backend.receiptRequests, (QList<QStringList>{{u"s3"_s, u"s1"_s}}));
    }

    void aMemberReadingCountsAgain() {
        FakeChatBackend backend;
        backend.fill(6); // 1, 3 and 5 are own
        backend.groupReads = {{u"s1"_s, {2, 0}}, {u"s3"_s, {1, 1}}, {u"s5"_s, {0, 2}}};
        MessageHistory history(backend, groupConversation(u"Work"_s), true);
        QVERIFY(QCoro::waitFor(history.open()));
        QCOMPARE(statusOf(history, u"s5"_s), u"未读"_s);
        QCOMPARE(statusOf(history, u"s3"_s), u"1人已读"_s);
        QCOMPARE(statusOf(history, u"s1"_s), u"全部已读"_s);

        // Someone read up to 4: only own messages up to there that some still miss are asked again.
        backend.groupReads[u"s3"_s] = {2, 0};
        const qsizetype before = backend.receiptRequests.size();
        emit backend.readReceiptReceived({u"group_g1"_s, u"txim2"_s, 4});
        settle();
        QCOMPARE(backend.receiptRequests.mid(before), (QList<QStringList>{{u"s3"_s}}));
        QCOMPARE(statusOf(history, u"s3"_s), u"全部已读"_s);
        QCOMPARE(statusOf(history, u"s5"_s), u"未读"_s);

        // The user's own reading elsewhere and other conversations change nothing.
        emit backend.readReceiptReceived({u"group_g1"_s, backend.self, 6});
        emit backend.readReceiptReceived({u"group_g2"_s, u"txim2"_s, 6});
        settle();
        QCOMPARE(backend.receiptRequests.size(), before + 1);
    }

    void aSentMessageIsCounted() {
        FakeChatBackend backend;
        MessageHistory history(backend, groupConversation(u"Work"_s), true);
        QVERIFY(QCoro::waitFor(history.open()));
        backend.groupReads.insert(u"local1"_s, {0, 3});
        QVERIFY(QCoro::waitFor(history.sendText(u"大家好"_s)));
        settle();
        QCOMPARE(statusOf(history, u"local1"_s), u"未读"_s);
    }
};

TW_TEST_GUILESS_MAIN(GroupReadReceiptsTest)
#include "tst_groupReadReceipts.moc"
