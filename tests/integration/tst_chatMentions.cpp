// Mentions and replies between two sessions in an order group, through the chat page's state over
// the real chat SDK: the owner may mention everybody and the member may not, a mention waits in the
// member's conversation as "[有人@我]" until it is read, and a reply's quote arrives and leads back.
#include "models/txim/messageReplyData.h"
#include "provider/chat/appChatBackend.h"
#include "provider/chat/chatPageState.h"
#include "provider/chat/conversationListState.h"
#include "provider/chat/messageHistory.h"
#include "provider/common/appEvents.h"

#include "chatPageSession.h"
#include "im/imConversationManager.h"
#include "imTestClient.h"
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString orderGroup = u"@MLRD#1001"_s; // demo order 1001: seller 10001 owns it, buyer 20001

struct Side : ChatPageSession {
    using ChatPageSession::ChatPageSession;
    QStringList candidateIds() const {
        QStringList ids;
        for (const auto &[id, name] : state.history()->mentionCandidates())
            ids << id;
        return ids;
    }
};

} // namespace

class ChatMentionsTest : public QObject {
    Q_OBJECT
private slots:
    void mentionsAndRepliesBetweenTwoSessions() {
        QTemporaryDir folder;
        SandboxProcess sandbox(folder.filePath(u"data"_s));
        QVERIFY2(sandbox.isReady(), qPrintable(sandbox.errorString()));
        Side seller(sandbox, u"txim10001"_s);
        Side buyer(sandbox, u"txim20001"_s);
        QVERIFY(seller.client.ok() && buyer.client.ok());
        seller.state.open(ImTest::groupConversation(orderGroup));
        QTRY_VERIFY(!seller.candidateIds().isEmpty());
        QCOMPARE(seller.candidateIds(), (QStringList{im::ImAt::atAll, u"txim20001"_s}));
        // The buyer has not opened the conversation: the mention waits there.
        QVERIFY(QCoro::waitFor(seller.state.history()->sendText(u"@买家 样片已上传"_s, {u"txim20001"_s})));
        QTRY_COMPARE(ConversationListState::mentionMark(
                         QCoro::waitFor(buyer.client->conversationManager().getConversation(
                                            ImTest::groupConversation(orderGroup).conversationID))
                             .data),
                     u"[有人@我]"_s);

        // Opening it reads it, and the mark is gone.
        buyer.state.open(ImTest::groupConversation(orderGroup));
        MessageHistory &history = *buyer.state.history();
        QTRY_VERIFY(history.model().rowCount() > 0);
        // A member may mention the others, not everybody.
        QTRY_VERIFY(!buyer.candidateIds().isEmpty());
        QCOMPARE(buyer.candidateIds(), QStringList{u"txim10001"_s});
        QTRY_COMPARE(ConversationListState::mentionMark(
                         QCoro::waitFor(buyer.client->conversationManager().getConversation(
                                            ImTest::groupConversation(orderGroup).conversationID))
                             .data),
                     QString());

        // The buyer replies to it; the seller's copy carries the quote, which leads back.
        const im::ImMessage mentioned = history.model().message(history.model().rowCount() - 1);
        QCOMPARE(mentioned.atUserList, QStringList{u"txim20001"_s});
        history.setReplyTarget(mentioned.msgID);
        QVERIFY(QCoro::waitFor(history.sendText(u"收到"_s)));
        MessageHistory &sellers = *seller.state.history();
        QTRY_COMPARE(sellers.model().message(sellers.model().rowCount() - 1).text, u"收到"_s);
        const std::optional<MessageReplyData> quote = MessageReplyData::fromCloudCustomData(
            sellers.model().message(sellers.model().rowCount() - 1).cloudCustomData);
        QVERIFY(quote);
        QCOMPARE(quote->messageID, mentioned.msgID);
        QCOMPARE(quote->messageAbstract, u"@买家 样片已上传"_s);
        QCOMPARE(QCoro::waitFor(sellers.locateQuoted(*quote)), std::optional<QString>(mentioned.msgID));
        // The open conversation is marked read as the reply arrives; that request is answered
        // before the next one on the same connection, so nothing is left in flight at the end.
        QTRY_COMPARE(QCoro::waitFor(seller.client->conversationManager().getConversation(
                                        ImTest::groupConversation(orderGroup).conversationID))
                         .data.unreadCount,
                     0);
    }
};

TW_TEST_GUILESS_MAIN(ChatMentionsTest)
#include "tst_chatMentions.moc"
