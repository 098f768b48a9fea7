// The chat's notices reach the window through AppEvents: the plain toast of ToastUtils and the
// friend-request notice at the top of the window.
#include "composition/appEventsConnection.h"
#include "controls/dialogs/toast.h"
#include "controls/dialogs/topNotice.h"
#include "provider/common/appEvents.h"
#include "router/appRoutes.h"
#include "router/router.h"
#include "services/txim/toastUtils.h"

#include "testEnvironment.h"

#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// A coroutine that finishes at once with false: it awaits nothing, so the routes get their answer
// without an event loop turn spent on it.
QCoro::Task<bool> signedOut() {
    co_return false;
}
} // namespace

class TestChatNotices : public QObject {
    Q_OBJECT

private slots:
    void chatNoticesShowOverTheWindow() {
        AppEvents events;
        Router router(createAppRoutes(&signedOut));
        // The events have to be connected before the first notice is raised, because a signal
        // emitted without a receiver is lost.
        connectAppEvents(events, router);
        router.resize(800, 600);
        router.show();
        QVERIFY(QTest::qWaitForWindowExposed(&router));

        ToastUtils(events).toast(u"即时通信 SDK初始化失败"_s);
        // Read straight after the call and without a wait, so the toast must exist by the time
        // toast() returns.
        const QList<Toast *> toasts = Toast::activeToasts(router.window());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first()->kind(), Toast::Kind::Plain);
        QCOMPARE(toasts.first()->text(), u"即时通信 SDK初始化失败"_s);
        // The text alone, on one row, inside the window.
        QVERIFY(router.window()->rect().contains(toasts.first()->geometry()));
        // A Plain toast carries no icon, hence the search for NoticeIcon children must come back
        // empty.
        QVERIFY(toasts.first()->findChildren<NoticeIcon *>().isEmpty());

        events.showFriendRequestNotice();
        const QList<TopNotice *> notices = router.window()->findChildren<TopNotice *>();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first()->title(), u"通知"_s);
        QCOMPARE(notices.first()->message(), u"您有新的好友申请"_s);
        // The configured interval is compared, so the test need not sit through the display time.
        QCOMPARE(notices.first()->displayTimer()->interval(), TopNotice::displayMs);
    }
};

TW_TEST_WIDGETS_MAIN(TestChatNotices)
#include "tst_chatNotices.moc"
