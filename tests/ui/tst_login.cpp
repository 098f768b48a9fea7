/*
 * Drives the sign-in page with real key and mouse events against a fake backend, then checks the
 * toasts, the page state and the backend's ordered log of calls. Each test gets a fresh backend
 * from init(), sets the replies it needs and opens the page, which cleanup() destroys with its
 * window. Time comes from one manual clock installed for the whole run, so the resend countdown
 * moves when a test moves the clock and not while it waits. Console output is collected in
 * m_console, which lets tests check what the page logs as well as what it shows.
 */
#include "composition/appComposition.h"
#include "controls/dialogs/toast.h"
#include "controls/theme.h"
#include "pages/login/loginPage.h"
#include "provider/common/appEvents.h"
#include "provider/login/loginBackend.h"
#include "utils/clock.h"
#include "utils/clockTimer.h"
#include "utils/console.h"

#include "fakeLoginBackend.h"
#include "testEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// The data-driven tests below use both types as columns, and QTest stores column values through
// the meta-type system.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(PassReply)

namespace {

// Leaving out the message is not the same as passing an empty one: the argument stays unset, and
// the page then shows the text "null" in its toast.
PassReply reply(int code, QJsonValue data, QJsonValue exdata = {}, std::optional<QString> message = {}) {
    return FakeLoginBackend::reply(code, std::move(data), std::move(exdata), std::move(message));
}

// A default-constructed reply stands for a request that got no answer at all. The tests expect the
// same "null" toast for it as for a refusal without a message.
PassReply noReply() {
    return {};
}

QStringList toastTexts(QWidget *window) {
    QStringList texts;
    for (Toast *toast : Toast::activeToasts(window))
        texts << toast->text();
    return texts;
}

// Emits the timer's timeout by name without moving the clock. Together with jumpWithoutTicks this
// imitates a tick that comes late or early, which advancing the clock would not.
void fireTimer(ClockTimer *timer) {
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
}

} // namespace

class LoginTest : public QObject {
    Q_OBJECT

private:
    // The test keeps its own share of the backend, so the call log can still be read after the
    // page has been deleted.
    std::shared_ptr<FakeLoginBackend> m_backend;
    AppEvents m_events;
    std::unique_ptr<QWidget> m_window;
    // Not owned here: the page is a child of m_window and is deleted with it.
    LoginPage *m_page = nullptr;
    ManualClock m_clock;
    QStringList m_console;

    // Set up whatever the page reads while opening, such as phoneOnDisk, before calling this. The
    // backend is passed twice because it fills two roles of the page. A failed QVERIFY in here
    // leaves this helper and not the calling test, which goes on with the page as it is.
    void openPage() {
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 500);
        m_page = createSignInPage(m_events, m_backend, m_backend);
        m_page->setParent(m_window.get());
        m_page->resize(400, 500);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Sends one character at a time, so the field's filter runs on each intermediate text as it
    // does for a real user.
    void typeInto(QLineEdit *field, const QString &text) {
        field->setFocus();
        for (QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(field, c.toLatin1());
            } else {
                // Characters beyond ASCII have no plain key to click, so they arrive as committed
                // input method text, the way Chinese input reaches a field.
                QInputMethodEvent event;
                event.setCommitString(QString(c));
                QApplication::sendEvent(field, &event);
            }
        }
    }

    // The wait is in real time and the manual clock stands still meanwhile, so a countdown started
    // here still shows the full 60 seconds when this returns.
    void pressSendCodeAndSettle() {
        QTest::mouseClick(m_page->sendCodeButton(), Qt::LeftButton);
        QTest::qWait(20); // let the captcha and the request finish
    }

    ClockTimer *resendTimer() const { return m_page->findChild<ClockTimer *>(u"resendTimer"_s); }

    // Time passes while the event loop is busy: no timer fires on the way.
    void jumpWithoutTicks(qint64 ms) { m_clock.setNow(m_clock.now().addMSecs(ms)); }

