#include "pages/login/loginPage.h"

#include "controls/dialogs/customSnackbar.h"
#include "controls/theme.h"
#include "pages/login/loginBackend.h"
#include "utils/clock.h"
#include "utils/console.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

struct LoginPage::LoginPageState {
    std::shared_ptr<LoginBackend> backend;
    QString phone;
    QString code;
    QString password;
    int loginMode = CodeLogin;
    bool canSendCode = true;
    int countdown = resendSeconds;
    qint64 countdownStartedMs = 0;
    bool requestingCode = false;
    bool signingIn = false;

    QTimer *timer = nullptr;
    QLineEdit *phoneField = nullptr;
    QLineEdit *codeField = nullptr;
    QLineEdit *passwordField = nullptr;
    QPushButton *sendCodeButton = nullptr;
    QPushButton *loginButton = nullptr;
    QPushButton *leftLink = nullptr;
    QPushButton *rightLink = nullptr;
};

namespace {

// Keeps only the characters `keep` accepts, leaving the cursor where the user was typing.
template <typename Predicate> void filterField(QLineEdit *field, Predicate keep) {
    const QString text = field->text();
    QString filtered;
    filtered.reserve(text.size());
    int cursor = field->cursorPosition();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (keep(text.at(i)))
            filtered.append(text.at(i));
        else if (i < field->cursorPosition())
            --cursor;
    }
    if (filtered != text) {
        field->setText(filtered);
        field->setCursorPosition(qMax(0, cursor));
    }
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetterOrDigit(QChar c) {
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

QString messageOf(const PassReply &reply) {
    return reply.message.value_or(u"null"_s);
}

// A sign-in reply is usable when it names a real user (ids start at 1; 0 means nobody) and
// carries a token.
std::optional<qint64> signedInUser(const PassReply &reply) {
    if (reply.code != 0 || !reply.data.isDouble() || !reply.exdata.isString() ||
        reply.exdata.toString().isEmpty())
        return std::nullopt;
    const double id = reply.data.toDouble();
    if (id < 1 || id != std::trunc(id) || id > 9007199254740992.0)
        return std::nullopt;
    return qint64(id);
}

} // namespace

LoginPage::LoginPage(std::shared_ptr<LoginBackend> backend, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<LoginPageState>()) {
    d->backend = std::move(backend);
    setObjectName(u"loginPage"_s);
    buildUi();
    d->timer = new QTimer(this);
    d->timer->setObjectName(u"resendTimer"_s);
    d->timer->setInterval(1000);
    d->timer->setTimerType(Qt::PreciseTimer);
    connect(d->timer, &QTimer::timeout, this, &LoginPage::countdownTick);
    getLocalPhone();
    refresh();
}

// Leaving the page stops the countdown with it: the timer is a child of the page.
LoginPage::~LoginPage() = default;

void LoginPage::buildUi() {
    setAttribute(Qt::WA_TranslucentBackground);
    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *area = new QWidget(this);
    area->setObjectName(u"loginArea"_s);
    area->setFixedSize(400, 400);
    outer->addWidget(area, 0, 0, Qt::AlignCenter);

    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(40, 24, 40, 24);
    column->setSpacing(0);

    auto *title = new QLabel(u"Tarnwick"_s, area);
    title->setObjectName(u"titleLabel"_s);
    QFont titleFont = Theme::font(10, QFont::DemiBold);
    titleFont.setPixelSize(30);
    titleFont.setLetterSpacing(QFont::PercentageSpacing, 104);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"color: #F2F2F5;"_s);
    column->addStretch(1);
    column->addWidget(title);
    column->addSpacing(36);

    const QString fieldStyle =
        u"QLineEdit { min-height: 30px; font-size: 11pt; border-radius: 10px; padding: 5px 14px; }"_s;
    d->phoneField = new QLineEdit(area);
    d->phoneField->setObjectName(u"phoneField"_s);
    d->phoneField->setPlaceholderText(u"手机号"_s);
    d->phoneField->setInputMethodHints(Qt::ImhDigitsOnly);
    d->phoneField->setStyleSheet(fieldStyle);
    column->addWidget(d->phoneField);
    column->addSpacing(14);

    d->codeField = new QLineEdit(area);
    d->codeField->setObjectName(u"codeField"_s);
    d->codeField->setPlaceholderText(u"验证码"_s);
    d->codeField->setStyleSheet(fieldStyle);
    d->sendCodeButton = new QPushButton(d->codeField);
    d->sendCodeButton->setObjectName(u"sendCodeButton"_s);
    d->sendCodeButton->setCursor(Qt::PointingHandCursor);
    d->sendCodeButton->setFocusPolicy(Qt::NoFocus);
    d->sendCodeButton->setStyleSheet(u"QPushButton { background: transparent; border: none; color: #7E91FA;"
                                     u" font-weight: 600; padding: 0 12px; }"
                                     u"QPushButton:hover { color: #93A3FB; }"
                                     u"QPushButton:disabled { color: #8A8A94; font-weight: normal; }"_s);
    auto *codeRow = new QHBoxLayout(d->codeField);
    codeRow->setContentsMargins(0, 0, 4, 0);
    codeRow->addStretch(1);
    codeRow->addWidget(d->sendCodeButton);
    d->codeField->setTextMargins(0, 0, 104, 0);
    column->addWidget(d->codeField);

