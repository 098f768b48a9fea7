// The sign-in without its page: the reply checks, the order of the sign-in steps, what stays
// stored when the device identity cannot be read, the code request, the countdown and the guards.
#include "provider/login/loginPageState.h"
#include "utils/clock.h"
#include "utils/clockTimer.h"
#include "utils/console.h"

#include "fakeLoginBackend.h"
#include "testEnvironment.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Needed so that QVariant can carry these types through the data tables to QFETCH.
Q_DECLARE_METATYPE(PassReply)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// Leaving out the message gives a reply without one, which the sign-in and the code request report
// as the text "null".
PassReply reply(int code, QJsonValue data, QJsonValue exdata = {}, std::optional<QString> message = {}) {
    return FakeLoginBackend::reply(code, std::move(data), std::move(exdata), std::move(message));
}

// What the backend is asked after an accepted sign-in, in this order. Token and user id are stored
// before the device is read, so a failure at that later step has something to clear.
const QStringList fullSignIn{u"storeToken session-token"_s, u"storeUserId 42"_s, u"readDeviceIdentity"_s,
                             u"uploadLoginDevice"_s, u"initAfterLogin 42"_s};

} // namespace

class LoginPageStateTest : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    // Lines the code under test prints through Console, emptied before each test so that a test
    // can compare the whole list.
    QStringList m_console;
    std::shared_ptr<FakeLoginBackend> m_backend;

    // The one fake fills both constructor dependencies, so calls made through either end up in the
    // same ordered list.
    std::unique_ptr<LoginPageState> makeState() {
        return std::make_unique<LoginPageState>(m_backend, m_backend);
    }

    // Invokes the timer's timeout by name through the meta-object, so a tick arrives exactly when
    // a test wants it.
    static void tick(LoginPageState &state) {
        QVERIFY(QMetaObject::invokeMethod(state.resendTimer(), "timeout"));
    }

    // Takes the first argument of each emission, which is the toast text for errorToast and the
    // route for signedIn.
    static QStringList texts(const QSignalSpy &spy) {
        QStringList result;
        for (const QList<QVariant> &args : spy)
            result << args.first().toString();
        return result;
    }

