// A poll in the chat page: each option shows its count of votes, and clicking it opens the
// voters page of that option with the voters' names.
#include "chatkit/widgets/messageDelegate.h"
#include "chatkit/widgets/messageListView.h"
#include "composition/appComposition.h"
#include "imagecache/networkImageCache.h"
#include "pages/chat/chatBubblePainters.h"
#include "pages/chat/chatPage.h"
#include "pages/chat/tximVoteDetail.h"
#include "provider/chat/chatPageState.h"
#include "provider/chat/messageHistory.h"

#include "fakeChatBackend.h"
#include "testEnvironment.h"

#include <QListWidget>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The conversation the poll is shown in, a group whose conversation id is its group id with
// "group_" in front.
im::ImConversation orderGroup() {
    im::ImConversation conversation;
    conversation.conversationID = u"group_g1"_s;
    conversation.type = im::ImConversationType::group;
    conversation.groupID = u"g1"_s;
    return conversation;
}

// Where in `row` the delegate finds the link `link`; a null point when nowhere.
QPoint linkPoint(chatkit::MessageListView &view, chatkit::MessageDelegate &delegate, int row,
                 const QString &link) {
    // Probes every second pixel of the row, line by line from the top, and returns the first hit.
    // Asking the delegate's own hit test avoids fixed coordinates, so the test survives changes to
    // the bubble's layout. The point is in viewport coordinates, ready for a mouse click.
    const QModelIndex index = view.model()->index(row, 0);
    const QRect rect = view.visualRect(index);
    for (int y = rect.top(); y < rect.bottom(); y += 2) {
        for (int x = rect.left(); x < rect.right(); x += 2) {
            const auto hit = delegate.hitTest(rect, index, QPoint(x, y));
            if (hit.part == chatkit::MessageDelegate::Part::Link && hit.detail == link)
                return {x, y};
        }
    }
    return {};
}

} // namespace

class VoteDetailPageTest : public QObject {
    Q_OBJECT
private slots:
    void clickingAnOptionsCountOpensItsVoters() {
        QTemporaryDir dir;
        QNetworkAccessManager network;
        NetworkImageCache images(&network, dir.path());
        FakeChatBackend backend;
        // The poll carries only voter ids. The names expected in the voters page have to come from
        // these profiles.
        backend.profiles = {{u"txim20001"_s, {u"txim20001"_s, u"林小姐"_s, {}}},
                            {u"txim10001"_s, {u"txim10001"_s, u"林间影像"_s, {}}}};
        // Put into the backend's stored messages before the page gets its conversation, so the
        // poll arrives as loaded history.
        im::ImMessage poll = backend.storedMessage(1, u"txim20001"_s, {});
        poll.elemType = im::ImElemType::custom;
        poll.customData =
            uR"({"businessID":"group_poll","title":"成片风格","options":[{"index":1,"text":"日系清新","voters":["txim20001","txim10001"]},{"index":2,"text":"复古胶片","voters":[]}]})"_s;
        backend.stored.append(poll);

        // Created after the backend and the image cache it is given, and so destroyed before them.
        std::unique_ptr<ChatPage> page(createChatPage(backend, false, images, [] {}));
        page->resize(800, 700);
        page->setConversation(orderGroup());
        page->show();
        // History loads asynchronously; before the row exists there is nothing to probe for links.
        QTRY_COMPARE(page->state().history()->model().rowCount(), 1);
        auto *view = page->historyView();
        auto *delegate = static_cast<chatkit::MessageDelegate *>(view->itemDelegate());
        // Links count options from 0 while the poll's own "index" starts at 1, so "1" here is the
        // second option. Both points are looked up before the first click.
        const QPoint second = linkPoint(*view, *delegate, 0, ChatBubblePainters::votersLink + u"1"_s);
        QVERIFY(!second.isNull());
        const QPoint first = linkPoint(*view, *delegate, 0, ChatBubblePainters::votersLink + u"0"_s);
        QVERIFY(!first.isNull());
        // Options must appear in the order of the poll, the first above the second.
        QVERIFY(first.y() < second.y());

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first);
        // Looked up without waiting, so the click has to open the window at once, as a child of
        // the page.
        TximVoteDetail *detail = page->findChild<TximVoteDetail *>();
        QVERIFY(detail);
        QCOMPARE(detail->windowTitle(), u"日系清新"_s);
        QListWidget *voters = detail->voterList();
        QTRY_COMPARE(voters->count(), 2);
        // Retried separately from the count, since the rows may be there before the names are. The
        // order is that of the ids in the poll.
        QTRY_COMPARE(voters->item(0)->text(), u"林小姐"_s);
        QCOMPARE(voters->item(1)->text(), u"林间影像"_s);
        detail->close();
        // Waits until the closed window is really deleted. Otherwise the next findChild could
        // return the old one and the title check would read the first option.
        QTRY_VERIFY(!page->findChild<TximVoteDetail *>());

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
        detail = page->findChild<TximVoteDetail *>();
        QVERIFY(detail);
        QCOMPARE(detail->windowTitle(), u"复古胶片"_s);
        // An option without votes shows a placeholder row instead of an empty list.
        QCOMPARE(detail->voterList()->item(0)->text(), u"暂无投票"_s);
    }
};

TW_TEST_WIDGETS_MAIN(VoteDetailPageTest)
#include "tst_voteDetailPage.moc"
