/*
 * Runs two coroutine flows over the same typed fields. pressSendCode() checks the number, goes
 * through sendCode() for the puzzle and the request, then starts the countdown; signIn(),
 * doCodeLogin() and doPasswordLogin() all end in signInWith(). m_canSendCode, m_requestingCode and
 * m_signingIn keep a flow from being entered twice. An await may outlast this object, so
 * sendCode() and signInWith() hold their own share of the backend and check a QPointer before they
 * touch members or emit.
 */
#include "provider/login/loginPageState.h"

#include "provider/login/loginCaptcha.h"
#include "utils/clock.h"
#include "utils/clockTimer.h"
#include "utils/console.h"
#include "utils/taskUtils.h"

#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Integers above 2^53 no longer survive a JSON number.
constexpr double largestExactId = 9007199254740992.0;
} // namespace

LoginPageState::LoginPageState(std::shared_ptr<LoginBackend> backend, std::shared_ptr<LoginCaptcha> captcha,
                               QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_captcha(std::move(captcha))
    , m_timer(new ClockTimer(this)) {
    m_timer->setObjectName(u"resendTimer"_s);
    m_timer->setInterval(tickMs);
    connect(m_timer, &ClockTimer::timeout, this, &LoginPageState::countdownTick);
}

// Leaving the page stops the countdown with it: the timer is a child of the state.
LoginPageState::~LoginPageState() = default;

void LoginPageState::setLoginMode(int mode) {
    if (mode != CodeLogin && mode != PasswordLogin)
        return;
    m_loginMode = mode;
    emit changed();
}

void LoginPageState::getLocalPhone() {
    const std::optional<QString> stored = m_backend->storedPhone();
    if (!stored || stored->isEmpty())
        return;
    Console::line(u"phone是"_s + *stored);
    m_phone = *stored;
}

std::optional<qint64> LoginPageState::signedInUser(const PassReply &reply) {
    if (!reply.received || reply.code != 0 || !reply.data.isDouble() || !reply.exdata.isString() ||
        reply.exdata.toString().isEmpty())
        return std::nullopt;
    const double id = reply.data.toDouble();
    // Refuses 0, negative ids, fractions such as 1.5 and values above 2^53, so the cast below is
    // exact.
    if (id < 1 || id != std::trunc(id) || id > largestExactId)
        return std::nullopt;
    return qint64(id);
}

bool LoginPageState::codeSent(const PassReply &reply) {
    return reply.received && reply.code == 0 && reply.data.isDouble() && reply.data.toDouble() == 0;
}

QString LoginPageState::failureText(const PassReply &reply) {
    return reply.received ? reply.message.value_or(u"null"_s) : u"null"_s;
}

QString LoginPageState::deviceUnreadableText() {
    return u"无法读取本机的设备信息，请重新登录"_s;
}

void LoginPageState::showTimer() {
    m_canSendCode = false;
    m_countdown = resendSeconds;
    m_countdownStartedMs = Clock::instance().nowMs();
    m_timer->start();
    emit changed();
}

void LoginPageState::countdownTick() {
    // The remaining time comes from the clock, not from counting ticks, so a busy event loop
    // that delays a tick cannot stretch the 60 seconds.
    const qint64 elapsedMs = Clock::instance().nowMs() - m_countdownStartedMs;
    // Rounds to the nearest second, so a tick slightly early still counts: 999 ms gives 1 and
    // shows 59, 1600 ms gives 2 and shows 58. The bounds keep the countdown within 0 to 60 when
    // the clock steps back or a tick comes very late.
    const int elapsedSeconds = int(qBound<qint64>(0, (elapsedMs + 500) / 1000, qint64(resendSeconds)));
    m_countdown = resendSeconds - elapsedSeconds;
    if (m_countdown <= 0) {
        m_timer->stop();
        m_canSendCode = true;
        // Back to the full value, so countdown() does not stay at 0 between two requests.
        m_countdown = resendSeconds;
    }
    emit changed();
}

QCoro::Task<> LoginPageState::pressSendCode() {
    // m_canSendCode stays true until a code has been sent; m_requestingCode covers the time in
    // which the puzzle and the request still run.
    if (!m_canSendCode || m_requestingCode)
        co_return;
    // A copy, so typing during the puzzle does not change which number is stored and gets the
    // code.
    const QString phone = m_phone;
    if (phone.size() != 11) {
        emit errorToast(u"请输入正确的手机号"_s);
        co_return;
    }
    m_backend->storePhone(phone);
    m_requestingCode = true;
    auto sending = whileAlive(this, sendCode(phone));
    const std::optional<bool> sent = co_await sending;
    if (!sent)
        co_return;
    // Cleared after a failure too. The countdown has not started then, so the user can press again
    // at once.
    m_requestingCode = false;
    if (*sent)
        showTimer();
}

QCoro::Task<bool> LoginPageState::sendCode(QString phone) {
    QPointer<LoginPageState> self(this);
    std::shared_ptr<LoginBackend> backend = m_backend;
    const std::shared_ptr<LoginCaptcha> captcha = m_captcha;
    std::optional<bool> solved;
    if (captcha) {
        auto asked = captcha->solve();
        solved = co_await asked;
    }
    // A missed puzzle, a closed one and a missing captcha all end here, without a toast.
    if (!self || solved != true)
        co_return false;
    const PassReply reply = co_await backend->requestLoginCode(phone);
    if (!self)
        co_return false;
    if (codeSent(reply))
        co_return true;
    emit errorToast(failureText(reply));
    co_return false;
}

QCoro::Task<> LoginPageState::signIn() {
    co_await signInWith(m_loginMode);
}

QCoro::Task<> LoginPageState::doCodeLogin() {
    co_await signInWith(CodeLogin);
}

QCoro::Task<> LoginPageState::doPasswordLogin() {
    co_await signInWith(PasswordLogin);
}

void LoginPageState::setSigningIn(bool signingIn) {
    m_signingIn = signingIn;
    emit changed();
}

QCoro::Task<> LoginPageState::signInWith(int mode) {
    // The flag is set before the first await, so a second press during the request returns here.
    if (m_signingIn)
        co_return;
    QPointer<LoginPageState> self(this);
    std::shared_ptr<LoginBackend> backend = m_backend;
    const bool passwordMode = mode == PasswordLogin;
    setSigningIn(true);
    PassReply reply;
    if (passwordMode)
        reply = co_await backend->passwordLogin(m_phone, m_password);
    else
        reply = co_await backend->verifyCodeLogin(m_phone, m_code);
    // Nothing has been stored yet, so a page that closed during the request leaves no session
    // behind.
    if (!self)
        co_return;
    const std::optional<qint64> userId = signedInUser(reply);
    if (!userId) {
        setSigningIn(false);
        emit errorToast(failureText(reply));
        co_return;
    }
    // From here to the end of the set-up only locals are used and self is not checked on the
    // normal path. An accepted sign-in is therefore carried through even if the page closes
    // meanwhile.
    co_await backend->storeToken(reply.exdata.toString());
    if (passwordMode)
        Console::line(u"token存储正常"_s);
    co_await backend->storeUserId(*userId);
    if (passwordMode)
        Console::line(u"userId存储正常"_s);
    // The registration reports this machine; without its identity the sign-in cannot finish,
    // and a session left stored would open the main window at the next start.
    if (!co_await backend->readDeviceIdentity()) {
        // Comes before the check of self, so the stored session is removed even when the page is
        // gone.
        co_await backend->clearSession();
        if (!self)
            co_return;
        setSigningIn(false);
        emit errorToast(deviceUnreadableText());
        co_return;
    }
    // A refusal is the service's to log; the session from the sign-in reply stays valid.
    co_await backend->uploadLoginDevice();
    if (passwordMode)
        Console::line(u"设备信息上传正常"_s);
    co_await backend->initAfterLogin(*userId);
    if (passwordMode)
        Console::line(u"初始化正常"_s);
    if (!self)
        co_return;
    // Reset before signedIn(), so a receiver that changes the page finds no sign-in running.
    setSigningIn(false);
    emit signedIn(passwordMode ? u"/manageOrder"_s : u"/file"_s);
}
