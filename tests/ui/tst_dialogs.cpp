/*
 * Opens the application's confirmation dialogs, alerts, toasts and top notice on a real window,
 * operates them with simulated clicks and keys, and checks both what is shown and what the caller
 * gets back. The dialog tests follow one path: start the task, find the dialog with
 * waitForDialog(), act on it, then wait for the task to finish. The toast and notice tests look up
 * the widgets under the window and measure their timing against a running clock. Each test gets
 * its own window from init(), and cleanup() destroys it, so nothing attached to it carries over
 * into the next test.
 */
#include "controls/dialogs/confirmDialog.h"
#include "controls/dialogs/customSnackbar.h"
#include "controls/dialogs/dialogManager.h"
#include "controls/dialogs/toast.h"
#include "controls/dialogs/topNotice.h"
#include "controls/theme.h"
#include "provider/common/appEvents.h"

#include "testEnvironment.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// Lets the answer travel through a test data column. It has three values: true, false, and empty
// when the user gave no answer.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// What the user does with an open confirmation.
enum class Gesture { Confirm, Cancel, ClickBeside, Escape };

// Runs the event loop until a child of this type exists and is visible. It returns null on a
// timeout, so callers check the result before they use it. Just one match is looked at per round,
// which suits a window holding a single dialog of the type.
template <typename DialogType> DialogType *waitForDialog(QWidget *window) {
    DialogType *dialog = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        dialog = window->findChild<DialogType *>();
        return dialog && dialog->isVisible();
    });
    return shown ? dialog : nullptr;
}

