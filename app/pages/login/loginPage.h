#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class LoginBackend;
class QLineEdit;
class QPushButton;

// The sign-in page: a phone number with a text-message code or a password. After a successful
// sign-in the session is stored, the device registered and the post-login set-up run; then
// signedIn() tells the application which page to open, and the application turns the small
// sign-in window into the main window.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    enum LoginMode { CodeLogin = 1, PasswordLogin = 2 };
    static constexpr int resendSeconds = 60;

    explicit LoginPage(std::shared_ptr<LoginBackend> backend, QWidget *parent = nullptr);
    ~LoginPage() override;

    int loginMode() const;
    void setLoginMode(int mode);
    QString phone() const;
    QString code() const;
    QString password() const;
    bool canSendCode() const;
    int countdown() const;

    QLineEdit *phoneField() const;
    QLineEdit *codeField() const;
    QLineEdit *passwordField() const;
    QPushButton *sendCodeButton() const;
    QPushButton *loginButton() const;
    // The two links below the sign-in button.
    QPushButton *leftLink() const;
    QPushButton *rightLink() const;

signals:
    // Signed in; `route` is the first page: "/file" after a code sign-in, "/manageOrder" after a
    // password sign-in. The application navigates there and switches to the main window shape
    // (hide, 50 ms later 1000 × 600 minimum and size, centred, shown).
    void signedIn(const QString &route);

private:
    struct LoginPageState;

    void buildUi();
    void getLocalPhone();
    void refresh();
    void showTimer();
    void countdownTick();
    QCoro::Task<> pressSendCode();
    QCoro::Task<bool> sendCode(QString phone);
    QCoro::Task<> doCodeLogin();
    QCoro::Task<> doPasswordLogin();
    QCoro::Task<> signIn(int mode);

    std::unique_ptr<LoginPageState> d;
};
