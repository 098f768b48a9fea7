// The join requests behind a group's banner: the pop-up lists who asks with what, and answering
// them takes each off the list and off the banner's count.
#include "chatkit/widgets/joinRequestList.h"
#include "composition/appComposition.h"
#include "imagecache/networkImageCache.h"
#include "pages/chat/chatPage.h"
#include "provider/chat/chatPageState.h"

#include "fakeChatBackend.h"
#include "testEnvironment.h"

#include <QDialog>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The groupID is what ties this conversation to its join requests: it equals the group of two of
// the three applications set up in the banner test.
im::ImConversation clientsGroup() {
    im::ImConversation conversation;
    conversation.conversationID = u"group_demo_clients"_s;
    conversation.type = im::ImConversationType::group;
    conversation.groupID = u"demo_clients"_s;
    conversation.showName = u"林间影像·客片交流群"_s;
    return conversation;
}

// Visibility is asked relative to the list, so a row counts unless it, or a widget between it and
// the list, is hidden, whether or not the dialog itself is on screen.
QStringList shownNames(const chatkit::JoinRequestList &list) {
    QStringList names;
    for (const QWidget *row : list.findChildren<QWidget *>()) {
        if (row->objectName().startsWith(u"request_"_s) && row->isVisibleTo(&list))
            names << row->findChild<QLabel *>(u"name"_s)->text();
    }
    return names;
}

// Gives null when the user has no row. The callers click the result unchecked, so ask for a user
// whose row is still in the list.
QPushButton *answerButton(const chatkit::JoinRequestList &list, const QString &fromUser,
                          const QString &which) {
    auto *row = list.findChild<QWidget *>(u"request_"_s + fromUser);
    return row ? row->findChild<QPushButton *>(which) : nullptr;
}

} // namespace

class JoinRequestListTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_cache = std::make_unique<NetworkImageCache>(&m_network, m_dir.path()); }

    void theBannerOpensTheRequestsAndAnswersEmptyIt() {
        FakeChatBackend backend;
        // The third request is for another group, so the banner has to say 2 and not 3.
        backend.applications = {
            {u"demo_clients"_s, u"txim20003"_s, u"王可欣"_s, {}, u"想加入交流群看看样片"_s, 0, 0},
            {u"demo_clients"_s, u"txim20004"_s, u"赵子涵"_s, {}, u"朋友推荐来的"_s, 0, 0},
            {u"other"_s, u"txim20005"_s, u"别的群"_s, {}, {}, 0, 0}};
        std::unique_ptr<ChatPage> page(createChatPage(backend, false, *m_cache, [] {}));
        page->resize(900, 700);
        page->setConversation(clientsGroup());
        page->show();
        QTRY_VERIFY(page->joinBanner()->isVisible());
        QCOMPARE(page->joinBanner()->text(), u"2 条入群请求  去处理"_s);

        QTest::mouseClick(page->joinBanner(), Qt::LeftButton);
        chatkit::JoinRequestList *list = page->joinRequestList();
        QVERIFY(list);
        auto *dialog = qobject_cast<QDialog *>(list->window());
        QCOMPARE(dialog->windowTitle(), u"进群申请列表"_s);
        // The cast cuts off any fraction; a window 900 wide gives 495.
        QCOMPARE(dialog->width(), int(page->window()->width() * 0.55));
        QCOMPARE(shownNames(*list), (QStringList{u"王可欣"_s, u"赵子涵"_s}));
        QVERIFY(list->findChild<QLabel *>(u"message"_s)->text().contains(u"看看样片"_s));

        // The list is polled, as the row need not be gone when the click returns. The banner is
        // read straight after, so its count must have changed by the time the row goes.
        QTest::mouseClick(answerButton(*list, u"txim20003"_s, u"accept"_s), Qt::LeftButton);
        QTRY_COMPARE(shownNames(*list), QStringList{u"赵子涵"_s});
        QCOMPARE(page->joinBanner()->text(), u"1 条入群请求  去处理"_s);
        QTest::mouseClick(answerButton(*list, u"txim20004"_s, u"refuse"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->joinBanner()->isVisible());
        QVERIFY(shownNames(*list).isEmpty());
        // Without a name findChild takes the first label it meets, so the notice must come before
        // any label left in the list.
        QVERIFY(list->findChild<QLabel *>()->text() == u"暂无入群申请"_s);
        QCOMPARE(backend.handled,
                 (QList<std::pair<QString, bool>>{{u"txim20003"_s, true}, {u"txim20004"_s, false}}));
    }

    // A requester picks their name and message: markup in them is shown as typed.
    void aRequestersMarkupShowsAsTyped() {
        const QString markup = u"<b>a</b><br>b<br>c<br>d"_s;
        chatkit::JoinRequestList list([](const QString &, int) { return QPixmap(); });
        list.setEntries({{u"txim20003"_s, markup, {}, markup}});
        list.resize(600, 400);
        list.show();
        for (const QString &part : {u"name"_s, u"message"_s}) {
            const QLabel *label = list.findChild<QLabel *>(part);
            QVERIFY(label);
            // text() hands back the string as it was set in either format, so this check alone
            // does not show that the markup is left unread; the height check below does.
            QCOMPARE(label->text(), markup);
            // Laid out as HTML the four lines would stand one under the other.
            QVERIFY2(label->heightForWidth(1000) < 2 * label->fontMetrics().lineSpacing(), qPrintable(part));
        }
    }

private:
    // Members are destroyed in reverse order, so the cache goes before the network manager and the
    // directory it was built with.
    QTemporaryDir m_dir;
    QNetworkAccessManager m_network;
    std::unique_ptr<NetworkImageCache> m_cache;
};

TW_TEST_WIDGETS_MAIN(JoinRequestListTest)
#include "tst_joinRequestList.moc"
