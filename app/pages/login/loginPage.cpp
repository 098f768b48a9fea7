/*
 * Lays out the sign-in form and ties its widgets to a LoginPageState, which holds the phone
 * number, code, password, mode and countdown. Typing flows from the fields into the state, after a
 * character filter for the phone number and the password; buttons and links call the state's
 * methods. In return changed() runs refresh(), which sets visibility, texts and enabled states,
 * while errorToast() and signedIn() are shown or passed on. The constructor builds the widgets
 * before it connects the state, because refresh() uses them unchecked.
 */
#include "pages/login/loginPage.h"

#include "controls/dialogs/customSnackbar.h"
#include "controls/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps only the characters `keep` accepts, leaving the cursor where the user was typing.
template <typename Predicate> void filterField(QLineEdit *field, Predicate keep) {
    const QString text = field->text();
    QString filtered;
    filtered.reserve(text.size());
    // Each dropped character left of the cursor moves it back by one. With "13a8" and the cursor
    // at 3, just after the "a", the result is "138" with the cursor at 2, still between "3" and
    // "8".
    int cursor = field->cursorPosition();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (keep(text.at(i)))
            filtered.append(text.at(i));
        else if (i < field->cursorPosition())
            --cursor;
    }
    // setText() puts the cursor at the end and clears the undo history, so text that is already
    // clean is left alone. It emits textChanged but not textEdited, so the filter does not call
    // itself.
    if (filtered != text) {
        field->setText(filtered);
        field->setCursorPosition(qMax(0, cursor));
    }
}

// QChar::isDigit() would also accept digits of other scripts, such as full-width ones.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetterOrDigit(QChar c) {
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

LoginPage::LoginPage(LoginPageState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state) {
    m_state->setParent(this);
    setObjectName(u"loginPage"_s);
    buildUi();
    connect(m_state, &LoginPageState::changed, this, &LoginPage::refresh);
    connect(m_state, &LoginPageState::errorToast, this,
            [this](const QString &text) { customSnackbar::showErrorToast(this, text); });
    connect(m_state, &LoginPageState::signedIn, this, &LoginPage::signedIn);
    // The signals are connected first, so whatever the state reports while loading the stored
    // number already reaches the page. Filling the field sends the number through setPhone() once
    // more, and the closing refresh() sets up the widgets even if no changed() was emitted.
    m_state->getLocalPhone();
    m_phoneField->setText(m_state->phone());
    refresh();
}

LoginPage::~LoginPage() = default;