// Buttons are taken from the confirmation, while the click beside and the Escape key go to the
// overlay itself. The callers here pass the same object for both parameters.
void perform(OverlayDialog *dialog, ConfirmDialog *confirm, Gesture gesture) {
    switch (gesture) {
    case Gesture::Confirm:
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        break;
    case Gesture::Cancel:
        QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
        break;
    case Gesture::ClickBeside:
        // The overlay is as large as the window and the card keeps a distance from its edge, so a
        // point 4 pixels from the corner is beside the card.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        break;
    case Gesture::Escape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    }
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private:
    // Owns the window under which the tests find their dialogs, toasts and notices. Resetting it
    // twice is harmless, which matters for the test that destroys it halfway and then still goes
    // through cleanup().
    std::unique_ptr<QWidget> m_window;

private slots:
    // Done once for the whole run, because it acts on the application object, which outlives the
    // window of each single test.
    void initTestCase() { Theme::apply(*qApp); }

    void init() {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 560);
        m_window->show();
        // Waits until the window is really on screen, since the tests depend on visibility,
        // geometry and mouse input.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    // An empty optional as expected value means that the dialog closed without an answer, which
    // differs from false for the cancel button. The forced case has a row for confirming only; the
    // gestures that must leave a forced dialog open have their own test below, as waiting for an
    // answer there would not end.
    void confirmDialogAnswers_data() {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("confirm") << false << Gesture::Confirm << std::optional<bool>(true);
        QTest::newRow("cancel") << false << Gesture::Cancel << std::optional<bool>(false);
        QTest::newRow("click beside gives no answer")
            << false << Gesture::ClickBeside << std::optional<bool>();
        QTest::newRow("escape gives no answer") << false << Gesture::Escape << std::optional<bool>();
        QTest::newRow("forced confirm") << true << Gesture::Confirm << std::optional<bool>(true);
    }
    void confirmDialogAnswers() {
        QFETCH(bool, forced);
        QFETCH(Gesture, gesture);
        QFETCH(std::optional<bool>, expected);

        // The task is kept and not waited for yet: the answer depends on the gesture further down,
        // so waiting here would block the test.
        auto task = DialogManager::showConfirmDialog(m_window.get(), u"确定删除这张图片吗？"_s, forced);
        auto *dialog = waitForDialog<ConfirmDialog>(m_window.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->geometry(), m_window->geometry());
        QCOMPARE(dialog->textLabel()->text(), u"确定删除这张图片吗？"_s);
        QVERIFY(dialog->textLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(dialog->confirmButton()->text(), u"确认"_s);
        QCOMPARE(dialog->cancelButton()->text(), u"取消"_s);
        // A forced dialog still has its cancel button, as the text check above shows; it is merely
        // hidden.
        QCOMPARE(dialog->cancelButton()->isVisible(), !forced);

        perform(dialog, dialog, gesture);
        QCOMPARE(QCoro::waitFor(task), expected);
        // The answer can arrive before the dialog object is deleted, so its disappearance is
        // polled.
        QTRY_VERIFY(!m_window->findChild<ConfirmDialog *>());
    }

    // Tries a click beside, Escape and close() on a forced dialog, none of which may close it or
    // finish the task. The confirm button then has to work as usual.
    void forcedConfirmationCannotBeDismissed() {
        auto task = DialogManager::showConfirmDialog(m_window.get(), u"发现新版本，请更新"_s, true);
        auto *dialog = waitForDialog<ConfirmDialog>(m_window.get());
        QVERIFY(dialog);
        perform(dialog, dialog, Gesture::ClickBeside);
        perform(dialog, dialog, Gesture::Escape);
        dialog->close();
        // Gives a delayed close the time to happen. Without this pause the two checks below could
        // pass too early.
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());
        QVERIFY(!task.isReady());
        perform(dialog, dialog, Gesture::Confirm);
        QCOMPARE(QCoro::waitFor(task), std::optional<bool>(true));
    }

    void clickOnTheCardIsNotBeside() {
        auto task = DialogManager::showConfirmDialog(m_window.get(), u"确认退出登录？"_s);
        auto *dialog = waitForDialog<ConfirmDialog>(m_window.get());
        QVERIFY(dialog);
        // The event is sent to the dialog with a position 3 pixels inside the card, so the dialog
        // has to tell from the position that this is not a click beside.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->card()->geometry().topLeft() + QPoint(3, 3));
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(task), std::optional<bool>(true));
    }

    // Uses a narrow window and a long text, so the card has to wrap or shrink to stay inside and
    // keep at least 16 pixels free on its left.
    void dialogFitsTheSmallSignInWindow() {
        m_window->resize(400, 500);
        auto task = DialogManager::showConfirmDialog(
            m_window.get(),
            u"当前账号已在其他设备登录，如非本人操作请尽快修改密码，确认后将返回登录页面。"_s);
        auto *dialog = waitForDialog<ConfirmDialog>(m_window.get());
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->size(), QSize(400, 500));
        QVERIFY(dialog->rect().contains(dialog->card()->geometry()));
        QVERIFY(dialog->card()->geometry().left() >= 16);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(task), std::optional<bool>(true));
    }

    // The dialog is forced and nobody touches it, so the destruction of the window is the one
    // thing that can end the task. It has to end with an empty answer, or the caller would wait
    // forever.
    void dialogDestroyedWithItsWindowAnswersNothing() {
        auto task = DialogManager::showConfirmDialog(m_window.get(), u"确认？"_s, true);
        QVERIFY(waitForDialog<ConfirmDialog>(m_window.get()));
        m_window.reset();
        QCOMPARE(QCoro::waitFor(task), std::optional<bool>());
    }

    // An alert has no buttons and its task carries no answer. Clicking the text leaves it open,
    // and a click beside closes it.
    void simpleAlertClosesOnClickBeside() {
        auto task = DialogManager::showSimpleAlert(m_window.get(), u"更新失败，请稍后重试"_s);
        auto *dialog = waitForDialog<SimpleAlertDialog>(m_window.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->textLabel()->text(), u"更新失败，请稍后重试"_s);
        QVERIFY(dialog->findChildren<QPushButton *>().isEmpty());
        QTest::mouseClick(dialog->textLabel(), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        QCoro::waitFor(task);
        QTRY_VERIFY(!m_window->findChild<SimpleAlertDialog *>());
    }

    // This variant answers with a plain bool, so closing beside, which gives an empty answer in
    // confirmDialogAnswers(), has to come out as false here.
    void snackbarConfirmDialog_data() {
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<bool>("expected");
        QTest::newRow("确认") << Gesture::Confirm << true;
        QTest::newRow("返回") << Gesture::Cancel << false;
        QTest::newRow("closed beside counts as 返回") << Gesture::ClickBeside << false;
    }
    void snackbarConfirmDialog() {
        QFETCH(Gesture, gesture);
        QFETCH(bool, expected);
        auto task = customSnackbar::showConfirmDialog(m_window.get(), u"确定移出精修吗？"_s);
        auto *dialog = waitForDialog<ConfirmDialog>(m_window.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->cancelButton()->text(), u"返回"_s);
        QCOMPARE(dialog->confirmButton()->text(), u"确认"_s);
        perform(dialog, dialog, gesture);
        QCOMPARE(QCoro::waitFor(task), expected);
    }

    // The column "which" picks the call in the switch of the test. For the download and upload
    // rows the text is not passed in but is purely the expected wording. An empty action stands
    // for a toast without a button.
    void toastTextsAndDurations_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<QString>("action");
        QTest::newRow("error") << 0 << int(Toast::Kind::Error) << u"请输入正确的手机号"_s << 1500
                               << QString();
        QTest::newRow("success default")
            << 1 << int(Toast::Kind::Success) << u"保存成功"_s << 1500 << QString();
        QTest::newRow("success custom time")
            << 2 << int(Toast::Kind::Success) << u"复制成功"_s << 3000 << QString();
        QTest::newRow("download") << 3 << int(Toast::Kind::Success) << u"已添加至下载列表"_s << 10000
                                  << u"点击查看"_s;
        QTest::newRow("upload") << 4 << int(Toast::Kind::Success) << u"已添加至上传列表"_s << 10000
                                << u"点击查看"_s;
    }
    void toastTextsAndDurations() {
        QFETCH(int, which);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, durationMs);
        QFETCH(QString, action);
        QWidget *page = new QWidget(m_window.get()); // any widget of the window will do
        AppEvents events;
        switch (which) {
        case 0:
            customSnackbar::showErrorToast(page, text);
            break;
        case 1:
            customSnackbar::showSuccessToast(page, text);
            break;
        case 2:
            customSnackbar::showSuccessToast(page, text, 3000);
            break;
        case 3:
            customSnackbar::downloadToast(page, events);
            break;
        case 4:
            customSnackbar::uploadToast(page, events);
            break;
        }
        // The toast is looked up under the window although the call was given the page inside it,
        // because it has to attach to the window.
        const QList<Toast *> toasts = Toast::activeToasts(m_window.get());
        QCOMPARE(toasts.size(), 1);
        Toast *toast = toasts.first();
        QCOMPARE(toast->parentWidget(), m_window.get());
        QCOMPARE(int(toast->kind()), kind);
        QCOMPARE(toast->text(), text);
        QCOMPARE(toast->durationMs(), durationMs);
        QVERIFY(toast->lifeTimer()->isActive());
        // A missing button is turned into an empty string so that it matches the rows without an
        // action.
        QCOMPARE(toast->actionButton() ? toast->actionButton()->text() : QString(), action);
        QVERIFY(toast->isVisible());
        QVERIFY(m_window->rect().contains(toast->geometry()));
        // Coordinates grow downwards, so in a window 560 high the centre of the toast has to be
        // below 280.
        QVERIFY(toast->geometry().center().y() > m_window->height() / 2);
    }

    void twoErrorToastsEachStayTheirTime() {
        QElapsedTimer clock;
        clock.start();
        customSnackbar::showErrorToast(m_window.get(), u"第一条"_s);
        Toast *first = Toast::activeToasts(m_window.get()).value(0);
        QVERIFY(first);
        // Stays at -1 until the toast is dismissed, which tells "not yet" from any real time.
        qint64 firstGone = -1;
        connect(first, &Toast::dismissed, this, [&] { firstGone = clock.elapsed(); });

        QTest::qWait(600);
        const qint64 secondShown = clock.elapsed();
        customSnackbar::showErrorToast(m_window.get(), u"第二条"_s);
        const QList<Toast *> both = Toast::activeToasts(m_window.get());
        QCOMPARE(both.size(), 2);
        Toast *second = both.at(1);
        QCOMPARE(second->text(), u"第二条"_s);
        // Both readable at once: the cards do not overlap.
        QVERIFY(!first->geometry()
                     .adjusted(12, 12, -12, -12)
                     .intersects(second->geometry().adjusted(12, 12, -12, -12)));
        qint64 secondGone = -1;
        connect(second, &Toast::dismissed, this, [&] { secondGone = clock.elapsed(); });

        QTRY_VERIFY_WITH_TIMEOUT(secondGone >= 0, 5000);
        QVERIFY(firstGone >= 1500);
        // With the second toast shown at about 600 ms, the first has to go between 1500 and about
        // 2100 ms. Had the second one restarted its countdown, it would leave no earlier than
        // 2100.
        QVERIFY2(firstGone < secondShown + 1500, "the first toast was held up by the second");
        QVERIFY(secondGone - secondShown >= 1500);
        // Leaves one second beyond the 1500 ms for closing and for a slow machine.
        QVERIFY(secondGone - secondShown < 2500);
        QTRY_VERIFY(m_window->findChildren<Toast *>().isEmpty());
    }

    void transferToastLinkOpensTransferList_data() {
        QTest::addColumn<bool>("download");
        QTest::newRow("download") << true;
        QTest::newRow("upload") << false;
    }
    void transferToastLinkOpensTransferList() {
        QFETCH(bool, download);
        AppEvents events;
        // Has to listen before the click, since a spy records only signals sent after its
        // creation.
        QSignalSpy requested(&events, &AppEvents::routeRequested);
        if (download)
            customSnackbar::downloadToast(m_window.get(), events);
        else
            customSnackbar::uploadToast(m_window.get(), events);
        Toast *toast = Toast::activeToasts(m_window.get()).value(0);
        QVERIFY(toast && toast->actionButton());
        // Showing the toast alone must not navigate; the request comes from the click.
        QCOMPARE(requested.count(), 0);
        QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
        QCOMPARE(requested.count(), 1);
        // "transferList" without parameters, in place of what is shown.
        QCOMPARE(requested.first().at(0).toString(), u"transferList"_s);
        QVERIFY(requested.first().at(1).value<AppEvents::Query>().isEmpty());
        QCOMPARE(requested.first().at(2).value<AppEvents::RouteMode>(), AppEvents::RouteMode::Open);
        // Checked straight after the click without waiting, so the toast has to leave the active
        // list at once and not when its 10 seconds are over.
        QVERIFY(Toast::activeToasts(m_window.get()).isEmpty());
    }

    // Leaves neither a visible nor an active window before passing null as the widget. Both calls
    // have to return normally, and the hidden window must not receive a toast.
    void toastWithoutAnyWindowIsDropped() {
        m_window->hide();
        QApplication::setActiveWindow(nullptr);
        customSnackbar::showErrorToast(nullptr, u"无处可显示"_s);
        customSnackbar::showCustomSnackbar(nullptr);
        QVERIFY(m_window->findChildren<Toast *>().isEmpty());
    }

    void topNoticeSlidesInStaysAndLeaves() {
        QElapsedTimer clock;
        clock.start();
        customSnackbar::showCustomSnackbar(m_window.get());
        auto *notice = m_window->findChild<TopNotice *>();
        QVERIFY(notice);
        QCOMPARE(notice->title(), u"通知"_s);
        QCOMPARE(notice->message(), u"您有新的好友申请"_s);
        QCOMPARE(notice->slideAnimation()->duration(), 1000);
        QCOMPARE(notice->displayTimer()->interval(), 1500);
        // No events are processed between the call and this check, so the notice is still at its
        // starting position.
        QVERIFY(notice->geometry().bottom() < 0); // starts above the window

        // The display timer starts when the slide is over, so its activity marks the moment the
        // notice has arrived. That is why at least 1000 ms must have passed and the position can
        // be checked now.
        QTRY_VERIFY_WITH_TIMEOUT(notice->displayTimer()->isActive(), 2000);
        QVERIFY(clock.elapsed() >= 1000);
        QVERIFY(notice->geometry().top() < 20);
        QVERIFY(notice->geometry().bottom() > 40);
        // One pixel of tolerance covers the rounding when a width is halved.
        QVERIFY(qAbs(notice->geometry().center().x() - m_window->width() / 2) <= 1);

        // Turns null when the notice is deleted, which a raw pointer could not show.
        QPointer<TopNotice> guard(notice);
        QTRY_VERIFY_WITH_TIMEOUT(!guard, 4000);
        // Sliding in takes 1000 ms, staying 1500 and sliding out another 1000, which makes 3500 in
        // total.
        QVERIFY(clock.elapsed() >= 3500);
    }
};

TW_TEST_WIDGETS_MAIN(DialogsTest)
#include "tst_dialogs.moc"