private slots:
    void initTestCase() {
        Clock::install(&m_clock);
        Console::setSink([this](const QString &line) { m_console << line; });
    }
    // The clock and the sink's captured list are members of this object, so both are detached
    // before it is destroyed.
    void cleanupTestCase() {
        Clock::install(nullptr);
        Console::setSink(nullptr);
    }
    // A new backend per test drops the recorded calls, the stored session and any canned reply a
    // previous test changed.
    void init() {
        m_backend = std::make_shared<FakeLoginBackend>();
        m_console.clear();
    }

    void signInReplyChecks_data() {
        QTest::addColumn<PassReply>("answer");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no reply") << PassReply() << u"null"_s;
        QTest::newRow("refused with message") << reply(1, {}, {}, u"验证码错误"_s) << u"验证码错误"_s;
        QTest::newRow("refused without message") << reply(500, {}) << u"null"_s;
        // The reply carries a usable user id and token, yet the non-zero code decides: nobody is
        // signed in and the message is shown.
        QTest::newRow("refused despite a session")
            << reply(3, 42, u"session-token"_s, u"账号已停用"_s) << u"账号已停用"_s;
        QTest::newRow("user id missing") << reply(0, {}, u"t"_s, u"登录失败"_s) << u"登录失败"_s;
        // JSON has one number type, so a usable user id must be checked for being whole, positive
        // and exactly representable. The rows from here on break one of these conditions at a
        // time, or send the id as text.
        QTest::newRow("user id 0 is nobody") << reply(0, 0, u"t"_s) << u"null"_s;
        QTest::newRow("user id negative") << reply(0, -7, u"t"_s, u"数据异常"_s) << u"数据异常"_s;
        QTest::newRow("user id fractional") << reply(0, 4.5, u"t"_s, u"数据异常"_s) << u"数据异常"_s;
        QTest::newRow("user id as text") << reply(0, u"42"_s, u"t"_s, u"数据异常"_s) << u"数据异常"_s;
        // A double holds every integer exactly only up to 2^53, about 9.007e15. At 1.8e16
        // neighbouring ids fall on the same value, so the id could belong to somebody else.
        QTest::newRow("user id beyond 2^53") << reply(0, 1.8e16, u"t"_s, u"数据异常"_s) << u"数据异常"_s;
        QTest::newRow("token missing") << reply(0, 42, {}, u"登录失败"_s) << u"登录失败"_s;
        QTest::newRow("token empty") << reply(0, 42, u""_s, u"登录失败"_s) << u"登录失败"_s;
        QTest::newRow("token not text") << reply(0, 42, 12345, u"登录失败"_s) << u"登录失败"_s;
        QTest::newRow("success") << reply(0, 42, u"session-token"_s) << QString();
    }
    void signInReplyChecks() {
        QFETCH(PassReply, answer);
        QFETCH(QString, toast);
        m_backend->signInReply = answer;
        auto state = makeState();
        state->setPhone(u"13800138000"_s);
        state->setCode(u"123456"_s);
        QSignalSpy toasts(state.get(), &LoginPageState::errorToast);
        QSignalSpy signedIn(state.get(), &LoginPageState::signedIn);

        QCoro::waitFor(state->signIn());

        // An empty toast column marks the success row, because a refused reply always has text to
        // show, if only "null".
        const bool succeeds = toast.isEmpty();
        // The static check is asked directly as well, so it and the full sign-in must agree on the
        // same reply.
        QCOMPARE(LoginPageState::signedInUser(answer).has_value(), succeeds);
        // A refused reply must end the list here: the request goes out, but nothing is stored and
        // the device is not read.
        QStringList expected{u"verifyCodeLogin 13800138000 123456"_s};
        if (succeeds)
            expected << fullSignIn;
        QCOMPARE(m_backend->calls, expected);
        QCOMPARE(texts(toasts), succeeds ? QStringList() : QStringList{toast});
        QCOMPARE(signedIn.count(), succeeds ? 1 : 0);
        QCOMPARE(m_backend->storedToken, succeeds ? u"session-token"_s : QString());
        QCOMPARE(m_backend->storedUserId, succeeds ? 42 : 0);
        QVERIFY(!state->signingIn());
    }

    void firstPageAndConsoleFollowTheMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("lines");
        // The code contains a space to show that it is passed on exactly as entered. This mode
        // leads to "/file" and prints nothing, while password mode leads to "/manageOrder" and
        // prints one line after each of the four steps.
        QTest::newRow("code") << int(LoginPageState::CodeLogin) << u"verifyCodeLogin 13800138000 8 8"_s
                              << u"/file"_s << QStringList();
        QTest::newRow("password") << int(LoginPageState::PasswordLogin)
                                  << u"passwordLogin 13800138000 Secret1"_s << u"/manageOrder"_s
                                  << QStringList{u"token存储正常"_s, u"userId存储正常"_s,
                                                 u"设备信息上传正常"_s, u"初始化正常"_s};
    }
    void firstPageAndConsoleFollowTheMode() {
        QFETCH(int, mode);
        QFETCH(QString, request);
        QFETCH(QString, route);
        QFETCH(QStringList, lines);
        auto state = makeState();
        state->setLoginMode(mode);
        state->setPhone(u"13800138000"_s);
        // Both the code and the password are filled in, so the recorded request proves that the
        // mode chose between them.
        state->setCode(u"8 8"_s);
        state->setPassword(u"Secret1"_s);
        QSignalSpy signedIn(state.get(), &LoginPageState::signedIn);
        QCoro::waitFor(state->signIn());
        QCOMPARE(m_backend->calls, QStringList{request} + fullSignIn);
        QCOMPARE(texts(signedIn), QStringList{route});
        QCOMPARE(m_console, lines);
    }

    void unreadableDeviceStopsTheSignInAndLeavesNoSession() {
        m_backend->deviceReadable = false;
        auto state = makeState();
        state->setLoginMode(LoginPageState::PasswordLogin);
        state->setPhone(u"13800138000"_s);
        state->setPassword(u"Secret1"_s);
        QSignalSpy toasts(state.get(), &LoginPageState::errorToast);
        QSignalSpy signedIn(state.get(), &LoginPageState::signedIn);

        QCoro::waitFor(state->signIn());

        // Token and user id are already stored when the device turns out to be unreadable, so the
        // sign-in ends with clearSession instead of going on to the upload.
        QCOMPARE(m_backend->calls,
                 (QStringList{u"passwordLogin 13800138000 Secret1"_s, u"storeToken session-token"_s,
                              u"storeUserId 42"_s, u"readDeviceIdentity"_s, u"clearSession"_s}));
        QCOMPARE(m_backend->storedToken, QString());
        QCOMPARE(m_backend->storedUserId, 0);
        QCOMPARE(texts(toasts), QStringList{LoginPageState::deviceUnreadableText()});
        QCOMPARE(signedIn.count(), 0);
        QVERIFY(!state->signingIn());
        // The user may try again at once.
        m_backend->deviceReadable = true;
        // Only the recorded calls are cleared. Phone, password and mode are still in the state, so
        // the second attempt needs no new input.
        m_backend->calls.clear();
        QCoro::waitFor(state->signIn());
        QCOMPARE(signedIn.count(), 1);
        QCOMPARE(m_backend->storedUserId, 42);
    }

    // Unlike an unreadable device, a device the backend refuses to register does not end the
    // sign-in: the session stays stored, initAfterLogin still runs and no toast appears.
    void refusedRegistrationKeepsTheSignIn() {
        m_backend->deviceAccepted = false;
        auto state = makeState();
        QSignalSpy toasts(state.get(), &LoginPageState::errorToast);
        QSignalSpy signedIn(state.get(), &LoginPageState::signedIn);
        QCoro::waitFor(state->doCodeLogin());
        QCOMPARE(texts(signedIn), QStringList{u"/file"_s});
        QCOMPARE(toasts.count(), 0);
        QCOMPARE(m_backend->storedToken, u"session-token"_s);
        QVERIFY(m_backend->calls.contains(u"initAfterLogin 42"_s));
    }

    void codeRequest_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<std::optional<bool>>("captcha");
        QTest::addColumn<PassReply>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<bool>("countdown");
        const QString phone = u"13800138000"_s;
        // The phone is stored before the captcha is shown, so a missed or closed captcha still
        // leaves it remembered. The code is requested only after the captcha was passed.
        const QStringList asked{u"storePhone 13800138000"_s, u"captcha"_s, u"requestLoginCode 13800138000"_s};
        const QStringList notAsked{u"storePhone 13800138000"_s, u"captcha"_s};
        QTest::newRow("sent") << phone << std::optional<bool>(true) << reply(0, 0) << asked << QStringList()
                              << true;
        // One digit short of 11: the number is refused before anything is stored or shown, so the
        // call list stays empty.
        QTest::newRow("10 digits") << u"1380013800"_s << std::optional<bool>(true) << reply(0, 0)
                                   << QStringList() << QStringList{u"请输入正确的手机号"_s} << false;
        QTest::newRow("captcha missed")
            << phone << std::optional<bool>(false) << reply(0, 0) << notAsked << QStringList() << false;
        // An empty optional stands for a captcha that was closed without an answer, as opposed to
        // false for a wrong one. Both end the request silently.
        QTest::newRow("captcha closed")
            << phone << std::optional<bool>() << reply(0, 0) << notAsked << QStringList() << false;
        // Code 0 alone is not enough: the data must be 0 too. Here it is 57, so the reply's
        // message is shown and no countdown starts.
        QTest::newRow("accepted but not sent")
            << phone << std::optional<bool>(true) << reply(0, 57, {}, u"验证码发送过于频繁"_s) << asked
            << QStringList{u"验证码发送过于频繁"_s} << false;
        QTest::newRow("refused") << phone << std::optional<bool>(true) << reply(1, {}, {}, u"手机号未注册"_s)
                                 << asked << QStringList{u"手机号未注册"_s} << false;
        QTest::newRow("no reply") << phone << std::optional<bool>(true) << PassReply() << asked
                                  << QStringList{u"null"_s} << false;
    }
    void codeRequest() {
        QFETCH(QString, phone);
        QFETCH(std::optional<bool>, captcha);
        QFETCH(PassReply, answer);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, toasts);
        QFETCH(bool, countdown);
        m_backend->captchaAnswer = captcha;
        m_backend->codeReply = answer;
        auto state = makeState();
        state->setPhone(phone);
        QSignalSpy toastSpy(state.get(), &LoginPageState::errorToast);
        QCoro::waitFor(state->pressSendCode());
        QCOMPARE(m_backend->calls, calls);
        QCOMPARE(texts(toastSpy), toasts);
        // The button is blocked exactly while the countdown runs, so a failed request can be
        // repeated at once.
        QCOMPARE(state->canSendCode(), !countdown);
        QCOMPARE(state->resendTimer()->isActive(), countdown);
    }

    void countdownFollowsTheClock() {
        auto state = makeState();
        state->setPhone(u"13800138000"_s);
        QCoro::waitFor(state->pressSendCode());
        QCOMPARE(state->countdown(), 60);
        QVERIFY(!state->canSendCode());
        // While it runs, the button does not ask again.
        QCoro::waitFor(state->pressSendCode());
        QCOMPARE(m_backend->calls.count(u"requestLoginCode 13800138000"_s), 1);

        m_clock.advance(1000);
        // The remaining time is worked out from the clock: 60 s less the 1 s that has passed.
        QCOMPARE(state->countdown(), 59);
        // The event loop was busy for 20.4 s: the late tick shows the real remaining time.
        m_clock.setNow(m_clock.now().addMSecs(20400));
        // Time was set forward directly, so the tick is delivered by hand, as a single late one.
        tick(*state);
        // 1 s and 20.4 s have passed, leaving 38.6 s, which is shown rounded up as 39. Counting
        // ticks instead would give 58.
        QCOMPARE(state->countdown(), 39);
        // This brings the total to 60.4 s, past the end of the minute, so the button is free, the
        // timer stops and the value is back at 60 for the next request.
        m_clock.advance(39000);
        QVERIFY(state->canSendCode());
        QCOMPARE(state->countdown(), 60);
        QVERIFY(!state->resendTimer()->isActive());
    }

    void oneRequestAtATime() {
        auto state = makeState();
        state->setPhone(u"13800138000"_s);
        // With the gate closed, backend requests stay pending, so the calls below overlap the ones
        // already started.
        m_backend->gate.closed = true;
        // The coroutine runs up to its first suspension as soon as it is called, which is why
        // signingIn() is already true on the next line.
        QCoro::Task<> first = state->signIn();
        QVERIFY(state->signingIn());
        // The guard is shared between the two sign-in modes: a password sign-in is dropped while a
        // code sign-in is running.
        QCoro::Task<> second = state->doPasswordLogin();
        QCoro::Task<> code = state->pressSendCode();
        QCoro::Task<> code2 = state->pressSendCode();
        m_backend->gate.open();
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QCoro::waitFor(std::move(code));
        QCoro::waitFor(std::move(code2));
        // Counts sign-in requests of either kind, since the dropped one would have been a
        // passwordLogin.
        QCOMPARE(m_backend->calls.filter(QRegularExpression(u"^(verifyCodeLogin|passwordLogin) "_s)).size(),
                 1);
        QCOMPARE(m_backend->calls.count(u"requestLoginCode 13800138000"_s), 1);
    }

    void storedPhoneIsTaken() {
        // Set before the state asks for it; getLocalPhone then both fills the phone field and
        // prints it to the console.
        m_backend->phoneOnDisk = u"13800138000"_s;
        auto state = makeState();
        state->getLocalPhone();
        QCOMPARE(state->phone(), u"13800138000"_s);
        QCOMPARE(m_console, QStringList{u"phone是13800138000"_s});
    }

    void stateGoneDuringTheRequestStoresNothing() {
        auto state = makeState();
        m_backend->gate.closed = true;
        QSignalSpy signedIn(state.get(), &LoginPageState::signedIn);
        // The test keeps the task, so the coroutine outlives the state it was started on and
        // resumes after the gate opens. It must then notice that the state is gone and end without
        // storing the token.
        QCoro::Task<> running = state->signIn();
        state.reset();
        m_backend->gate.open();
        QCoro::waitFor(std::move(running));
        QCOMPARE(signedIn.count(), 0);
        QCOMPARE(m_backend->storedToken, QString());
    }
};

TW_TEST_GUILESS_MAIN(LoginPageStateTest)
#include "tst_loginPageState.moc"