void LoginPage::buildUi() {
    setAttribute(Qt::WA_TranslucentBackground);
    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *area = new QWidget(this);
    area->setObjectName(u"loginArea"_s);
    // The side margins of 40 leave 400 - 2 × 40 = 320 pixels for the column, which is exactly the
    // width of the sign-in button below.
    area->setFixedSize(400, 400);
    outer->addWidget(area, 0, 0, Qt::AlignCenter);

    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(40, 24, 40, 24);
    column->setSpacing(0);

    auto *title = new QLabel(u"Tarnwick"_s, area);
    title->setObjectName(u"titleLabel"_s);
    QFont titleFont = Theme::font(10, QFont::DemiBold);
    // The pixel size replaces the size the theme font came with; of that font the family and
    // weight remain. A percentage spacing of 100 would be neutral, so 104 sets the letters
    // slightly apart.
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
    m_phoneField = new QLineEdit(area);
    m_phoneField->setObjectName(u"phoneField"_s);
    m_phoneField->setPlaceholderText(u"手机号"_s);
    m_phoneField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_phoneField->setStyleSheet(fieldStyle);
    column->addWidget(m_phoneField);
    column->addSpacing(14);

    m_codeField = new QLineEdit(area);
    m_codeField->setObjectName(u"codeField"_s);
    m_codeField->setPlaceholderText(u"验证码"_s);
    m_codeField->setStyleSheet(fieldStyle);
    // The button is a child of the code field and lies inside it, so hiding the field in password
    // mode hides the button too.
    m_sendCodeButton = new QPushButton(m_codeField);
    m_sendCodeButton->setObjectName(u"sendCodeButton"_s);
    m_sendCodeButton->setCursor(Qt::PointingHandCursor);
    // Clicking the button leaves the keyboard focus where it is, so the user can go on typing in
    // the field.
    m_sendCodeButton->setFocusPolicy(Qt::NoFocus);
    m_sendCodeButton->setStyleSheet(u"QPushButton { background: transparent; border: none; color: #7E91FA;"
                                    u" font-weight: 600; padding: 0 12px; }"
                                    u"QPushButton:hover { color: #93A3FB; }"
                                    u"QPushButton:disabled { color: #8A8A94; font-weight: normal; }"_s);
    auto *codeRow = new QHBoxLayout(m_codeField);
    codeRow->setContentsMargins(0, 0, 4, 0);
    codeRow->addStretch(1);
    codeRow->addWidget(m_sendCodeButton);
    // Keeps typed text from running underneath the button at the right end. A longer button text
    // needs a wider margin here.
    m_codeField->setTextMargins(0, 0, 104, 0);
    column->addWidget(m_codeField);

    // Follows the code field without spacing in between: one of the two is always hidden and takes
    // no room, so both appear in the same place.
    m_passwordField = new QLineEdit(area);
    m_passwordField->setObjectName(u"passwordField"_s);
    m_passwordField->setPlaceholderText(u"密码"_s);
    m_passwordField->setStyleSheet(fieldStyle); // the theme masks with "•"
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    column->addWidget(m_passwordField);
    column->addSpacing(28);

    m_loginButton = new QPushButton(u"登录"_s, area);
    m_loginButton->setObjectName(u"loginButton"_s);
    m_loginButton->setProperty("accent", true);
    // The style's radius of 21 is half the height of 42, which makes the ends round; change the
    // two together.
    m_loginButton->setFixedSize(320, 42);
    m_loginButton->setCursor(Qt::PointingHandCursor);
    m_loginButton->setStyleSheet(
        u"QPushButton { border-radius: 21px; font-size: 12pt; letter-spacing: 2px; }"_s);
    column->addWidget(m_loginButton, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    auto *links = new QHBoxLayout;
    links->setSpacing(0);
    const QString linkStyle =
        u"QPushButton { background: transparent; border: none; color: #A8A8B3; padding: 2px 4px; }"
        u"QPushButton:hover { color: #7E91FA; }"_s;
    m_leftLink = new QPushButton(area);
    m_leftLink->setObjectName(u"leftLink"_s);
    m_rightLink = new QPushButton(u"验证码登录"_s, area);
    m_rightLink->setObjectName(u"rightLink"_s);
    auto *separator = new QLabel(u" | "_s, area);
    separator->setObjectName(u"linkSeparator"_s);
    separator->setStyleSheet(u"color: #6C6C75;"_s);
    for (QPushButton *link : {m_leftLink, m_rightLink}) {
        link->setCursor(Qt::PointingHandCursor);
        // The links can be reached with the Tab key, but a mouse click does not take the focus out
        // of a field.
        link->setFocusPolicy(Qt::TabFocus);
        link->setStyleSheet(linkStyle);
    }
    links->addStretch(1);
    links->addWidget(m_leftLink);
    links->addWidget(separator);
    links->addWidget(m_rightLink);
    links->addStretch(1);
    column->addLayout(links);
    column->addStretch(1);

    // textEdited fires for the user's own changes and not for setText(), so the stored number put
    // in by the constructor is not filtered.
    connect(m_phoneField, &QLineEdit::textEdited, this, [this] { filterField(m_phoneField, isAsciiDigit); });
    // The state reads the field, not the signal's argument: a filter that rewrites the text from
    // within textEdited is followed by a textChanged that still carries the unfiltered text.
    connect(m_phoneField, &QLineEdit::textChanged, m_state,
            [this] { m_state->setPhone(m_phoneField->text()); });
    // The code is passed on as typed; there is no character filter for this field.
    connect(m_codeField, &QLineEdit::textChanged, m_state, [this] { m_state->setCode(m_codeField->text()); });
    connect(m_passwordField, &QLineEdit::textEdited, this,
            [this] { filterField(m_passwordField, isAsciiLetterOrDigit); });
    connect(m_passwordField, &QLineEdit::textChanged, m_state,
            [this] { m_state->setPassword(m_passwordField->text()); });

    connect(m_sendCodeButton, &QPushButton::clicked, m_state, [this] { m_state->pressSendCode(); });
    connect(m_loginButton, &QPushButton::clicked, m_state, [this] { m_state->signIn(); });
    // click() does nothing on a disabled button, so pressing Return while a sign-in is running
    // does not start a second one.
    for (QLineEdit *field : {m_phoneField, m_codeField, m_passwordField})
        connect(field, &QLineEdit::returnPressed, m_loginButton, &QPushButton::click);
    // Switches to the other mode; refresh() labels the link with the mode it leads to.
    connect(m_leftLink, &QPushButton::clicked, m_state, [this] {
        m_state->setLoginMode(m_state->loginMode() == LoginPageState::CodeLogin
                                  ? LoginPageState::PasswordLogin
                                  : LoginPageState::CodeLogin);
    });
    connect(m_rightLink, &QPushButton::clicked, m_state,
            [this] { m_state->setLoginMode(LoginPageState::CodeLogin); });
}

// Everything is read from the state and nothing is remembered here, so it can run at any time and
// as often as needed.
void LoginPage::refresh() {
    const bool codeMode = m_state->loginMode() == LoginPageState::CodeLogin;
    m_codeField->setVisible(codeMode);
    m_passwordField->setVisible(!codeMode);
    m_leftLink->setText(codeMode ? u"密码登录"_s : u"验证码登录"_s);
    const bool canSend = m_state->canSendCode();
    m_sendCodeButton->setEnabled(canSend);
    // While no code can be sent, the disabled button shows the wait: a countdown() of 42 reads
    // "42秒后重发".
    m_sendCodeButton->setText(canSend ? u"发送验证码"_s
                                      : QString::number(m_state->countdown()) + u"秒后重发"_s);
    m_loginButton->setEnabled(!m_state->signingIn());
}
