// The conversation list page against a real chat service, driven with the mouse: swiping a row
// paints its three actions over the row's place, and each action changes the conversation at the
// service ("置顶" pins it, the same action on the pinned row unpins it, "删除" takes it off the list).
#include "chatkit/widgets/swipeActions.h"
#include "composition/appComposition.h"
#include "imagecache/networkImageCache.h"
#include "pages/chat/chatPage.h"
#include "pages/chat/conversationListPage.h"
#include "provider/chat/appChatBackend.h"
#include "provider/chat/conversationListController.h"
#include "provider/chat/conversationListState.h"
#include "provider/common/appEvents.h"

#include "imTestClient.h"
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString reader = u"txim30101"_s;

void drag(QWidget *viewport, QPoint from, QPoint to) {
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = from + (to - from) * step / 10;
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

} // namespace

class ConversationSwipeTest : public QObject {
    Q_OBJECT
private slots:
    void swipeActionsChangeTheConversation() {
        QTemporaryDir folder;
        SandboxProcess sandbox(folder.filePath(u"data"_s));
        QVERIFY2(sandbox.isReady(), qPrintable(sandbox.errorString()));
        for (const QString &from : {u"txim40101"_s, u"txim40102"_s, u"txim40103"_s})
            ImTest::post(sandbox, u"sandbox/chat/send"_s,
                         {{u"from"_s, from}, {u"to"_s, reader}, {u"text"_s, u"你好"_s}});

        ImTest::Client client(sandbox, reader);
        QVERIFY(client.ok());
        AppEvents events;
        AppChatBackend backend(*client.manager, events);
        ConversationListController controller(*client.manager);
        QVERIFY(QCoro::waitFor(controller.reload()));
        QNetworkAccessManager network;
        NetworkImageCache images(&network, folder.filePath(u"images"_s));
        ConversationListPage page(new ConversationListState(controller),
                                  createChatPage(backend, false, images, {}), images);
        page.resize(1000, 600);
        page.show();
        QListView *list = page.list();
        QTRY_COMPARE(list->model()->rowCount(), 3);
        QWidget *viewport = list->viewport();
        const auto rowRect = [list](int row) { return list->visualRect(list->model()->index(row, 0)); };
        const auto swipeOpen = [&](int row) {
            const QRect rect = rowRect(row);
            drag(viewport, QPoint(rect.right() - 20, rect.center().y()),
                 QPoint(rect.right() - 220, rect.center().y()));
        };
        // The middle of the n-th of the three actions of an open row.
        const auto actionPoint = [&](int row, int action) {
            const QRect rect = rowRect(row);
            const int pane = chatkit::SwipeActions::paneWidth(rect.width(), 3);
            return QPoint(rect.right() + 1 - pane + pane * action / 3 + pane / 6, rect.center().y());
        };
        const auto colourAt = [&](QPoint at) { return viewport->grab().toImage().pixelColor(at); };

        const QString bottom = controller.conversations().at(2).conversationID;
        swipeOpen(2);
        QVERIFY(page.swipe()->isOpen());
        // The pane is painted where the row was: red, orange, red.
        QCOMPARE(colourAt(actionPoint(2, 0) + QPoint(0, -15)), QColor(0xFFFA5151));
        QCOMPARE(colourAt(actionPoint(2, 1) + QPoint(0, -15)), QColor(0xFFFF9C19));
        QCOMPARE(colourAt(actionPoint(2, 2) + QPoint(0, -15)), QColor(0xFFFA5151));
        QVERIFY(!page.chat()->isVisible()); // the swipe opened no chat

        QTest::mouseClick(viewport, Qt::LeftButton, {}, actionPoint(2, 1));
        // Pinned at the service, the conversation moves to the top.
        QTRY_COMPARE(controller.conversations().first().conversationID, bottom);
        QVERIFY(controller.conversations().first().isPinned);
        QVERIFY(!page.swipe()->isOpen());

        // The same action of the pinned row takes the pin away.
        swipeOpen(0);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, actionPoint(0, 1));
        QTRY_VERIFY(!controller.conversations().first().isPinned);

        const QString top = controller.conversations().first().conversationID;
        swipeOpen(0);
        QVERIFY(page.swipe()->isOpen());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, actionPoint(0, 2));
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QVERIFY(std::none_of(controller.conversations().cbegin(), controller.conversations().cend(),
                             [&top](const im::ImConversation &c) { return c.conversationID == top; }));
        const auto stored = QCoro::waitFor(client->conversationManager().getConversationList(u"0"_s, 10));
        QCOMPARE(stored.data.conversationList.size(), 2);
    }
};

TW_TEST_WIDGETS_MAIN(ConversationSwipeTest)
#include "tst_conversationSwipe.moc"
