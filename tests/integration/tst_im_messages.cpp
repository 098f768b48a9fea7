// Chat traffic against a real sandbox: order groups reach exactly their members, unread counts
// follow messages and reading, friend requests, history paging, revoke and reactions, and the
// per-user conversation settings.
#include "imTestClient.h"
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace im;

namespace {
// The seller and the buyer belong to orderGroup and the outsider does not; the delivery, refusal
// and mention checks depend on that.
const QString seller = u"txim10001"_s;
const QString buyer = u"txim20001"_s;
const QString outsider = u"txim20002"_s;
const QString orderGroup = u"@MLRD#1001"_s; // demo order 1001: seller 10001, buyer 20001
} // namespace

// The tests share one sandbox and run in declared order, so what one leaves behind is there for
// the next. They cope by comparing with a starting value, by settling a conversation first or by
// creating groups of their own. Most checks look at two paths: the signal pushed to a client, and
// the reply when the same state is asked for.
class TestImMessages : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;

private slots:
    // A failure here makes Qt Test skip all other slots, so none of them has to check the sandbox
    // again.
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
    }

    void orderGroupReachesOnlyItsMembers() {
        ImTest::Client sending(*m_sandbox, seller);
        ImTest::Client member(*m_sandbox, buyer);
        ImTest::Client other(*m_sandbox, outsider);
        QVERIFY(sending.ok() && member.ok() && other.ok());
        QSignalSpy atMember(&member->messageManager(), &ImMessageManager::recvNewMessage);
        QSignalSpy atOther(&other->messageManager(), &ImMessageManager::recvNewMessage);
        // The sender has a spy too: its own message must come back as the result of the send and
        // not also as a new message.
        QSignalSpy atSender(&sending->messageManager(), &ImMessageManager::recvNewMessage);

        const ImResult<ImMessage> created = sending->messageManager().createTextMessage(u"3 张原图已上传"_s);
        QVERIFY(created.ok());
        // An empty receiver together with a group id addresses the group. The call blocks by
        // running the event loop, so the member's signal may arrive before it returns.
        const ImResult<ImMessage> sent = QCoro::waitFor(
            sending->messageManager().sendMessage(created.data, {}, orderGroup, ImPriority::high));
        QVERIFY2(sent.ok(), qPrintable(sent.desc));
        QCOMPARE(sent.data.groupID, orderGroup);
        QCOMPARE(sent.data.status, ImMessageStatus::sent);
        // The service numbers the messages of a conversation from 1; the member must see the same
        // number further down.
        QVERIFY(sent.data.seq >= 1);

        // wait() needs a further signal and would time out if the message is already here, so the
        // size is checked first.
        QVERIFY(atMember.size() == 1 || atMember.wait(3000));
        const auto message = atMember.first().first().value<ImMessage>();
        QCOMPARE(message.text, u"3 张原图已上传"_s);
        QCOMPARE(message.conversationID, u"group_"_s + orderGroup);
        QCOMPARE(message.sender, seller);
        QVERIFY(!message.isSelf);
        QCOMPARE(message.seq, sent.data.seq);
        // That nothing arrives cannot be waited for as an event, so a wrong delivery gets 300 ms
        // to show up.
        QTest::qWait(300);
        QCOMPARE(atOther.size(), 0);
        QCOMPARE(atSender.size(), 0);

        // Resending the same message after an unclear failure stores it once.
        const ImResult<ImMessage> again =
            QCoro::waitFor(sending->messageManager().sendMessage(created.data, {}, orderGroup));
        // created.data still carries the message id it got at creation, so the service recognises
        // it and answers with the number it has already given out.
        QCOMPARE(again.data.seq, sent.data.seq);

        // Neither an outsider nor a message for two targets gets through.
        const ImResult<ImMessage> intruding = QCoro::waitFor(other->messageManager().sendMessage(
            other->messageManager().createTextMessage(u"x"_s).data, {}, orderGroup));
        // The same 10007 comes back further down when a member mentions everybody and when a peer
        // revokes somebody else's message.
        QCOMPARE(intruding.code, 10007);
        const ImResult<ImMessage> ambiguous =
            QCoro::waitFor(sending->messageManager().sendMessage(created.data, buyer, orderGroup));
        // Receiver and group are both set, so the target is unclear and the message is refused
        // instead of one being picked.
        QCOMPARE(ambiguous.code, ImCode::invalidParameters);
        QCOMPARE(sending->messageManager().createTextMessage({}).code, ImCode::invalidParameters);
    }

    void unreadCountsFollowMessagesAndReading() {
        ImTest::Client reader(*m_sandbox, u"txim20003"_s);
        QVERIFY(reader.ok());
        const QString group = u"@MLRD#1004"_s; // seller 10001, buyer 20003
        const QString conversation = u"group_"_s + group;
        // Other conversations may already have unread messages, so the total is checked as a
        // difference to this value.
        const int before = reader->totalUnread();
        QSignalSpy totals(&reader->conversationManager(),
                          &ImConversationManager::totalUnreadMessageCountChanged);
        QSignalSpy changed(&reader->conversationManager(), &ImConversationManager::conversationChanged);
        for (int i = 0; i < 3; ++i)
            ImTest::sendAs(*m_sandbox, seller, group, u"消息 %1"_s.arg(i));
        QTRY_COMPARE(reader->totalUnread(), before + 3);
        QCOMPARE(totals.last().first().toInt(), before + 3);
        // One change is signalled per message. The conversation's own count is compared with 3
        // outright, so this group must have nothing unread when the test starts.
        QTRY_COMPARE(changed.size(), 3);
        QCOMPARE(changed.last().first().value<QList<ImConversation>>().first().unreadCount, 3);

        const ImResult<ImConversation> record =
            QCoro::waitFor(reader->conversationManager().getConversation(conversation));
        QCOMPARE(record.data.unreadCount, 3);
        // The loop counts from 0, so the third and newest message is number 2.
        QCOMPARE(record.data.lastMessage->text, u"消息 2"_s);
        QCOMPARE(QCoro::waitFor(reader->conversationManager().getTotalUnreadMessageCount()).data, before + 3);

        QVERIFY(
            QCoro::waitFor(reader->conversationManager().cleanConversationUnreadMessages(conversation)).ok());
        // The client's total follows by a pushed event, so it is waited for; the conversation's
        // count below is asked for and can be compared at once.
        QTRY_COMPARE(reader->totalUnread(), before);
        QCOMPARE(QCoro::waitFor(reader->conversationManager().getConversation(conversation)).data.unreadCount,
                 0);

        // Own messages never count as unread.
        QVERIFY(QCoro::waitFor(reader->messageManager().sendMessage(
                                   reader->messageManager().createTextMessage(u"收到"_s).data, {}, group))
                    .ok());
        // With one more message in the group the total asked from the service is still the
        // starting value.
        QCOMPARE(QCoro::waitFor(reader->conversationManager().getTotalUnreadMessageCount()).data, before);
    }

    void mentionsWaitInTheConversationUntilRead() {
        ImTest::Client owner(*m_sandbox, seller);
        ImTest::Client member(*m_sandbox, buyer);
        QVERIFY(owner.ok() && member.ok());
        const QString conversation = u"group_"_s + orderGroup;
        // The first test left an unread message in this group. Reading everything first gives the
        // mention list a defined, empty start, so the count of 2 below holds.
        QVERIFY(
            QCoro::waitFor(member->conversationManager().cleanConversationUnreadMessages(conversation)).ok());
        QSignalSpy arrived(&member->messageManager(), &ImMessageManager::recvNewMessage);
        // Without a receiver the text goes to the order group; with one, the group stays empty and
        // it becomes a one-to-one message. That lets the last check reuse it for a mention outside
        // a group.
        const auto send = [&](const QString &text, const QStringList &at, ImTest::Client &from,
                              const QString &receiver = {}) {
            return QCoro::waitFor(
                from->messageManager().sendMessage(from->messageManager().createTextAtMessage(text, at).data,
                                                   receiver, receiver.isEmpty() ? orderGroup : QString()));
        };

        const ImResult<ImMessage> toMe = send(u"@买家 看下样片"_s, {buyer}, owner);
        QVERIFY2(toMe.ok(), qPrintable(toMe.desc));
        QCOMPARE(toMe.data.atUserList, QStringList{buyer});
        QVERIFY(arrived.size() == 1 || arrived.wait(3000));
        QCOMPARE(arrived.first().first().value<ImMessage>().atUserList, QStringList{buyer});
        // ImAt::atAll stands in the list in place of a user id, so everybody is addressed through
        // the same parameter.
        const ImResult<ImMessage> toAll = send(u"@所有人 明天拍摄"_s, {ImAt::atAll}, owner);
        QVERIFY2(toAll.ok(), qPrintable(toAll.desc));

        // The member's conversation holds both, the sender's none.
        ImConversation record =
            QCoro::waitFor(member->conversationManager().getConversation(conversation)).data;
        QCOMPARE(record.groupAtInfoList.size(), 2);
        QCOMPARE(record.groupAtInfoList.at(0).seq, toMe.data.seq);
        // The entries are in sending order, and the type tells them apart: 1 for the mention of
        // this member, 2 for the one of everybody.
        QCOMPARE(record.groupAtInfoList.at(0).atType, 1);
        QCOMPARE(record.groupAtInfoList.at(1).atType, 2);
        // The owner sent both messages, and the mention of everybody must not count for its own
        // sender.
        QVERIFY(QCoro::waitFor(owner->conversationManager().getConversation(conversation))
                    .data.groupAtInfoList.isEmpty());
        // Reading the conversation settles them.
        QVERIFY(
            QCoro::waitFor(member->conversationManager().cleanConversationUnreadMessages(conversation)).ok());
        record = QCoro::waitFor(member->conversationManager().getConversation(conversation)).data;
        QVERIFY(record.groupAtInfoList.isEmpty());

        // Everybody only from the owner or an admin; only members; only in groups.
        QCOMPARE(send(u"@所有人"_s, {ImAt::atAll}, member).code, 10007);
        // The outsider is a valid account but not in the group, so naming them is refused and no
        // mention is stored.
        QCOMPARE(send(u"@外人"_s, {outsider}, owner).code, ImCode::invalidParameters);
        QCOMPARE(send(u"@你"_s, {buyer}, owner, buyer).code, ImCode::invalidParameters);
    }

    void friendRequestsCarryEveryPendingOne() {
        ImTest::Client target(*m_sandbox, u"txim20005"_s);
        QVERIFY(target.ok());
        QSignalSpy added(&target->friendshipManager(), &ImFriendshipManager::friendApplicationListAdded);
        // Each post is a separate request from another account, so the target gets three signals
        // and not one.
        for (const QString &from : {u"txim20002"_s, u"txim20003"_s, u"txim20004"_s}) {
            ImTest::post(*m_sandbox, u"sandbox/chat/friend_request"_s,
                         {{u"from"_s, from}, {u"to"_s, u"txim20005"_s}, {u"wording"_s, u"你好"_s}});
        }
        QTRY_COMPARE(added.size(), 3);
        // Each signal brings the whole list of pending requests and not just the new one, so the
        // third holds all 3.
        QCOMPARE(added.last().first().value<QList<ImFriendApplication>>().size(), 3);

        const auto applications = QCoro::waitFor(target->friendshipManager().getFriendApplicationList());
        QCOMPARE(applications.data.unreadCount, 3);
        QCOMPARE(applications.data.friendApplicationList.first().addWording, u"你好"_s);

        // Set up before the request is accepted, so that the signal caused by accepting it is not
        // missed.
        QSignalSpy friendsAdded(&target->friendshipManager(), &ImFriendshipManager::friendListAdded);
        QVERIFY(QCoro::waitFor(target->friendshipManager().acceptFriendApplication(u"txim20002"_s)).ok());
        // Marking as read clears the unread count but leaves the requests pending.
        QVERIFY(QCoro::waitFor(target->friendshipManager().setFriendApplicationRead()).ok());
        const auto after = QCoro::waitFor(target->friendshipManager().getFriendApplicationList());
        // One of the three requests was accepted and has left the list, so two remain.
        QCOMPARE(after.data.friendApplicationList.size(), 2);
        QCOMPARE(after.data.unreadCount, 0);
        const auto friends = QCoro::waitFor(target->friendshipManager().getFriendList());
        // The account must start without friends for this count to hold; the one accepted is then
        // the whole list.
        QCOMPARE(friends.data.size(), 1);
        QCOMPARE(friends.data.first().userID, u"txim20002"_s);
        QCOMPARE(friends.data.first().userProfile.nickName, u"周一鸣"_s);
        QTRY_COMPARE(friendsAdded.size(), 1);
    }

    void historyPagesWithoutGapsOrRepeats_data() {
        QTest::addColumn<int>("pageSize");
        // 250 messages in pages of 20 make 12 full pages and one of 10; in pages of 7 they make 35
        // full pages and one of 5. Both end on a partly filled page.
        QTest::newRow("20") << 20;
        QTest::newRow("7") << 7;
    }

    void historyPagesWithoutGapsOrRepeats() {
        QFETCH(int, pageSize);
        // Each page size gets its own group, so the numbers start at 1 again and run to 250 in
        // both rows.
        const QString group = u"history-%1"_s.arg(pageSize);
        ImTest::post(*m_sandbox, u"sandbox/chat/group"_s,
                     {{u"groupID"_s, group},
                      {u"name"_s, u"历史"_s},
                      {u"owner"_s, seller},
                      {u"members"_s, QJsonArray{buyer}}});
        ImTest::post(*m_sandbox, u"sandbox/chat/fill"_s,
                     {{u"groupID"_s, group}, {u"from"_s, seller}, {u"count"_s, 250}});
        ImTest::Client reader(*m_sandbox, buyer);
        QVERIFY(reader.ok());
        const QString conversation = u"group_"_s + group;

        QList<qint64> seqs;
        std::optional<ImMessage> last;
        // Stops a paging that never ends. Pages of 7 need 36 calls plus one that comes back empty,
        // so 100 leaves plenty of room.
        for (int guard = 0; guard < 100; ++guard) {
            const auto page =
                QCoro::waitFor(reader->messageManager().getHistoryMessageList(conversation, pageSize, last));
            QVERIFY(page.ok());
            // The end is recognised by an empty page; a page that is merely shorter than asked for
            // does not stop the loop.
            if (page.data.isEmpty())
                break;
            QVERIFY(page.data.size() <= pageSize);
            for (const ImMessage &message : page.data)
                seqs << message.seq;
            // The last message of a page is its oldest. The next call continues behind it without
            // repeating it.
            last = page.data.last();
        }
        QCOMPARE(seqs.size(), 250);
        // Newest first means index 0 holds 250 and index 249 holds 1. A gap, a repeat or a swap
        // would shift some number and fail here.
        for (int i = 0; i < seqs.size(); ++i)
            QCOMPARE(seqs[i], qint64(250 - i));

        // And forwards from a message in the middle.
        ImMessage middle;
        // The sequence number alone is enough as a starting point; the rest of the message stays
        // empty.
        middle.seq = 100;
        const auto newer = QCoro::waitFor(reader->messageManager().getHistoryMessageList(
            conversation, 5, middle, ImHistoryDirection::newer));
        QCOMPARE(newer.data.size(), 5);
        // Going forwards, the starting message is left out and the order is ascending: after 100
        // come 101 to 105.
        QCOMPARE(newer.data.first().seq, 101);
        QCOMPARE(newer.data.last().seq, 105);
    }

    void revokeAndReactions() {
        ImTest::Client author(*m_sandbox, seller);
        ImTest::Client peer(*m_sandbox, buyer);
        QVERIFY(author.ok() && peer.ok());
        const auto sent = QCoro::waitFor(author->messageManager().sendMessage(
            author->messageManager().createTextMessage(u"发错了"_s).data, buyer, {}));
        QVERIFY(sent.ok());
        // Each side names the conversation after the other, so the author sees c2c_ plus the buyer
        // here and the peer sees c2c_ plus the seller in the signals below.
        QCOMPARE(sent.data.conversationID, u"c2c_"_s + buyer);

        QSignalSpy reactions(&author->messageManager(), &ImMessageManager::messageReactionsChanged);
        QVERIFY(QCoro::waitFor(peer->messageManager().addMessageReaction(sent.data.msgID, u"👍"_s)).ok());
        QTRY_COMPARE(reactions.size(), 1);
        // The signal's first argument is the conversation id and its third the complete list of
        // reactions.
        const auto list = reactions.last().at(2).value<QList<ImReaction>>();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().userIDs, QStringList{buyer});
        QCOMPARE(reactions.last().first().toString(), u"c2c_"_s + buyer);

        // This has to come before the author's own revoke, while the message can still be revoked;
        // the code shows that the peer lacks the right to do so.
        QCOMPARE(QCoro::waitFor(peer->messageManager().revokeMessage(sent.data.msgID)).code, 10007);
        QSignalSpy revoked(&peer->messageManager(), &ImMessageManager::messageRevoked);
        QVERIFY(QCoro::waitFor(author->messageManager().revokeMessage(sent.data.msgID)).ok());
        QTRY_COMPARE(revoked.size(), 1);
        QCOMPARE(revoked.first().at(0).toString(), u"c2c_"_s + seller);
        QCOMPARE(revoked.first().at(1).toString(), sent.data.msgID);
        const auto history =
            QCoro::waitFor(peer->messageManager().getHistoryMessageList(u"c2c_"_s + seller, 1, std::nullopt));
        // Revoking changes the status and does not remove the entry, so the history still has it
        // as the newest message.
        QCOMPARE(history.data.first().status, ImMessageStatus::revoked);
        // The reaction added before the revoke stays attached to the message.
        QCOMPARE(history.data.first().reactions.size(), 1);

        // Read receipts: the peer reads, the author hears of it and the message counts as read.
        QSignalSpy receipts(&author->messageManager(), &ImMessageManager::recvMessageReadReceipts);
        // Clearing the unread count is what makes the service send the receipt, so the spy is set
        // up before it.
        QVERIFY(
            QCoro::waitFor(peer->conversationManager().cleanConversationUnreadMessages(u"c2c_"_s + seller))
                .ok());
        QTRY_COMPARE(receipts.size(), 1);
        QCOMPARE(receipts.first().first().value<ImReadReceipt>().reader, buyer);
        const auto state = QCoro::waitFor(author->messageManager().getMessageReadReceipts({sent.data.msgID}));
        // The message was revoked by now and is still reported as read by the peer.
        QVERIFY(state.data.first().isPeerRead);
    }

    // The service writes its busiest frames as JSON bytes of its own: texts that need escaping
    // come back unchanged in the events (draft, new message) and in the reply.
    void conversationTextsNeedingEscapesArriveUnchanged_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes and backslashes") << u"\"引号\" \\ 反斜杠 \\\""_s;
        QTest::newRow("line breaks and tabs") << u"一\n二\r\n三\t四\b\f"_s;
        // JSON has short escapes for the characters in the row above, but U+0001 and U+001F need
        // the form with four hex digits. U+007F may stand unescaped.
        QTest::newRow("other control characters") << u"a\u0001b\u001fc\u007f"_s;
        // The emoji is a surrogate pair in a QString and four bytes in UTF-8, so code that handles
        // the halves one by one would break it.
        QTest::newRow("outside the basic plane") << u"🙂 汉字 é"_s;
    }
    // Uses the row's text as group name, as draft and as message, so three fields of one
    // conversation have to survive the same frame.
    void conversationTextsNeedingEscapesArriveUnchanged() {
        QFETCH(QString, text);
        // The row's tag becomes part of the group id, for example escapes-line-breaks-and-tabs, so
        // each row works on a fresh group and its unread count starts at 0.
        const QString group =
            u"escapes-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString owner = u"escape-owner"_s, member = u"escape-member"_s;
        ImTest::post(*m_sandbox, u"sandbox/chat/group"_s,
                     {{u"groupID"_s, group},
                      {u"name"_s, text},
                      {u"owner"_s, owner},
                      {u"members"_s, QJsonArray{member}}});
        ImTest::Client reader(*m_sandbox, member);
        QVERIFY(reader.ok());
        auto &conversations = reader->conversationManager();
        QSignalSpy changed(&conversations, &ImConversationManager::conversationChanged);
        const QString conversation = u"group_"_s + group;

        QVERIFY(QCoro::waitFor(conversations.setConversationDraft(conversation, text)).ok());
        QTRY_COMPARE(changed.size(), 1);
        // takeFirst() empties the spy again, so the next wait for one signal means the new message
        // and not the draft.
        const ImConversation drafted = changed.takeFirst().first().value<QList<ImConversation>>().first();
        QCOMPARE(drafted.draftText, text);
        QCOMPARE(drafted.showName, text);

        ImTest::sendAs(*m_sandbox, owner, group, text);
        QTRY_COMPARE(changed.size(), 1);
        const ImConversation delivered = changed.first().first().value<QList<ImConversation>>().first();
        QCOMPARE(delivered.showName, text);
        // The incoming message must not clear the draft, so this event carries both.
        QCOMPARE(delivered.draftText, text);
        QCOMPARE(delivered.unreadCount, 1);
        QCOMPARE(delivered.lastMessage->text, text);

        // Asks for the same conversation, so the texts are also checked in a reply and not just in
        // pushed events.
        const ImResult<ImConversation> record = QCoro::waitFor(conversations.getConversation(conversation));
        QCOMPARE(record.data.showName, text);
        QCOMPARE(record.data.draftText, text);
        QCOMPARE(record.data.lastMessage->text, text);
    }

    void conversationSettingsArePerUser() {
        ImTest::Client user(*m_sandbox, seller);
        QVERIFY(user.ok());
        auto &conversations = user->conversationManager();
        const QString pinned = u"group_@MLRD#1030"_s;
        QVERIFY(QCoro::waitFor(conversations.pinConversation(pinned, true)).ok());
        QVERIFY(QCoro::waitFor(conversations.setConversationDraft(pinned, u"草稿"_s)).ok());
        // "0" asks for the start of the list; later pages are asked for with the nextSeq of the
        // one before.
        const auto first = QCoro::waitFor(conversations.getConversationList(u"0"_s, 10));
        QVERIFY(first.ok());
        // The pinned conversation must come first, whatever the others hold.
        QCOMPARE(first.data.conversationList.first().conversationID, pinned);
        QCOMPARE(first.data.conversationList.first().draftText, u"草稿"_s);
        // The seller has more than ten conversations, so a first page of 10 cannot be the whole
        // list.
        QVERIFY(!first.data.isFinished);

        // All pages together list every conversation once.
        QStringList ids;
        QString next = u"0"_s;
        // The service's isFinished ends the loop. With at least 42 conversations and 10 to a page
        // this takes five pages or more.
        for (bool finished = false; !finished;) {
            const auto page = QCoro::waitFor(conversations.getConversationList(next, 10));
            for (const ImConversation &conversation : page.data.conversationList)
                ids << conversation.conversationID;
            next = page.data.nextSeq;
            finished = page.data.isFinished;
        }
        // The set drops repeated ids, so equal sizes mean that no conversation appeared on two
        // pages.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        QVERIFY(ids.size() >= 42); // the seller's demo orders

        // Deleting hides it until something new arrives.
        QSignalSpy deleted(&conversations, &ImConversationManager::conversationDeleted);
        QSignalSpy reappeared(&conversations, &ImConversationManager::newConversation);
        QVERIFY(QCoro::waitFor(conversations.deleteConversation(pinned)).ok());
        QTRY_COMPARE(deleted.size(), 1);
        // After the deletion the conversation is no longer reported as pinned.
        QCOMPARE(QCoro::waitFor(conversations.getConversation(pinned)).data.isPinned, false);
        ImTest::sendAs(*m_sandbox, u"txim20003"_s, u"@MLRD#1030"_s, u"还在吗"_s); // its buyer
        // The hidden conversation comes back through the signal for new conversations, not as a
        // change to a known one.
        QTRY_COMPARE(reappeared.size(), 1);
        // Just the message that brought it back counts as unread.
        QCOMPARE(reappeared.first().first().value<QList<ImConversation>>().first().unreadCount, 1);
    }

    // An avatar is shown to other users: only web addresses are taken.
    void avatarsAreWebAddressesOnly_data() {
        QTest::addColumn<QString>("faceUrl");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << u"https://cdn.example.com/a.png"_s << true;
        QTest::newRow("loopback media over http")
            << u"http://127.0.0.1:38443/static/avatars/default-1.png"_s << true;
        // An empty address is accepted, so a user can go back to having no avatar.
        QTest::newRow("none") << QString() << true;
        QTest::newRow("local file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false;
        QTest::newRow("data") << u"data:image/png;base64,AAAA"_s << false;
        // Plain http is accepted for the loopback address above but not for another host.
        QTest::newRow("http elsewhere") << u"http://cdn.example.com/a.png"_s << false;
    }
    // Judges each row by what another user sees, not just by the reply to the one who sets it.
    void avatarsAreWebAddressesOnly() {
        QFETCH(QString, faceUrl);
        QFETCH(bool, accepted);
        const QString user = u"txim20005"_s;
        ImTest::Client self(*m_sandbox, user);
        ImTest::Client viewer(*m_sandbox, buyer);
        QVERIFY(self.ok() && viewer.ok());
        // This is what the previous row left behind. After the row without an address it is empty,
        // so the refused rows that follow expect it to stay empty. value(0) gives a default entry
        // if the list is empty.
        const QString before = QCoro::waitFor(viewer->getUsersInfo({user})).data.value(0).faceUrl;
        const ImResult<void> set = QCoro::waitFor(self->setSelfInfo(std::nullopt, faceUrl));
        QCOMPARE(set.ok(), accepted);
        const QString shown = QCoro::waitFor(viewer->getUsersInfo({user})).data.value(0).faceUrl;
        // A refused address must leave the earlier one in place and not clear it.
        QCOMPARE(shown, accepted ? faceUrl : before);
    }

    // Only a friendship that was there and is gone is told about; a user who was no friend hears
    // nothing. (Last: it ends a demo friendship.)
    void deletingFriendsTellsOnlyTheFormerFriends() {
        const QString stranger = u"txim20004"_s;
        const QString formerFriend = u"txim10002"_s;
        ImTest::Client deleting(*m_sandbox, seller);
        ImTest::Client strangerClient(*m_sandbox, stranger);
        ImTest::Client friendClient(*m_sandbox, formerFriend);
        QVERIFY(deleting.ok() && strangerClient.ok() && friendClient.ok());
        QSignalSpy atDeleting(&deleting->friendshipManager(), &ImFriendshipManager::friendListDeleted);
        QSignalSpy atStranger(&strangerClient->friendshipManager(), &ImFriendshipManager::friendListDeleted);
        QSignalSpy atFriend(&friendClient->friendshipManager(), &ImFriendshipManager::friendListDeleted);

        // Deleting somebody who is no friend succeeds without effect; the spies below show that no
        // signal came of it.
        QVERIFY(QCoro::waitFor(deleting->friendshipManager().deleteFromFriendList({stranger})).ok());
        // The stranger is named again next to a real friend, so the service has to sort out within
        // one call who was a friend.
        QVERIFY(QCoro::waitFor(deleting->friendshipManager().deleteFromFriendList({stranger, formerFriend}))
                    .ok());
        QTRY_COMPARE(atFriend.size(), 1);
        QCOMPARE(atFriend.first().first().toStringList(), QStringList{seller});
        QTRY_COMPARE(atDeleting.size(), 1);
        // The deleting side hears of the former friend alone, although the call named two users.
        QCOMPARE(atDeleting.first().first().toStringList(), QStringList{formerFriend});
        // Gives signals that should not come time to arrive: one to the stranger or a second one
        // to the deleting side.
        QTest::qWait(300);
        QCOMPARE(atStranger.size(), 0);
        QCOMPARE(atDeleting.size(), 1);
    }
};

TW_TEST_GUILESS_MAIN(TestImMessages)
#include "tst_im_messages.moc"
