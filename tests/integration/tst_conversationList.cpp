// The shared conversation list against a real chat service: it loads itself when the SDK logs in,
// pages without gaps or repeats, follows new messages, pinning and deletion, and empties when the
// session is taken over elsewhere.
#include "imTestClient.h"
#include "provider/chat/conversationListController.h"
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace im;

namespace {

const QString reader = u"txim30001"_s;

QString peer(int i) {
    return u"txim4%1"_s.arg(i, 4, 10, QChar(u'0'));
}

QStringList ids(const QList<ImConversation> &conversations) {
    QStringList result;
    for (const ImConversation &conversation : conversations)
        result << conversation.conversationID;
    return result;
}

} // namespace

class TestConversationList : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;

    void sendFrom(const QString &from, const QString &text) {
        const QJsonObject sent = ImTest::post(*m_sandbox, u"sandbox/chat/send"_s,
                                              {{u"from"_s, from}, {u"to"_s, reader}, {u"text"_s, text}});
        QVERIFY2(!sent.isEmpty(), "the sandbox did not send the message");
    }

private slots:
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
        // Seven one-to-one conversations, the last written one most recent.
        for (int i = 1; i <= 7; ++i)
            sendFrom(peer(i), u"你好 %1"_s.arg(i));
    }

    void followsTheServiceFromLoginToKickOff() {
        ImManager sdk;
        ConversationListController list(sdk, 3);
        QSignalSpy changes(&list, &ConversationListController::changed);
        QVERIFY(QCoro::waitFor(sdk.initSDK(ImTest::appId(*m_sandbox), ImTest::options(*m_sandbox))));
        QVERIFY(QCoro::waitFor(sdk.login(reader, ImTest::userSig(*m_sandbox, reader))).ok());

        // The login loads the first page by itself, newest first.
        QTRY_COMPARE(list.conversations().size(), 3);
        QCOMPARE(list.conversations().first().userID, peer(7));
        QVERIFY(list.hasMore());

        // Paging reaches every conversation once.
        while (list.hasMore())
            QVERIFY(QCoro::waitFor(list.loadMore()));
        const QStringList all = ids(list.conversations());
        QCOMPARE(all.size(), 7);
        QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), 7);
        QCOMPARE(list.conversations().last().userID, peer(1));
        QVERIFY(!QCoro::waitFor(list.loadMore()));

        // A new message moves its conversation to the top; pinning puts one above it. The move
        // comes as that row leaving and entering at the top, the other rows untouched.
        QSignalSpy resets(&list.list(), &PagedList::rowsReset);
        QSignalSpy inserted(&list.list(), &PagedList::rowsInserted);
        QSignalSpy removed(&list.list(), &PagedList::rowsRemoved);
        sendFrom(peer(2), u"还在吗"_s);
        QTRY_COMPARE(list.conversations().first().userID, peer(2));
        QCOMPARE(list.conversations().size(), 7);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first(), (QList<QVariant>{5, 1}));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first(), (QList<QVariant>{0, 1}));
        const QString pinned = u"c2c_"_s + peer(5);
        QVERIFY(QCoro::waitFor(list.setPinned(pinned, true)).ok());
        QTRY_COMPARE(list.conversations().first().conversationID, pinned);
        QCOMPARE(list.conversations().at(1).userID, peer(2));
        sendFrom(peer(3), u"新消息"_s);
        QTRY_COMPARE(list.conversations().at(1).userID, peer(3));
        QCOMPARE(list.conversations().first().conversationID, pinned);

        // Deleting takes the row out.
        const QString deleted = u"c2c_"_s + peer(1);
        QVERIFY(QCoro::waitFor(list.deleteConversation(deleted)).ok());
        QTRY_VERIFY(!ids(list.conversations()).contains(deleted));
        QCOMPARE(list.conversations().size(), 6);
        QVERIFY(changes.size() > 0);

        // Another device takes the session over: nothing of this user stays listed.
        ImTest::Client elsewhere(*m_sandbox, reader);
        QVERIFY(elsewhere.ok());
        QTRY_VERIFY(list.conversations().isEmpty());
    }

    // A reload while a page is on its way wins: the late page does not mix into the new list.
    void reloadDropsAPageOfTheEarlierList() {
        ImManager sdk;
        QVERIFY(QCoro::waitFor(sdk.initSDK(ImTest::appId(*m_sandbox), ImTest::options(*m_sandbox))));
        QVERIFY(QCoro::waitFor(sdk.login(reader, ImTest::userSig(*m_sandbox, reader))).ok());
        ConversationListController list(sdk, 2);
        QVERIFY(QCoro::waitFor(list.reload()));
        QCOMPARE(list.conversations().size(), 2);
        QCoro::Task<bool> late = list.loadMore();
        QVERIFY(QCoro::waitFor(list.reload()));
        QVERIFY(!QCoro::waitFor(std::move(late)));
        QCOMPARE(list.conversations().size(), 2);
        QVERIFY(list.hasMore());
    }
};

TW_TEST_GUILESS_MAIN(TestConversationList)
#include "tst_conversationList.moc"
