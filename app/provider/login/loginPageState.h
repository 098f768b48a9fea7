#pragma once

#include "provider/login/loginBackend.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class ClockTimer;
class LoginCaptcha;

// The sign-in without its widgets: the mode, what was typed, the resend countdown, the code
// request and the sign-in with a code or a password, up to the first page. The page shows what
// it emits; the session, the device registration and the post-login set-up go through the
// LoginBackend, the puzzle before a code request through the LoginCaptcha.
//
// A sign-in stores the token and the user id, registers the device and runs the post-login
// set-up; then signedIn() names the first page. A machine whose identity cannot be read stops the
// sign-in before the registration and removes the token and the user id again, so that nothing
// half signed-in stays behind. A registration the backend refuses does not stop it.
//
// The countdown reads Clock::instance(), so a tick that comes late cannot stretch it.
class LoginPageState : public QObject {
    Q_OBJECT
public:
    enum LoginMode { CodeLogin = 1, PasswordLogin = 2 };
    static constexpr int resendSeconds = 60;
    static constexpr int tickMs = 1000;

    // `captcha` is asked before every code request; without one no code is requested.
    LoginPageState(std::shared_ptr<LoginBackend> backend, std::shared_ptr<LoginCaptcha> captcha,
                   QObject *parent = nullptr);
    ~LoginPageState() override;

    int loginMode() const { return m_loginMode; }
    // 1 or 2; anything else is ignored.
    void setLoginMode(int mode);
    const QString &phone() const { return m_phone; }
    void setPhone(const QString &phone) { m_phone = phone; }
    const QString &code() const { return m_code; }
    void setCode(const QString &code) { m_code = code; }
    const QString &password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    bool canSendCode() const { return m_canSendCode; }
    int countdown() const { return m_countdown; }
    // A sign-in request or its set-up is running; another one is refused.
    bool signingIn() const { return m_signingIn; }
    ClockTimer *resendTimer() const { return m_timer; }

    // Takes the stored phone number, if there is one (and says so on the console).
    void getLocalPhone();

    // "发送验证码": an 11-character number, the captcha, then the code request; the countdown
    // starts when the backend has sent a code.
    QCoro::Task<> pressSendCode();
    // "登录" in the current mode.
    QCoro::Task<> signIn();
    QCoro::Task<> doCodeLogin();
    QCoro::Task<> doPasswordLogin();

    // The user a sign-in reply signs in: code 0, a user id of at least 1 (0 means nobody) and a
    // non-empty token. Nothing otherwise.
    static std::optional<qint64> signedInUser(const PassReply &reply);
    // A code request reply that sent a code: code 0 and "data" 0.
    static bool codeSent(const PassReply &reply);
    // What the error toast shows for a reply that failed: its message, else "null".
    static QString failureText(const PassReply &reply);
    // The toast when this machine's identity cannot be read during a sign-in.
    static QString deviceUnreadableText();

signals:
    // The mode, the countdown or whether a sign-in runs changed.
    void changed();
    void errorToast(const QString &text);
    // Signed in; `route` is the first page: "/file" after a code sign-in, "/manageOrder" after a
    // password sign-in.
    void signedIn(const QString &route);

private:
    void showTimer();
    void countdownTick();
    QCoro::Task<bool> sendCode(QString phone);
    QCoro::Task<> signInWith(int mode);
    void setSigningIn(bool signingIn);

    std::shared_ptr<LoginBackend> m_backend;
    std::shared_ptr<LoginCaptcha> m_captcha;
    QString m_phone;
    QString m_code;
    QString m_password;
    int m_loginMode = CodeLogin;
    bool m_canSendCode = true;
    int m_countdown = resendSeconds;
    qint64 m_countdownStartedMs = 0;
    bool m_requestingCode = false;
    bool m_signingIn = false;
    ClockTimer *m_timer;
};
