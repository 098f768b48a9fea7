#pragma once

#include "provider/login/loginPageState.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

// The sign-in page: a phone number with a text-message code or a password. The sign-in itself
// lives in LoginPageState; the page shows its fields, buttons and toasts and passes on
// signedIn(), after which the application opens the first page in the main window.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    // Takes over `state`.
    explicit LoginPage(LoginPageState *state, QWidget *parent = nullptr);
    ~LoginPage() override;

    LoginPageState &state() const { return *m_state; }

    QLineEdit *phoneField() const { return m_phoneField; }
    QLineEdit *codeField() const { return m_codeField; }
    QLineEdit *passwordField() const { return m_passwordField; }
    QPushButton *sendCodeButton() const { return m_sendCodeButton; }
    QPushButton *loginButton() const { return m_loginButton; }
    // The two links below the sign-in button.
    QPushButton *leftLink() const { return m_leftLink; }
    QPushButton *rightLink() const { return m_rightLink; }

signals:
    // Signed in; `route` is the first page: "/file" after a code sign-in, "/manageOrder" after a
    // password sign-in.
    void signedIn(const QString &route);

private:
    void buildUi();
    void refresh();

    LoginPageState *m_state;
    QLineEdit *m_phoneField = nullptr;
    QLineEdit *m_codeField = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QPushButton *m_sendCodeButton = nullptr;
    QPushButton *m_loginButton = nullptr;
    QPushButton *m_leftLink = nullptr;
    QPushButton *m_rightLink = nullptr;
};
