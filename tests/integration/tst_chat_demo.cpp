// The demo conversations of a sandbox with demo data, read as the demo seller and buyer read them:
// every kind the chat pages draw is there, the long order history is complete, the join requests
// wait, both accounts start without unread messages, and a restart seeds nothing twice.
#include "imTestClient.h"
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace im;

namespace {
const QString seller = u"txim10001"_s;
const QString buyer = u"txim20001"_s;

// Text that is no JSON object, such as the plain "group_create", gives an empty object here, so
// callers can use isEmpty() or a missing key instead of handling a parse error.
QJsonObject objectOf(const QString &text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Reads page after page, handing the last message of one page to the next call as the place to go
// on from; the first call passes no message. Messages come newest first, so a caller's first() is
// the latest one.
QList<ImMessage> wholeHistory(ImTest::Client &client, const QString &conversationId) {
    QList<ImMessage> all;
    std::optional<ImMessage> last;
    // The bound stops a history that never runs out: 100 pages of 100 allow 10000 messages, while
    // the 2000 of the long group need about 20 pages and an empty one to end.
    for (int guard = 0; guard < 100; ++guard) {
        const auto page =
            QCoro::waitFor(client->messageManager().getHistoryMessageList(conversationId, 100, last));
        // A failed page ends the loop just like an empty one, so a failure shows up only as a
        // history too short for the caller's counts.
        if (!page.ok() || page.data.isEmpty())
            break;
        all.append(page.data);
        last = page.data.last();
    }
    return all;
}

} // namespace

// Qt Test runs the slots in the order written, all on the same data folder. The slots only read,
// which keeps the exact counts valid up to the restart at the end.
class TestChatDemo : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the sandbox object is gone when the folder
    // is removed.
    std::unique_ptr<SandboxProcess> m_sandbox;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_sandbox = std::make_unique<SandboxProcess>(m_dir.filePath(u"data"_s));
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
    }

    void bothAccountsStartRead() {
        for (const QString &user : {seller, buyer}) {
            ImTest::Client client(*m_sandbox, user);
            QVERIFY(client.ok());
            QCOMPARE(client->totalUnread(), 0);
        }
    }

    void oneToOneChatHoldsEveryKind() {
        ImTest::Client client(*m_sandbox, buyer);
        QVERIFY(client.ok());
        const QList<ImMessage> history = wholeHistory(client, u"c2c_"_s + seller);
        QSet<int> elemTypes;
        QStringList customKeys;
        int revoked = 0, withReactions = 0, calls = 0;
        for (const ImMessage &message : history) {
            elemTypes.insert(int(message.elemType));
            revoked += message.status == ImMessageStatus::revoked ? 1 : 0;
            withReactions += message.reactions.isEmpty() ? 0 : 1;
            if (message.elemType != ImElemType::custom)
                continue;
            const QJsonObject data = objectOf(message.customData);
            // A call is told by its invitee list. Its "data" is a string that has to be parsed
            // again, and the object inside has a "data" object of its own.
            if (data.contains(u"inviteeList"_s)) {
                ++calls;
                // The inner record is a JSON text of its own.
                QVERIFY(objectOf(data.value(u"data"_s).toString()).value(u"data"_s).isObject());
            }
            // An id may be a number or a text. A missing key is neither, so it adds nothing.
            for (const QString &key : {u"goods_id"_s, u"content_id"_s, u"hole_id"_s, u"link"_s})
                if (data.value(key).isDouble() || data.value(key).isString())
                    customKeys << key;
            if (data.isEmpty() && objectOf(message.customExtension).contains(u"hyperlinks_text"_s))
                customKeys << u"webLink"_s;
            // Excludes the web link case above, which needs a filled extension, so one message
            // cannot count as both.
            if (data.isEmpty() && message.customExtension.isEmpty())
                customKeys << u"unknown"_s;
        }
        QCOMPARE(elemTypes, (QSet<int>{1, 2, 3, 6, 7}));
        QCOMPARE(calls, 5);
        // Sorting makes the order of the messages irrelevant, but the list keeps duplicates: each
        // of the six kinds has to occur exactly once.
        customKeys.sort();
        QCOMPARE(customKeys, (QStringList{u"content_id"_s, u"goods_id"_s, u"hole_id"_s, u"link"_s,
                                          u"unknown"_s, u"webLink"_s}));
        QCOMPARE(revoked, 1);
        QCOMPARE(withReactions, 2);

        // The picture's copies are served.
        const auto picture = std::find_if(history.cbegin(), history.cend(),
                                          [](const ImMessage &m) { return m.elemType == ImElemType::image; });
        // Only the path of the address is requested, without its leading slash: "/a/b.jpg" becomes
        // "a/b.jpg".
        const SandboxProcess::Response thumb =
            m_sandbox->call("GET", QUrl(picture->imageElem.thumb.url).path().mid(1));
        QCOMPARE(thumb.status, 200);
        // Bytes that do not decode give a null image of width 0, so this also proves that the body
        // is a picture.
        QCOMPARE(QImage::fromData(thumb.raw).width(), 198);
    }

    void orderGroupsHoldThePollAndTheLongHistory() {
        ImTest::Client client(*m_sandbox, seller);
        QVERIFY(client.ok());
        const QList<ImMessage> rich = wholeHistory(client, u"group_@MLRD#1003"_s);
        QVERIFY(std::any_of(rich.cbegin(), rich.cend(),
                            [](const ImMessage &m) { return m.customData == u"group_create"_s; }));
        const auto poll = std::find_if(rich.cbegin(), rich.cend(), [](const ImMessage &m) {
            return objectOf(m.customData).value(u"businessID"_s) == u"group_poll"_s;
        });
        QVERIFY(poll != rich.cend());
        const QJsonArray options = objectOf(poll->customData).value(u"options"_s).toArray();
        QCOMPARE(options.size(), 3);
        QCOMPARE(options.first().toObject().value(u"voters"_s).toArray().size(), 2);

        const QList<ImMessage> longHistory = wholeHistory(client, u"group_@MLRD#1001"_s);
        QCOMPARE(longHistory.size(), 2000);
        // With the count of 2000, the two ends show that paging ran from the newest message down
        // to the very first.
        QCOMPARE(longHistory.first().seq, 2000);
        QCOMPARE(longHistory.last().seq, 1);
    }

    void contactsAndGroupsOfTheSeller() {
        ImTest::Client client(*m_sandbox, seller);
        QVERIFY(client.ok());
        const auto friends = QCoro::waitFor(client->friendshipManager().getFriendList());
        QStringList names;
        // A remark hides the nickname, so the names expected below may come from either field.
        for (const ImFriendInfo &person : friends.data)
            names << (person.friendRemark.isEmpty() ? person.userProfile.nickName : person.friendRemark);
        for (const QString &name :
             {u"陈小雨"_s, u"张小满"_s, u"Lens Lab 器材租赁"_s, u"9号摄影棚"_s, u"Amy（老客户）"_s})
            QVERIFY2(names.contains(name), qPrintable(names.join(u", "_s)));

        const auto requests = QCoro::waitFor(client->groupManager().getGroupApplicationList());
        QVERIFY(requests.ok());
        int pending = 0;
        for (const ImGroupApplication &request : requests.data)
            pending += request.groupID == u"demo_clients"_s && request.handleStatus == 0 ? 1 : 0;
        QCOMPARE(pending, 2);
    }

    void aRestartSeedsNothingTwice() {
        // The old process has to go first: make_unique runs before the assignment, so without this
        // reset two sandboxes would use the same data folder at once.
        m_sandbox.reset();
        m_sandbox = std::make_unique<SandboxProcess>(m_dir.filePath(u"data"_s));
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
        ImTest::Client client(*m_sandbox, seller);
        QVERIFY(client.ok());
        QCOMPARE(wholeHistory(client, u"c2c_"_s + buyer).size(), 18);
        // A second seeding that appended messages would push the last sequence number past 2000.
        QCOMPARE(QCoro::waitFor(client->conversationManager().getConversation(u"group_@MLRD#1001"_s))
                     .data.lastMessage->seq,
                 2000);
        QCOMPARE(client->totalUnread(), 0);
    }
};

TW_TEST_GUILESS_MAIN(TestChatDemo)
#include "tst_chat_demo.moc"