    d->passwordField = new QLineEdit(area);
    d->passwordField->setObjectName(u"passwordField"_s);
    d->passwordField->setPlaceholderText(u"密码"_s);
    d->passwordField->setStyleSheet(fieldStyle); // the theme masks with "•"
    d->passwordField->setEchoMode(QLineEdit::Password);
    d->passwordField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    column->addWidget(d->passwordField);
    column->addSpacing(28);

    d->loginButton = new QPushButton(u"登录"_s, area);
    d->loginButton->setObjectName(u"loginButton"_s);
    d->loginButton->setProperty("accent", true);
    d->loginButton->setFixedSize(320, 42);
    d->loginButton->setCursor(Qt::PointingHandCursor);
    d->loginButton->setStyleSheet(
        u"QPushButton { border-radius: 21px; font-size: 12pt; letter-spacing: 2px; }"_s);
    column->addWidget(d->loginButton, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    auto *links = new QHBoxLayout;
    links->setSpacing(0);
    const QString linkStyle =
        u"QPushButton { background: transparent; border: none; color: #A8A8B3; padding: 2px 4px; }"
        u"QPushButton:hover { color: #7E91FA; }"_s;
    d->leftLink = new QPushButton(area);
    d->leftLink->setObjectName(u"leftLink"_s);
    d->rightLink = new QPushButton(u"验证码登录"_s, area);
    d->rightLink->setObjectName(u"rightLink"_s);
    auto *separator = new QLabel(u" | "_s, area);
    separator->setObjectName(u"linkSeparator"_s);
    separator->setStyleSheet(u"color: #6C6C75;"_s);
    for (QPushButton *link : {d->leftLink, d->rightLink}) {
        link->setCursor(Qt::PointingHandCursor);
        link->setFocusPolicy(Qt::TabFocus);
        link->setStyleSheet(linkStyle);
    }
    links->addStretch(1);
    links->addWidget(d->leftLink);
    links->addWidget(separator);
    links->addWidget(d->rightLink);
    links->addStretch(1);
    column->addLayout(links);
    column->addStretch(1);

    connect(d->phoneField, &QLineEdit::textEdited, this,
            [this] { filterField(d->phoneField, isAsciiDigit); });
    // The state reads the field, not the signal's argument: a filter that rewrites the text from
    // within textEdited is followed by a textChanged that still carries the unfiltered text.
    connect(d->phoneField, &QLineEdit::textChanged, this, [this] { d->phone = d->phoneField->text(); });
    connect(d->codeField, &QLineEdit::textChanged, this, [this] { d->code = d->codeField->text(); });
    connect(d->passwordField, &QLineEdit::textEdited, this,
            [this] { filterField(d->passwordField, isAsciiLetterOrDigit); });
    connect(d->passwordField, &QLineEdit::textChanged, this,
            [this] { d->password = d->passwordField->text(); });

    connect(d->sendCodeButton, &QPushButton::clicked, this, [this] { pressSendCode(); });
    connect(d->loginButton, &QPushButton::clicked, this, [this] {
        if (d->loginMode == CodeLogin)
            doCodeLogin();
        else
            doPasswordLogin();
    });
    for (QLineEdit *field : {d->phoneField, d->codeField, d->passwordField})
        connect(field, &QLineEdit::returnPressed, d->loginButton, &QPushButton::click);
    connect(d->leftLink, &QPushButton::clicked, this,
            [this] { setLoginMode(d->loginMode == CodeLogin ? PasswordLogin : CodeLogin); });
    connect(d->rightLink, &QPushButton::clicked, this, [this] { setLoginMode(CodeLogin); });
}

void LoginPage::getLocalPhone() {
    const std::optional<QString> stored = d->backend->storedPhone();
    if (!stored || stored->isEmpty())
        return;
    Console::line(u"phone是"_s + *stored);
    d->phone = *stored;
    d->phoneField->setText(*stored);
}

void LoginPage::refresh() {
    const bool codeMode = d->loginMode == CodeLogin;
    d->codeField->setVisible(codeMode);
    d->passwordField->setVisible(!codeMode);
    d->leftLink->setText(codeMode ? u"密码登录"_s : u"验证码登录"_s);
    d->sendCodeButton->setEnabled(d->canSendCode);
    d->sendCodeButton->setText(d->canSendCode ? u"发送验证码"_s
                                              : QString::number(d->countdown) + u"秒后重发"_s);
    d->loginButton->setEnabled(!d->signingIn);
}

int LoginPage::loginMode() const {
    return d->loginMode;
}

void LoginPage::setLoginMode(int mode) {
    if (mode != CodeLogin && mode != PasswordLogin)
        return;
    d->loginMode = mode;
    refresh();
}

QString LoginPage::phone() const {
    return d->phone;
}

QString LoginPage::code() const {
    return d->code;
}

QString LoginPage::password() const {
    return d->password;
}

bool LoginPage::canSendCode() const {
    return d->canSendCode;
}

int LoginPage::countdown() const {
    return d->countdown;
}

QLineEdit *LoginPage::phoneField() const {
    return d->phoneField;
}

QLineEdit *LoginPage::codeField() const {
    return d->codeField;
}

QLineEdit *LoginPage::passwordField() const {
    return d->passwordField;
}

QPushButton *LoginPage::sendCodeButton() const {
    return d->sendCodeButton;
}

QPushButton *LoginPage::loginButton() const {
    return d->loginButton;
}

QPushButton *LoginPage::leftLink() const {
    return d->leftLink;
}

QPushButton *LoginPage::rightLink() const {
    return d->rightLink;
}

void LoginPage::showTimer() {
    d->canSendCode = false;
    d->countdown = resendSeconds;
    d->countdownStartedMs = Clock::instance().nowMs();
    refresh();
    d->timer->start();
}

void LoginPage::countdownTick() {
    // The remaining time comes from the clock, not from counting ticks, so a busy event loop
    // that delays a tick cannot stretch the 60 seconds.
    const qint64 elapsedMs = Clock::instance().nowMs() - d->countdownStartedMs;
    const int elapsedSeconds = int(qBound<qint64>(0, (elapsedMs + 500) / 1000, qint64(resendSeconds)));
    d->countdown = resendSeconds - elapsedSeconds;
    if (d->countdown <= 0) {
        d->timer->stop();
        d->canSendCode = true;
        d->countdown = resendSeconds;
    }
    refresh();
}

QCoro::Task<> LoginPage::pressSendCode() {
    if (!d->canSendCode || d->requestingCode)
        co_return;
    const QString phone = d->phone;
    if (phone.size() != 11) {
        customSnackbar::showErrorToast(this, u"请输入正确的手机号"_s);
        co_return;
    }
    d->backend->storePhone(phone);
    QPointer<LoginPage> self(this);
    d->requestingCode = true;
    const bool sent = co_await sendCode(phone);
    if (!self)
        co_return;
    d->requestingCode = false;
    if (sent)
        showTimer();
}

QCoro::Task<bool> LoginPage::sendCode(QString phone) {
    QPointer<LoginPage> self(this);
    std::shared_ptr<LoginBackend> backend = d->backend;
    const std::optional<bool> solved = co_await backend->showCaptcha(this);
    if (!self || solved != true)
        co_return false;
    const PassReply reply = co_await backend->requestLoginCode(phone);
    if (!self)
        co_return false;
    if (reply.received && reply.code == 0 && reply.data.isDouble() && reply.data.toDouble() == 0)
        co_return true;
    customSnackbar::showErrorToast(this, reply.received ? messageOf(reply) : u"null"_s);
    co_return false;
}

QCoro::Task<> LoginPage::doCodeLogin() {
    co_await signIn(CodeLogin);
}

QCoro::Task<> LoginPage::doPasswordLogin() {
    co_await signIn(PasswordLogin);
}

QCoro::Task<> LoginPage::signIn(int mode) {
    if (d->signingIn)
        co_return;
    QPointer<LoginPage> self(this);
    std::shared_ptr<LoginBackend> backend = d->backend;
    const bool passwordMode = mode == PasswordLogin;
    d->signingIn = true;
    refresh();
    PassReply reply;
    if (passwordMode)
        reply = co_await backend->passwordLogin(d->phone, d->password);
    else
        reply = co_await backend->verifyCodeLogin(d->phone, d->code);
    if (!self)
        co_return;
    const std::optional<qint64> userId = reply.received ? signedInUser(reply) : std::nullopt;
    if (!userId) {
        d->signingIn = false;
        refresh();
        customSnackbar::showErrorToast(this, reply.received ? messageOf(reply) : u"null"_s);
        co_return;
    }
    co_await backend->storeToken(reply.exdata.toString());
    if (passwordMode)
        Console::line(u"token存储正常"_s);
    co_await backend->storeUserId(*userId);
    if (passwordMode)
        Console::line(u"userId存储正常"_s);
    co_await backend->uploadLoginDevice();
    if (passwordMode)
        Console::line(u"设备信息上传正常"_s);
    co_await backend->initAfterLogin(*userId);
    if (passwordMode)
        Console::line(u"初始化正常"_s);
    if (!self)
        co_return;
    d->signingIn = false;
    refresh();
    emit signedIn(passwordMode ? u"/manageOrder"_s : u"/file"_s);
}