private slots:
    void initTestCase() {
        Theme::apply(*qApp);
        // The clock and the console sink both point into this object, so cleanupTestCase() has to
        // take them out again before it is destroyed.
        Clock::install(&m_clock);
        Console::setSink([this](const QString &line) { m_console << line; });
    }
    void cleanupTestCase() {
        Clock::install(nullptr);
        Console::setSink(nullptr);
    }

    // Runs before every data row too, so no call log or reply carries over. The clock is not set
    // back: time runs on from test to test, and the tests rely on differences and not on absolute
    // times.
    void init() {
        m_backend = std::make_shared<FakeLoginBackend>();
        m_console.clear();
    }
    // Deleting the window deletes the page inside it. A test that has already deleted the page is
    // fine as well, since a destroyed widget takes itself off its parent's list of children.
    void cleanup() {
        m_window.reset();
        m_page = nullptr;
    }

    void pageShowsTheCodeSignInFirst() {
        openPage();
        QCOMPARE(m_page->state().loginMode(), int(LoginPageState::CodeLogin));
        QCOMPARE(m_page->phoneField()->placeholderText(), u"手机号"_s);
        QCOMPARE(m_page->codeField()->placeholderText(), u"验证码"_s);
        QVERIFY(m_page->codeField()->isVisible());
        QVERIFY(!m_page->passwordField()->isVisible());
        QCOMPARE(m_page->sendCodeButton()->text(), u"发送验证码"_s);
        QVERIFY(m_page->sendCodeButton()->isEnabled());
        // The send button sits inside the right end of the code field.
        QCOMPARE(m_page->sendCodeButton()->parentWidget(), m_page->codeField());
        // The button's geometry is in the coordinates of its parent, the code field, so its right
        // edge can be compared with the field's width directly: less than 12 pixels may be left
        // over.
        QVERIFY(m_page->sendCodeButton()->geometry().right() > m_page->codeField()->width() - 12);
        QCOMPARE(m_page->loginButton()->text(), u"登录"_s);
        QCOMPARE(m_page->loginButton()->size(), QSize(320, 42));
        QCOMPARE(m_page->findChild<QLabel *>(u"titleLabel"_s)->text(), u"Tarnwick"_s);
        QCOMPARE(m_page->findChild<QWidget *>(u"loginArea"_s)->size(), QSize(400, 400));
        QCOMPARE(m_page->leftLink()->text(), u"密码登录"_s);
        QCOMPARE(m_page->rightLink()->text(), u"验证码登录"_s);
        QCOMPARE(m_page->findChild<QLabel *>(u"linkSeparator"_s)->text(), u" | "_s);
        QVERIFY(m_console.isEmpty());
    }

    void storedPhoneIsShownOnOpen() {
        // This has to be set before the page opens, because the stored phone is read at that
        // point.
        m_backend->phoneOnDisk = u"13800138000"_s;
        openPage();
        QCOMPARE(m_page->phoneField()->text(), u"13800138000"_s);
        QCOMPARE(m_page->state().phone(), u"13800138000"_s);
        QCOMPARE(m_console, QStringList{u"phone是13800138000"_s});
    }

    void fieldFilters_data() {
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("phone letters dropped") << false << u"138abc0013-8 000"_s << u"13800138000"_s;
        // The full-width and Arabic-Indic digits here are digits to Unicode as well, so a filter
        // built on QChar::isDigit would let them through. Just the ASCII 1, 8 and 9 may remain.
        QTest::newRow("phone other digits dropped") << false << u"1３8٣9"_s << u"189"_s;
        QTest::newRow("phone chinese dropped") << false << u"电话12"_s << u"12"_s;
        // The underscore and the space go too: letters and digits are what is left.
        QTest::newRow("password symbols dropped") << true << u"Ab3!@#x_9 "_s << u"Ab3x9"_s;
        QTest::newRow("password chinese dropped") << true << u"密a码B1"_s << u"aB1"_s;
    }
    void fieldFilters() {
        QFETCH(bool, password);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        openPage();
        if (password)
            QTest::mouseClick(m_page->leftLink(), Qt::LeftButton);
        QLineEdit *field = password ? m_page->passwordField() : m_page->phoneField();
        typeInto(field, typed);
        QCOMPARE(field->text(), kept);
        QCOMPARE(password ? m_page->state().password() : m_page->state().phone(), kept);
        // Editing in the middle keeps the cursor where the user types.
        field->setCursorPosition(1);
        // The refused key must leave both text and cursor alone. A filter that simply wrote the
        // cleaned text back with setText would send the cursor to the end, and the next key would
        // land in the wrong place.
        QTest::keyClick(field, '%');
        QCOMPARE(field->text(), kept);
        QCOMPARE(field->cursorPosition(), 1);
    }

    void pastedTextIsFilteredToo() {
        openPage();
        // The country code stays, giving 13 digits: the field filters characters but does not cut
        // to length. The length is checked when a code is requested.
        QApplication::clipboard()->setText(u"+86 138-0013-8000"_s);
        m_page->phoneField()->setFocus();
        QTest::keyClick(m_page->phoneField(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_page->phoneField()->text(), u"8613800138000"_s);
    }

    void passwordIsShownAsDots() {
        openPage();
        QTest::mouseClick(m_page->leftLink(), Qt::LeftButton);
        typeInto(m_page->passwordField(), u"abc12"_s);
        QCOMPARE(m_page->passwordField()->echoMode(), QLineEdit::Password);
        QCOMPARE(m_page->passwordField()->placeholderText(), u"密码"_s);
        QCOMPARE(m_page->passwordField()->displayText(), u"•••••"_s);
    }

    // The lengths 10 and 12 sit on either side of the accepted 11, and the empty field gets the
    // same toast as a wrong number.
    void wrongLengthIsRefusedWithoutCaptcha_data() {
        QTest::addColumn<QString>("phone");
        QTest::newRow("10 digits") << u"1380013800"_s;
        QTest::newRow("12 digits") << u"138001380001"_s;
        QTest::newRow("empty") << QString();
    }
    void wrongLengthIsRefusedWithoutCaptcha() {
        QFETCH(QString, phone);
        openPage();
        typeInto(m_page->phoneField(), phone);
        pressSendCodeAndSettle();
        QCOMPARE(toastTexts(m_window.get()), QStringList{u"请输入正确的手机号"_s});
        // An empty log shows that the length check comes before everything else, including the
        // storing of the phone that otherwise precedes the captcha.
        QCOMPARE(m_backend->calls, QStringList());
        QVERIFY(m_page->state().canSendCode());
    }

    // The captcha has three outcomes: true for solved, false for missed and an unset value for
    // closed by the user. The last two end quietly, without a toast, and the code is not
    // requested, so the reply in those rows goes unused.
    void sendCodeOutcomes_data() {
        QTest::addColumn<std::optional<bool>>("captcha");
        QTest::addColumn<PassReply>("answer");
        QTest::addColumn<bool>("countdown");
        QTest::addColumn<QStringList>("toasts");
        const QStringList none;
        QTest::newRow("sent") << std::optional<bool>(true) << reply(0, 0) << true << none;
        QTest::newRow("captcha missed") << std::optional<bool>(false) << reply(0, 0) << false << none;
        QTest::newRow("captcha closed") << std::optional<bool>() << reply(0, 0) << false << none;
        // Code 0 alone does not mean that a code was sent. The data must be 0 as well; with 1 the
        // message is shown and no countdown starts, so the user can try again at once.
        QTest::newRow("accepted but not sent")
            << std::optional<bool>(true) << reply(0, 1, {}, u"验证码发送过于频繁"_s) << false
            << QStringList{u"验证码发送过于频繁"_s};
        QTest::newRow("refused") << std::optional<bool>(true) << reply(1, {}, {}, u"手机号未注册"_s) << false
                                 << QStringList{u"手机号未注册"_s};
        QTest::newRow("refused without message")
            << std::optional<bool>(true) << reply(500, {}) << false << QStringList{u"null"_s};
        QTest::newRow("no reply") << std::optional<bool>(true) << noReply() << false
                                  << QStringList{u"null"_s};
    }
    void sendCodeOutcomes() {
        QFETCH(std::optional<bool>, captcha);
        QFETCH(PassReply, answer);
        QFETCH(bool, countdown);
        QFETCH(QStringList, toasts);
        m_backend->captchaAnswer = captcha;
        m_backend->codeReply = answer;
        openPage();
        typeInto(m_page->phoneField(), u"13800138000"_s);
        pressSendCodeAndSettle();

        // The phone is stored before the captcha is shown, so it is kept even when the captcha
        // fails.
        QStringList expectedCalls{u"storePhone 13800138000"_s, u"captcha"_s};
        // Comparing an optional with true gives false both for false and for no value, so this one
        // test covers the missed and the closed captcha.
        if (captcha == true)
            expectedCalls << u"requestLoginCode 13800138000"_s;
        QCOMPARE(m_backend->calls, expectedCalls);
        QCOMPARE(toastTexts(m_window.get()), toasts);
        QCOMPARE(m_page->state().canSendCode(), !countdown);
        QCOMPARE(m_page->sendCodeButton()->isEnabled(), !countdown);
        QCOMPARE(m_page->sendCodeButton()->text(), countdown ? u"60秒后重发"_s : u"发送验证码"_s);
        QCOMPARE(resendTimer()->isActive(), countdown);
    }

    void countdownRunsSixtySeconds() {
        openPage();
        typeInto(m_page->phoneField(), u"13800138000"_s);
        pressSendCodeAndSettle();
        ClockTimer *timer = resendTimer();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        QCOMPARE(m_page->state().countdown(), 60);

        QStringList shown;
        // The clock moves 59 times by one second, giving the labels 59 down to 1. Index 29 is the
        // label after 30 seconds, hence 30.
        for (int second = 1; second < 60; ++second) {
            m_clock.advance(1000);
            shown << m_page->sendCodeButton()->text();
            QVERIFY(!m_page->sendCodeButton()->isEnabled());
        }
        QCOMPARE(shown.first(), u"59秒后重发"_s);
        QCOMPARE(shown.at(29), u"30秒后重发"_s);
        QCOMPARE(shown.last(), u"1秒后重发"_s);
        QCOMPARE(m_backend->calls.count(u"requestLoginCode 13800138000"_s), 1);

        // The sixtieth second ends the countdown: the button is free, the timer has stopped, and
        // the count is back at 60 for the next run instead of resting at 0.
        m_clock.advance(1000);
        QCOMPARE(m_page->sendCodeButton()->text(), u"发送验证码"_s);
        QVERIFY(m_page->sendCodeButton()->isEnabled());
        QVERIFY(m_page->state().canSendCode());
        QCOMPARE(m_page->state().countdown(), 60);
        QVERIFY(!timer->isActive());

        // A new code may be requested, and the countdown starts over.
        pressSendCodeAndSettle();
        QCOMPARE(m_backend->calls.count(u"requestLoginCode 13800138000"_s), 2);
        QCOMPARE(m_page->sendCodeButton()->text(), u"60秒后重发"_s);
    }

    // The label has to come from the time passed on the clock and not from the number of ticks.
    // Counting ticks would show 59 after the jump below, where 60 - 7 = 53 is right.
    void lateTicksDoNotStretchTheCountdown() {
        openPage();
        typeInto(m_page->phoneField(), u"13800138000"_s);
        pressSendCodeAndSettle();
        // The event loop was busy for 7 seconds: the next tick shows the real remaining time.
        jumpWithoutTicks(7000);
        fireTimer(resendTimer());
        QCOMPARE(m_page->sendCodeButton()->text(), u"53秒后重发"_s);
        // A tick that comes early changes nothing.
        jumpWithoutTicks(300);
        fireTimer(resendTimer());
        // Now 7.3 seconds have passed and 52.7 are left, which still shows as 53.
        QCOMPARE(m_page->sendCodeButton()->text(), u"53秒后重发"_s);
        // Longer than the 52.7 seconds that remain, so the countdown has to be over.
        m_clock.advance(60000);
        QVERIFY(m_page->state().canSendCode());
    }

    void modeSwitchingKeepsThePhone() {
        openPage();
        typeInto(m_page->phoneField(), u"13800138000"_s);
        typeInto(m_page->codeField(), u"1234"_s);

        QTest::mouseClick(m_page->leftLink(), Qt::LeftButton);
        QCOMPARE(m_page->state().loginMode(), int(LoginPageState::PasswordLogin));
        QVERIFY(m_page->passwordField()->isVisible());
        QVERIFY(!m_page->codeField()->isVisible());
        QVERIFY(!m_page->sendCodeButton()->isVisible());
        // The left link names the mode it leads to and so changes with each switch, while the
        // right one keeps leading to the code sign-in. In password mode both therefore carry the
        // same text.
        QCOMPARE(m_page->leftLink()->text(), u"验证码登录"_s);
        QCOMPARE(m_page->rightLink()->text(), u"验证码登录"_s);
        QCOMPARE(m_page->phoneField()->text(), u"13800138000"_s);
        typeInto(m_page->passwordField(), u"pw"_s);

        QTest::mouseClick(m_page->rightLink(), Qt::LeftButton);
        QCOMPARE(m_page->state().loginMode(), int(LoginPageState::CodeLogin));
        QCOMPARE(m_page->state().phone(), u"13800138000"_s);
        // This asks just that field and state agree after the switch. It leaves open whether the
        // code typed earlier survives.
        QCOMPARE(m_page->codeField()->text(), m_page->state().code());

        QTest::mouseClick(m_page->leftLink(), Qt::LeftButton);
        QCOMPARE(m_page->state().loginMode(), int(LoginPageState::PasswordLogin));
        QTest::mouseClick(m_page->leftLink(), Qt::LeftButton);
        QCOMPARE(m_page->state().loginMode(), int(LoginPageState::CodeLogin));
        QCOMPARE(m_page->phoneField()->text(), u"13800138000"_s);
    }

    // A row with an empty route is a sign-in that must fail. To succeed, a reply needs code 0, a
    // non-zero number as data, which becomes the user id, and a token in exdata.
    void signIn_data() {
        QTest::addColumn<bool>("password");
        QTest::addColumn<PassReply>("answer");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("toasts");
        // The two ways of signing in lead to different places: the code to /file, the password to
        // /manageOrder.
        QTest::newRow("code") << false << reply(0, 42, u"session-token"_s) << u"/file"_s << QStringList();
        QTest::newRow("password") << true << reply(0, 42, u"session-token"_s) << u"/manageOrder"_s
                                  << QStringList();
        QTest::newRow("wrong code") << false << reply(1, {}, {}, u"验证码错误"_s) << QString()
                                    << QStringList{u"验证码错误"_s};
        QTest::newRow("wrong password")
            << true << reply(1, {}, {}, u"密码错误"_s) << QString() << QStringList{u"密码错误"_s};
        QTest::newRow("no reply") << false << noReply() << QString() << QStringList{u"null"_s};
        // The user id is good here, yet nothing may be stored: the reply is checked as a whole
        // before the first store call.
        QTest::newRow("token missing")
            << true << reply(0, 42, {}, u"登录失败"_s) << QString() << QStringList{u"登录失败"_s};
        QTest::newRow("user id missing")
            << false << reply(0, {}, u"t"_s, u"登录失败"_s) << QString() << QStringList{u"登录失败"_s};
        // A missing number and 0 are treated alike, as no user. With no message in the reply the
        // toast reads "null".
        QTest::newRow("user id 0 is nobody")
            << false << reply(0, 0, u"t"_s) << QString() << QStringList{u"null"_s};
        // The id arrives as a string. It is refused and not converted, although its text is a
        // valid number.
        QTest::newRow("user id not a number")
            << true << reply(0, u"42"_s, u"t"_s, u"数据异常"_s) << QString() << QStringList{u"数据异常"_s};
    }
    void signIn() {
        QFETCH(bool, password);
        QFETCH(PassReply, answer);
        QFETCH(QString, route);
        QFETCH(QStringList, toasts);
        m_backend->signInReply = answer;
        openPage();
        QSignalSpy signedIn(m_page, &LoginPage::signedIn);
        typeInto(m_page->phoneField(), u"13800138000"_s);
        if (password) {
            QTest::mouseClick(m_page->leftLink(), Qt::LeftButton);
            typeInto(m_page->passwordField(), u"Secret1"_s);
        } else {
            typeInto(m_page->codeField(), u"8 8-8"_s); // the code is sent as typed
        }
        QTest::mouseClick(m_page->loginButton(), Qt::LeftButton);
        QTest::qWait(20);

        QStringList expected{password ? u"passwordLogin 13800138000 Secret1"_s
                                      : u"verifyCodeLogin 13800138000 8 8-8"_s};
        // The lists are compared in order: token and user id are stored first, then the device is
        // read and uploaded, and the initialisation for the user comes last. A failed sign-in
        // stops after the login call.
        if (!route.isEmpty())
            expected << u"storeToken session-token"_s << u"storeUserId 42"_s << u"readDeviceIdentity"_s
                     << u"uploadLoginDevice"_s << u"initAfterLogin 42"_s;
        QCOMPARE(m_backend->calls, expected);
        QCOMPARE(toastTexts(m_window.get()), toasts);
        QCOMPARE(signedIn.count(), route.isEmpty() ? 0 : 1);
        if (!route.isEmpty())
            QCOMPARE(signedIn.first().first().toString(), route);
        const QStringList lines{u"token存储正常"_s, u"userId存储正常"_s, u"设备信息上传正常"_s,
                                u"初始化正常"_s};
        // These lines are logged for a successful password sign-in. The code sign-in goes through
        // the same steps but logs nothing.
        QCOMPARE(m_console, password && !route.isEmpty() ? lines : QStringList());
        QVERIFY(m_page->loginButton()->isEnabled());
    }

    // Unlike the code request, signing in checks no lengths: a three-digit phone with an empty
    // code goes out, and the log entry ends in a space because the code after it is empty. Return
    // in the code field submits like the button.
    void signInSendsWhateverWasTyped() {
        openPage();
        typeInto(m_page->phoneField(), u"123"_s);
        QTest::keyClick(m_page->codeField(), Qt::Key_Return);
        QTest::qWait(20);
        QCOMPARE(m_backend->calls.value(0), u"verifyCodeLogin 123 "_s);
        QVERIFY(toastTexts(m_window.get()).isEmpty());
    }

    void signInIsNotSentTwiceWhileWaiting() {
        openPage();
        // With the gate closed the fake holds the sign-in open, so the page can be observed while
        // it waits for the reply.
        m_backend->gate.closed = true;
        typeInto(m_page->phoneField(), u"13800138000"_s);
        typeInto(m_page->codeField(), u"1234"_s);
        QSignalSpy signedIn(m_page, &LoginPage::signedIn);
        QTest::mouseClick(m_page->loginButton(), Qt::LeftButton);
        QVERIFY(!m_page->loginButton()->isEnabled());
        // Return is a second way to submit and does not pass through the disabled button, so it
        // needs a guard of its own.
        QTest::keyClick(m_page->codeField(), Qt::Key_Return);
        QCOMPARE(m_backend->calls.count(u"verifyCodeLogin 13800138000 1234"_s), 1);
        m_backend->gate.open();
        QTRY_COMPARE(signedIn.count(), 1);
        QVERIFY(m_page->loginButton()->isEnabled());
    }

    void closingThePageWhileWaitingIsSafe_data() {
        QTest::addColumn<bool>("duringSignIn");
        QTest::newRow("code request") << false;
        QTest::newRow("sign-in") << true;
    }
    void closingThePageWhileWaitingIsSafe() {
        QFETCH(bool, duringSignIn);
        openPage();
        m_backend->gate.closed = true;
        typeInto(m_page->phoneField(), u"13800138000"_s);
        QSignalSpy signedIn(m_page, &LoginPage::signedIn);
        if (duringSignIn)
            QTest::mouseClick(m_page->loginButton(), Qt::LeftButton);
        else
            pressSendCodeAndSettle();
        // Just the page is deleted and the window stays, so a toast put up by a leftover
        // continuation could still be found in the window.
        delete m_page;
        m_page = nullptr;
        // The pending call resumes now that its page is gone. It must neither touch the page nor
        // carry on with storing the token.
        m_backend->gate.open();
        QTest::qWait(20);
        QCOMPARE(signedIn.count(), 0);
        QVERIFY(m_window->findChildren<Toast *>().isEmpty());
        QCOMPARE(m_backend->calls.filter(u"storeToken"_s).size(), 0);
    }
};

TW_TEST_WIDGETS_MAIN(LoginTest)
#include "tst_login.moc"
