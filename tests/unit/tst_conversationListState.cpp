/*
 * Checks how one im::ImConversation is turned into what its row in the list shows: whether it is
 * listed at all, its mention mark, badge and summary, and also where the context menu opens. The
 * functions under test are called on ConversationListState itself, without an instance, so a test
 * builds a conversation, passes it in and compares the result. Qt Test runs a slot once per row of
 * the slot with the same name plus _data, and the columns are fetched by name.
 */
#include "provider/chat/conversationListState.h"

#include "testEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;

class ConversationListStateTest : public QObject {
    Q_OBJECT
private slots:
    // A conversationID is not enough for a row. Either a userID or a groupID makes the
    // conversation listed, and both variants start from the same unlisted one.
    void onlyConversationsWithAGroupOrAPeerAreListed() {
        im::ImConversation nobody;
        nobody.conversationID = u"c2c_"_s;
        QVERIFY(!ConversationListState::isListed(nobody));
        im::ImConversation peer = nobody;
        peer.userID = u"txim2"_s;
        QVERIFY(ConversationListState::isListed(peer));
        im::ImConversation group = nobody;
        group.groupID = u"@MLRD#1"_s;
        QVERIFY(ConversationListState::isListed(group));
    }

    void unreadMentionsMarkTheRow_data() {
        QTest::addColumn<QList<int>>("atTypes");
        QTest::addColumn<QString>("mark");
        QTest::newRow("none") << QList<int>{} << QString();
        QTest::newRow("me") << QList<int>{1} << u"[有人@我]"_s;
        QTest::newRow("everybody") << QList<int>{2} << u"[@所有人]"_s;
        // Type 3 gives the same mark as type 1, so being named personally outranks the call to
        // everybody.
        QTest::newRow("everybody and me in one") << QList<int>{3} << u"[有人@我]"_s;
        QTest::newRow("everybody, later me") << QList<int>{2, 1} << u"[有人@我]"_s;
    }
    void unreadMentionsMarkTheRow() {
        QFETCH(QList<int>, atTypes);
        QFETCH(QString, mark);
        im::ImConversation conversation;
        conversation.groupID = u"@TGS#1"_s;
        qint64 seq = 0;
        // Entries are numbered from 1 in column order, so {2, 1} becomes {1, 2} followed by {2,
        // 1}: everybody first, then me.
        for (int atType : atTypes)
            conversation.groupAtInfoList.append({++seq, atType});
        QCOMPARE(ConversationListState::mentionMark(conversation), mark);
    }

    void menuIsClampedToTheWindow_data() {
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<QPoint>("menu");
        QTest::newRow("inside") << QPoint(100, 200) << QPoint(100, 200);
        // In the 1000 by 600 window the menu may start at 920, 470 at the latest, which leaves 80
        // to the right and 130 below. The click at 995, 595 is pulled back on both axes.
        QTest::newRow("bottom right corner") << QPoint(995, 595) << QPoint(920, 470);
        // Each axis is clamped separately: x moves from 990 to 920 while y stays 10.
        QTest::newRow("right edge") << QPoint(990, 10) << QPoint(920, 10);
        QTest::newRow("exactly at the limit") << QPoint(920, 470) << QPoint(920, 470);
    }
    void menuIsClampedToTheWindow() {
        QFETCH(QPoint, click);
        QFETCH(QPoint, menu);
        QCOMPARE(ConversationListState::menuPosition(click, QSize(1000, 600)), menu);
    }

    void mutedConversationsShowADot_data() {
        QTest::addColumn<int>("recvOpt");
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("dot");
        QTest::addColumn<bool>("bellOff");
        QTest::newRow("notified, unread") << 0 << 3 << 3 << false << false;
        QTest::newRow("notified, read") << 0 << 0 << 0 << false << false;
        // A muted conversation reports count 0 despite 3 unread messages and sets the dot instead.
        // The crossed bell depends on recvOpt alone, so it also shows in the read row below.
        QTest::newRow("muted, unread") << 2 << 3 << 0 << true << true;
        QTest::newRow("muted, read") << 1 << 0 << 0 << false << true;
    }
    void mutedConversationsShowADot() {
        QFETCH(int, recvOpt);
        QFETCH(int, unread);
        QFETCH(int, count);
        QFETCH(bool, dot);
        QFETCH(bool, bellOff);
        im::ImConversation conversation;
        conversation.recvOpt = recvOpt;
        conversation.unreadCount = unread;
        const ConversationListState::Badge badge = ConversationListState::badgeOf(conversation);
        QCOMPARE(badge.count, count);
        QCOMPARE(badge.dotOnly, dot);
        QCOMPARE(badge.bellOff, bellOff);
    }

    // The checks build on each other: fields set earlier stay set, and last is assigned to the
    // conversation again after each change. Together they show the precedence of draft over
    // revoked message over message content.
    void summaries() {
        im::ImConversation conversation;
        conversation.type = im::ImConversationType::group;
        im::ImMessage last;
        last.elemType = im::ImElemType::custom;
        last.customData = u"group_create"_s;
        last.nickName = u"小林"_s;
        conversation.lastMessage = last;
        QCOMPARE(ConversationListState::summaryOf(conversation), u"小林：群聊创建成功！"_s);
        last.customData = u"plain"_s;
        // Once the message is our own, the nickname prefix disappears although the group and
        // nickName are unchanged.
        last.isSelf = true;
        conversation.lastMessage = last;
        QCOMPARE(ConversationListState::summaryOf(conversation), u"[自定义]"_s);
        // The revoked status replaces the content text. It addresses the user as the one who
        // revoked because isSelf is still true from above.
        last.status = im::ImMessageStatus::revoked;
        conversation.lastMessage = last;
        QCOMPARE(ConversationListState::summaryOf(conversation), u"您撤回了一条消息"_s);
        conversation.draftText = u"还没写完"_s;
        QCOMPARE(ConversationListState::summaryOf(conversation), u"[草稿] 还没写完"_s);
    }

    void builtInKindsSummarise_data() {
        QTest::addColumn<int>("elemType");
        QTest::addColumn<QString>("summary");
        QTest::newRow("picture") << int(im::ImElemType::image) << u"小林：[图片]"_s;
        QTest::newRow("file") << int(im::ImElemType::file) << u"小林：[文件]"_s;
        QTest::newRow("place") << int(im::ImElemType::location) << u"小林：[位置]"_s;
        QTest::newRow("sticker") << int(im::ImElemType::face) << u"小林：[表情]"_s;
        // The column holds plain int so that a row can carry 4 directly; the cast in the test
        // turns it into an ImElemType.
        QTest::newRow("a kind the client does not know (sound)") << 4 << u"小林：[未知消息]"_s;
    }
    void builtInKindsSummarise() {
        QFETCH(int, elemType);
        QFETCH(QString, summary);
        im::ImConversation conversation;
        conversation.type = im::ImConversationType::group;
        im::ImMessage last;
        last.elemType = im::ImElemType(elemType);
        last.nickName = u"小林"_s;
        // Picture, file and place details are filled in for each row, so the summary has to be
        // chosen by elemType. The file name and the place description must not appear in it.
        last.imageElem.fileName = u"样片.jpg"_s;
        last.fileElem.fileName = u"合同.pdf"_s;
        last.locationElem.desc = u"西湖/////杭州"_s;
        conversation.lastMessage = last;
        QCOMPARE(ConversationListState::summaryOf(conversation), summary);
    }
};

TW_TEST_GUILESS_MAIN(ConversationListStateTest)
#include "tst_conversationListState.moc"
