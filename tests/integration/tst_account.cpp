// Sign-in, device registration, profile and sign-out against a real sandbox: the services, the
// sign-in page on its real backend, and what ends up stored, registered and logged.
#include "composition/appComposition.h"
#include "controls/dialogs/toast.h"
#include "pages/login/loginPage.h"
#include "provider/common/appEvents.h"
#include "provider/login/loginBackendImpl.h"
#include "provider/login/loginCaptcha.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/getInfo/getUserInfoServe.h"
#include "services/httpsClient.h"
#include "services/init/initAppConfig.h"
#include "services/init/initDeviceInfo.h"
#include "services/logger/loggerManager.h"
#include "services/pass/logout.h"
#include "services/pass/passService.h"
#include "services/pass/uploadLoginDeviceServe.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/storage.h"
#include "services/txim/tximCore.h"
#include "utils/console.h"
#include "utils/typeRegistry.h"

#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// These demo accounts are seeded by the sandbox, not created here. The tests compare against the
// id and type the phone and password exactly, so they have to match the sandbox's seed data.
const QString sellerPhone = u"13800138001"_s;
const QString sellerPassword = u"Seller2024"_s;
constexpr qint64 sellerId = 10001;
const QString buyerPhone = u"13900139002"_s;
// The second demo account, used where another user's data is asked for: its profile comes back
// masked and it has no watermark.
constexpr qint64 buyerId = 20001;

// The puzzle taken as solved (the puzzle has its own tests).
class SolvedCaptcha final : public LoginCaptcha {
public:
    // Finishes with a true that is present, so the page's sign-in goes straight on to the request
    // that carries the code or password.
    QCoro::Task<std::optional<bool>> solve() override { co_return true; }
};

// What the services and the sign-in page asked of the screen, in order.
class RecordingNavigation : public QObject {
public:
    // The page and the sign-out emit on this object, and the connections below append to the list
    // within the same call. A test can therefore read "shown" as soon as the action it waited for
    // is over.
    AppEvents events;
    QStringList shown;
    RecordingNavigation() {
        // The sign-in window carries no route in its signal, so the literal "/login" stands for
        // it. The main window's route is recorded as it was sent.
        connect(&events, &AppEvents::signInWindowRequested, this, [this] { shown << u"/login"_s; });
        connect(&events, &AppEvents::mainWindowRequested, this,
                [this](const QString &route) { shown << route; });
    }
};

// Puts a raw service body through the backend's own conversion, so tests that call the services
// directly judge the same PassReply fields the page sees, including "received" for a request that
// got no answer.
PassReply passReply(std::optional<QJsonObject> body) {
    return LoginBackendImpl::toPassReply(body);
}

} // namespace

// Qt Test runs the slots in the order of their declaration, and all of them share one sandbox
// whose accounts, codes and device lists live on between tests. Some rows build on this: "code
// used twice" signs up a number that a later row uses as an account without a password, and the
// log scan needs to stay last. Moving or inserting a test can change what later ones find.
class AccountTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;
    // Holds the preferences database opened in initTestCase(), so a run starts without stored
    // tokens or ids and leaves none behind.
    QTemporaryDir m_dir;
    // Lines of the current test only: init() clears this list, so a test can also check that a
    // line was not printed.
    QStringList m_console;
    // Lines of the whole run, never cleared, because the last test looks for secrets in all of
    // them.
    QStringList m_allConsole;
    // One recorder for all tests. init() empties its list, so a test sees just the windows it
    // asked for itself.
    RecordingNavigation m_navigation;
    // The run's shared objects: the chat core the post-login set-up signs in with.
    TypeRegistry m_shared;
    // Every secret the run handled, for the scan of the log files.
    QStringList m_secrets;

    // Reads from the sandbox the code it holds for a number, in place of a real text message. Any
    // status but 200 gives an empty string, which callers take as "no code".
    QString smsCode(const QString &phone) {
        const SandboxProcess::Response response = m_sandbox->call("GET", u"sandbox/sms?phone="_s + phone);
        return response.status == 200 ? response.body[u"code"_s].toString() : QString();
    }

    // Requests a code and returns it, or an empty string when none was sent. Both fields must be
    // 0: a reply with code 0 and data 55 is accepted, but only tells the caller to wait. The
    // default of -1 makes a missing or non-numeric field count as a failure, where a plain toInt()
    // would read it as 0.
    QString requestCode(const QString &phone) {
        const auto body = QCoro::waitFor(PassService::requestLoginCode(phone));
        if (!body || body->value(u"code"_s).toInt(-1) != 0 || body->value(u"data"_s).toInt(-1) != 0)
            return {};
        const QString code = smsCode(phone);
        // Recorded at once, so that the log scan at the end covers the codes of refused sign-ins
        // too.
        m_secrets << code;
        return code;
    }

    QList<QJsonObject> registeredDevices(qint64 userId) {
        QList<QJsonObject> devices;
        const QJsonArray list = m_sandbox->call("GET", u"sandbox/account/devices?user_id=%1"_s.arg(userId))
                                    .body[u"devices"_s]
                                    .toArray();
        for (const QJsonValue &raw : list)
            devices << QJsonDocument::fromJson(raw.toString().toUtf8()).object();
        return devices;
    }

    // Returns the registrations as the text the sandbox received, unparsed. The sign-in test
    // checks the order of the members, and a QJsonObject would lose it by sorting its keys. Other
    // tests only count the entries.
    QStringList rawDeviceBodies(qint64 userId) {
        QStringList bodies;
        for (const QJsonValue &raw :
             m_sandbox->call("GET", u"sandbox/account/devices?user_id=%1"_s.arg(userId))
                 .body[u"devices"_s]
                 .toArray())
            bodies << raw.toString();
        return bodies;
    }

    // Signs in with the services the page uses, without the page.
    qint64 signInWithPassword(const QString &phone, const QString &password) {
        // Stores the token and the user id as a sign-in does, but skips the rest of the page's
        // path: no device is registered and no window is requested. Tests that count registrations
        // rely on that. A refusal returns 0 and stores nothing, so callers compare the result with
        // the expected id.
        const PassReply reply = passReply(QCoro::waitFor(PassService::passwordLogin(phone, password)));
        if (reply.code != 0)
            return 0;
        // "exdata" carries the session token and "data" the user id.
        m_secrets << reply.exdata.toString();
        QCoro::waitFor(TokenService::setData(reply.exdata.toString()));
        QCoro::waitFor(ConstantUserId::setData(reply.data.toInteger()));
        return reply.data.toInteger();
    }

    TximCore &chat() { return TximCore::from(m_shared); }

    // Asks the backend whose session the client's requests belong to, which proves that the stored
    // token works and not merely that one is stored. No answer and a refusal both give nullopt.
    std::optional<qint64> sessionUser() {
        HttpsClient client;
        const auto reply = QCoro::waitFor(client.get(u"mobileapp/sandbox/session"_s));
        if (!reply || reply->body[u"code"_s].toInt() != 0)
            return std::nullopt;
        return reply->body[u"data"_s][u"user_id"_s].toInteger();
    }

private slots:
    void initTestCase() {
        // The order matters: the sandbox has to be running before its settings file can be loaded,
        // and those settings lead the services to it. Storage has to be open before the tests
        // store or clear tokens and ids.
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
        QVERIFY(DeploymentSettings::loadFromFile(m_sandbox->settingsPath()));
        QVERIFY2(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))),
                 qPrintable(Storage::instance().errorString()));
        QVERIFY(QCoro::waitFor(InitAppConfig::initEncrypt()));
        QVERIFY(QCoro::waitFor(InitDeviceInfo::call()));
        Console::setSink([this](const QString &line) {
            m_console << line;
            m_allConsole << line;
        });
        // The password is typed rather than received, so it is entered by hand; codes and tokens
        // join the list where they turn up.
        m_secrets << sellerPassword;
    }

    void init() {
        // Runs before each test and before each data row, so every row starts signed out with
        // empty recorders. The sandbox itself is not reset: accounts, devices and resend waits
        // remain, which is why many rows use a phone number of their own.
        QCoro::waitFor(TokenService::clearData());
        QCoro::waitFor(ConstantUserId::clearData());
        m_console.clear();
        m_navigation.shown.clear();
    }

    // The sink captures this object, so it has to be taken off before the object goes away.
    void cleanupTestCase() { Console::setSink(nullptr); }

    void codeRequestsAreRateLimited() {
        const QString phone = u"13700000001"_s;
        const PassReply first = passReply(QCoro::waitFor(PassService::requestLoginCode(phone)));
        QVERIFY(first.received);
        QCOMPARE(first.code, 0);
        // The default of -1 keeps a missing "data" from passing as 0, which here means "sent,
        // nothing to wait for".
        QCOMPARE(first.data.toInt(-1), 0);
        QVERIFY(QRegularExpression(u"^[0-9]{6}$"_s).match(smsCode(phone)).hasMatch());

        // Accepted but not sent: "data" is the wait, "message" tells the user.
        const PassReply again = passReply(QCoro::waitFor(PassService::requestLoginCode(phone)));
        QCOMPARE(again.code, 0);
        // The second request follows directly on the first, so the wait is still close to its full
        // 60. The lower bound leaves a slow run about ten seconds.
        QVERIFY(again.data.toInt() > 50 && again.data.toInt() <= 60);
        QVERIFY2(again.message && again.message->contains(u"频繁"_s),
                 qPrintable(again.message.value_or(u"-"_s)));

        // Ten digits instead of eleven. Unlike the early repeat above, which still answers with
        // code 0, a malformed number is refused with a non-zero code.
        const PassReply invalid = passReply(QCoro::waitFor(PassService::requestLoginCode(u"1370000000"_s)));
        QVERIFY(invalid.code != 0);
        QCOMPARE(invalid.message, std::optional<QString>(u"手机号格式不正确"_s));
    }

    // Each row has its own number, because a number that has just been sent a code must wait
    // before it gets another. The scenario word selects the preparation in the test body; the
    // message is what the final attempt must bring.
    void codeSignInRefusals_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong code") << u"13700000011"_s << u"wrong"_s << u"验证码错误"_s;
        QTest::newRow("expired code") << u"13700000012"_s << u"expired"_s << u"验证码已过期，请重新获取"_s;
        // A used code counts as no code at all, hence the same message as in the row below. The
        // first, successful use also signs this number up, which the "account without password"
        // row later builds on.
        QTest::newRow("code used twice") << u"13700000013"_s << u"reused"_s << u"请先获取验证码"_s;
        QTest::newRow("no code requested") << u"13700000014"_s << u"none"_s << u"请先获取验证码"_s;
        QTest::newRow("too many wrong tries")
            << u"13700000015"_s << u"guessing"_s << u"验证码错误次数过多，请重新获取"_s;
        // Once a newer code exists the older one is simply wrong; it does not count as expired.
        QTest::newRow("older code after a new one") << u"13700000016"_s << u"superseded"_s << u"验证码错误"_s;
    }
    void codeSignInRefusals() {
        QFETCH(QString, phone);
        QFETCH(QString, scenario);
        QFETCH(QString, message);
        LoginBackendImpl backend(chat());
        QString code;
        if (scenario != u"none") {
            code = requestCode(phone);
            QVERIFY(!code.isEmpty());
        }
        // The real code is the default, so the scenarios that do not replace it show that even a
        // correct code is refused after expiry, use or too many guesses.
        QString attempt = code;
        if (scenario == u"wrong") {
            // The guess must differ from the real code. Should the sandbox hand out 000000, then
            // 000001 is tried instead.
            attempt = code == u"000000" ? u"000001"_s : u"000000"_s;
        } else if (scenario == u"expired") {
            m_sandbox->call("POST", u"sandbox/sms/expire"_s,
                            QJsonDocument(QJsonObject{{u"phone"_s, phone}}).toJson());
        } else if (scenario == u"reused") {
            // The first use has to succeed; the common attempt at the end then repeats the same
            // code.
            QCOMPARE(QCoro::waitFor(backend.verifyCodeLogin(phone, code)).code, 0);
        } else if (scenario == u"guessing") {
            const QString wrong = code == u"000000" ? u"000001"_s : u"000000"_s;
            // Five wrong tries use the code up. The sixth attempt, made below with the right code,
            // must still be refused, so the message there comes from the count and not from a
            // wrong digit.
            for (int i = 0; i < 5; ++i)
                QVERIFY(QCoro::waitFor(backend.verifyCodeLogin(phone, wrong)).code != 0);
        } else if (scenario == u"superseded") {
            // Expiring the first code lifts the wait between two requests; otherwise the second
            // request would be accepted without a code being sent.
            m_sandbox->call("POST", u"sandbox/sms/expire"_s,
                            QJsonDocument(QJsonObject{{u"phone"_s, phone}}).toJson());
            const QString newer = requestCode(phone);
            QVERIFY(!newer.isEmpty());
            // With equal codes the older one would rightly be accepted, so the row could prove
            // nothing.
            if (newer == code)
                QSKIP("the new code happens to equal the old one");
        }
        const PassReply reply = QCoro::waitFor(backend.verifyCodeLogin(phone, attempt));
        // "received" tells a refusal by the backend from a request that got no answer. The empty
        // "exdata" at the end shows that no token came along with the refusal.
        QVERIFY(reply.received);
        QVERIFY(reply.code != 0);
        QCOMPARE(reply.message, std::optional<QString>(message));
        QVERIFY(reply.exdata.isNull());
    }

    // All rows expect one message, so a reply does not tell whether the number is unknown, has no
    // password or was given a wrong one.
    void wrongPasswordsAreRefusedAlike_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << sellerPhone << u"Seller2025"_s;
        QTest::newRow("password in other case") << sellerPhone << u"seller2024"_s;
        QTest::newRow("empty password") << sellerPhone << QString();
        QTest::newRow("unknown phone") << u"13700000099"_s << sellerPassword;
        // This number was signed up by code in the "code used twice" row. When this test runs
        // alone the number is unknown instead, and the expected message is the same.
        QTest::newRow("account without password") << u"13700000013"_s << sellerPassword;
    }
    void wrongPasswordsAreRefusedAlike() {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        const PassReply reply = QCoro::waitFor(LoginBackendImpl(chat()).passwordLogin(phone, password));
        QVERIFY(reply.received);
        QVERIFY(reply.code != 0);
        QCOMPARE(reply.message, std::optional<QString>(u"手机号或密码错误"_s));
        QVERIFY(reply.exdata.isNull());
    }

    // The landing route depends on the way of signing in: a code leads to /file, a password to
    // /manageOrder. The first number occurs in no other test, so its first sign-in also creates
    // the account.
    void signInThroughThePage_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("route");
        QTest::newRow("code, new number signs up")
            << int(LoginPageState::CodeLogin) << u"13700000021"_s << u"/file"_s;
        QTest::newRow("code, demo seller") << int(LoginPageState::CodeLogin) << sellerPhone << u"/file"_s;
        QTest::newRow("password, demo seller")
            << int(LoginPageState::PasswordLogin) << sellerPhone << u"/manageOrder"_s;
    }
    void signInThroughThePage() {
        QFETCH(int, mode);
        QFETCH(QString, phone);
        QFETCH(QString, route);
        std::unique_ptr<LoginPage> owner(createSignInPage(m_navigation.events,
                                                          std::make_shared<LoginBackendImpl>(chat()),
                                                          std::make_shared<SolvedCaptcha>()));
        QVERIFY(owner);
        LoginPage &page = *owner;
        page.resize(400, 500);
        page.show();
        // The spy has to exist before the click, or a signal sent early would be missed.
        QSignalSpy signedIn(&page, &LoginPage::signedIn);
        page.state().setLoginMode(mode);
        // The page opens with the number that last asked for a code.
        page.phoneField()->clear();
        QTest::keyClicks(page.phoneField(), phone);
        if (mode == LoginPageState::CodeLogin) {
            // A code of an earlier row may still block this number's resend.
            m_sandbox->call("POST", u"sandbox/sms/expire"_s,
                            QJsonDocument(QJsonObject{{u"phone"_s, phone}}).toJson());
            // Remembered so that the wait below ends only on a code different from the one held
            // before. Without it the code of an earlier row could be typed in.
            const QString before = smsCode(phone);
            QTest::mouseClick(page.sendCodeButton(), Qt::LeftButton);
            QTRY_VERIFY(!smsCode(phone).isEmpty() && smsCode(phone) != before);
            // The page locks its send button only after handling the reply, so this is polled as
            // well. The phone number is read from storage after that.
            QTRY_VERIFY(!page.state().canSendCode());
            QCOMPARE(Storage::instance().getData(u"MyConstantPhone"_s), std::optional<QJsonValue>(phone));
            m_secrets << smsCode(phone);
            QTest::keyClicks(page.codeField(), smsCode(phone));
        } else {
            QTest::keyClicks(page.passwordField(), sellerPassword);
        }
        // Counted just before the click, because earlier rows and tests may have registered
        // devices for the seller too. The figure is used further down only if the seller is the
        // one who signs in.
        const int devicesBefore =
            int(m_sandbox->call("GET", u"sandbox/account/devices?user_id=%1"_s.arg(sellerId))
                    .body[u"devices"_s]
                    .toArray()
                    .size());
        QTest::mouseClick(page.loginButton(), Qt::LeftButton);
        // The click starts a chain of requests and stores, from the sign-in to the device
        // registration, so it gets 15 seconds instead of the usual five.
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.size(), 1, 15000);
        QCOMPARE(signedIn.first().first().toString(), route);
        // Comparing the whole list also rules out a second window request.
        QCOMPARE(m_navigation.shown, QStringList{route});

        // The session: the token from "exdata" is the one the backend knows, the id is stored.
        const std::optional<QString> token = TokenService::currentToken();
        QVERIFY(token && !token->isEmpty());
        m_secrets << *token;
        const qint64 userId = ConstantUserId::currentUserId();
        QVERIFY(userId > 0);
        if (phone == sellerPhone)
            QCOMPARE(userId, sellerId);
        // Token and id are stored separately. Asking the backend whose token it is shows that both
        // belong to the same user.
        QCOMPARE(sessionUser(), std::optional<qint64>(userId));
        // Storage keeps JSON values, so the id is compared as a JSON number. A double represents
        // ids of this size exactly.
        QCOMPARE(Storage::instance().getData(u"MyUserId"_s), std::optional<QJsonValue>(double(userId)));
        QVERIFY(QCoro::waitFor(TokenService::isUserLoggedIn()));

        // The device was registered for this user, once, with the members in their order.
        const QStringList bodies = rawDeviceBodies(userId);
        QVERIFY(!bodies.isEmpty());
        if (userId == sellerId)
            QCOMPARE(bodies.size(), devicesBefore + 1);
        const QJsonObject device = QJsonDocument::fromJson(bodies.last().toUtf8()).object();
        QStringList order;
        // Takes each lower-case name in quotes that is directly followed by a colon, in the order
        // of the text: {"brand":"x","uuid":"y"} gives brand, uuid. A blank before a colon would
        // hide that member and fail the comparison.
        static const QRegularExpression keys(u"\"([a-z_]+)\":"_s);
        for (auto match = keys.globalMatch(bodies.last()); match.hasNext();)
            order << match.next().captured(1);
        QCOMPARE(order,
                 (QStringList{u"brand"_s, u"is_physical_device"_s, u"uuid"_s, u"model"_s, u"user_id"_s,
                              u"platform"_s, u"platform_version"_s, u"app_version"_s, u"app_build_number"_s,
                              u"app_name"_s, u"app_package_name"_s, u"location"_s}));
        QCOMPARE(device[u"is_physical_device"_s], QJsonValue(true));
        // The location is sent as a single blank, and an empty string would not match.
        QCOMPARE(device[u"location"_s].toString(), u" "_s);
        QCOMPARE(device[u"user_id"_s].toInteger(), userId);
        QCOMPARE(device[u"uuid"_s].toString(), InitDeviceInfo::deviceId());
        QCOMPARE(device[u"platform"_s].toString(), InitDeviceInfo::platform());
        QCOMPARE(device[u"brand"_s], device[u"model"_s]);
        QVERIFY(!device[u"app_version"_s].toString().isEmpty());

        // These four lines belong to the password path alone. The comparison works both ways: with
        // a password each must be present, with a code none may be.
        const QStringList passwordLines{u"token存储正常"_s, u"userId存储正常"_s, u"设备信息上传正常"_s,
                                        u"初始化正常"_s};
        for (const QString &line : passwordLines)
            QCOMPARE(m_console.contains(line), mode == LoginPageState::PasswordLogin);
    }

    void refusedSignInStoresNothing() {
        std::unique_ptr<LoginPage> owner(createSignInPage(m_navigation.events,
                                                          std::make_shared<LoginBackendImpl>(chat()),
                                                          std::make_shared<SolvedCaptcha>()));
        LoginPage &page = *owner;
        page.resize(400, 500);
        page.show();
        QSignalSpy signedIn(&page, &LoginPage::signedIn);
        page.state().setLoginMode(LoginPageState::PasswordLogin);
        page.phoneField()->clear();
        QTest::keyClicks(page.phoneField(), sellerPhone);
        QTest::keyClicks(page.passwordField(), u"WrongPassword1"_s);
        QTest::mouseClick(page.loginButton(), Qt::LeftButton);
        // The message marks the moment the refusal has been handled. Checked any earlier, the
        // conditions below would hold simply because nothing had happened yet.
        QTRY_VERIFY_WITH_TIMEOUT(!Toast::activeToasts(page.window()).isEmpty(), 10000);
        QCOMPARE(Toast::activeToasts(page.window()).first()->text(), u"手机号或密码错误"_s);
        QCOMPARE(signedIn.size(), 0);
        QVERIFY(!QCoro::waitFor(TokenService::isUserLoggedIn()));
        // An id of 0 means that nobody is signed in.
        QCOMPARE(ConstantUserId::currentUserId(), 0);
        QVERIFY(m_navigation.shown.isEmpty());
    }

    void deviceRegistrationRenewsTheSession() {
        QCOMPARE(signInWithPassword(sellerPhone, sellerPassword), sellerId);
        // An expiry one day ahead: the registration's reply must push it back to 14 days.
        const QDateTime soon = QDateTime::currentDateTime().addDays(1);
        // Overwrites the expiry directly in storage. One day is far below the 13 days asked for
        // further down, so only a real renewal can pass that check, while a day of tolerance
        // remains below the full 14.
        QVERIFY(
            QCoro::waitFor(Storage::instance().setData(u"TokenExpiry"_s, TokenService::formatExpiry(soon))));
        const int before = int(rawDeviceBodies(sellerId).size());
        QVERIFY(QCoro::waitFor(UploadLoginDeviceServe::call()));
        QCOMPARE(rawDeviceBodies(sellerId).size(), before + 1);
        // The renewal is stored without the registration waiting for it.
        QTRY_VERIFY(
            TokenService::parseIsoDateTime(Storage::instance().getData(u"TokenExpiry"_s)->toString()) >
            QDateTime::currentDateTime().addDays(13));

        // Without a session the backend refuses, and nothing is registered.
        QCoro::waitFor(TokenService::clearData());
        QVERIFY(!QCoro::waitFor(UploadLoginDeviceServe::call()));
        QCOMPARE(rawDeviceBodies(sellerId).size(), before + 1);
    }

    void profileIsRead() {
        QCOMPARE(signInWithPassword(sellerPhone, sellerPassword), sellerId);
        const std::optional<MyUserInfoData> seller = QCoro::waitFor(GetUserInfoServe::call(sellerId));
        QVERIFY(seller);
        QCOMPARE(seller->name, u"林间影像工作室"_s);
        QCOMPARE(seller->phone, sellerPhone);
        QVERIFY(seller->avatarUrl.startsWith(m_sandbox->baseUrl()));
        QVERIFY(seller->watermarkUrl.startsWith(m_sandbox->baseUrl()));
        QCOMPARE(seller->chapters.size(), 2);
        QCOMPARE(seller->recentPhxJudge, 4.8);
        QVERIFY(!seller->isOverdue);
        QCOMPARE(GetUserInfoServe::myUserInfo(), seller);

        // Another user's profile: readable, contact details masked.
        const std::optional<MyUserInfoData> buyer = QCoro::waitFor(GetUserInfoServe::call(buyerId));
        QVERIFY(buyer);
        QCOMPARE(buyer->phone, u"139****9002"_s);
        QVERIFY(buyer->watermarkUrl.isEmpty());
        // myUserInfo() is the profile loaded last, not necessarily that of the signed-in user:
        // after this call it describes the buyer.
        QCOMPARE(GetUserInfoServe::myUserInfo(), buyer);

        // A refusal keeps what was loaded last.
        QVERIFY(!QCoro::waitFor(GetUserInfoServe::call(99999)));
        QCOMPARE(GetUserInfoServe::myUserInfo(), buyer);
        QCoro::waitFor(TokenService::clearData());
        QVERIFY(!QCoro::waitFor(GetUserInfoServe::call(sellerId)));
        QCOMPARE(GetUserInfoServe::myUserInfo(), buyer);
    }

    void sellerWatermarkIsPrepared() {
        QCOMPARE(signInWithPassword(sellerPhone, sellerPassword), sellerId);
        // Empties the request record, so the check below sees only what the call with id 0 caused.
        // That id means "no seller" and has to answer without loading a profile.
        m_sandbox->clearRequests();
        // What the shared temporary folder holds under the old fixed name (another run may have
        // left a file there): untouched by the preparation below.
        const QFileInfo sharedFile(QDir::temp().filePath(u"watermark_file"_s));
        // A missing file becomes a null time, so one comparison at the end covers both cases:
        // still absent, or present and unchanged.
        const QDateTime sharedFileModified = sharedFile.exists() ? sharedFile.lastModified() : QDateTime();
        QCOMPARE(QCoro::waitFor(GetUserInfoServe::setSellerWatermark(0)), GetUserInfoServe::Watermark::None);
        QVERIFY(m_sandbox->requests(u"/mobileapp/user/user_info/get_my_user_info"_s).isEmpty());

        QCOMPARE(QCoro::waitFor(GetUserInfoServe::setSellerWatermark(sellerId)),
                 GetUserInfoServe::Watermark::Prepared);
        const std::optional<QImage> watermark = GetUserInfoServe::watermarkImage();
        QVERIFY(watermark);
        // The demo mark is 600 × 300: 400 × 200 after scaling, each pixel taken from the source
        // pixel under its centre with 90 % of its alpha.
        QCOMPARE(watermark->size(), QSize(400, 200));
        const QImage original =
            QImage::fromData(m_sandbox->call("GET", u"sandbox-media/account/watermark-seller.png"_s).raw);
        QCOMPARE(original.size(), QSize(600, 300));
        for (const QPoint target : {QPoint(2, 2), QPoint(200, 117), QPoint(110, 60), QPoint(399, 199)}) {
            // The factor is 600 / 400 = 1.5. Target (200, 117) has its centre at (200.5, 117.5),
            // which maps to (300.75, 176.25) and so to source pixel (300, 176). The corner (399,
            // 199) maps to (599, 299), the last pixel of the source.
            const QPoint source(int((target.x() + 0.5) * 1.5), int((target.y() + 0.5) * 1.5));
            QCOMPARE(qAlpha(watermark->pixel(target)), int(qAlpha(original.pixel(source)) * 0.9));
        }
        // At least one sample must be visible. A fully transparent picture would otherwise pass
        // all comparisons above as 0 against 0.
        QVERIFY(qAlpha(watermark->pixel(200, 117)) > 0);
        // Decoded in memory: no copy of the mark in the shared temporary folder.
        const QFileInfo sharedAfter(QDir::temp().filePath(u"watermark_file"_s));
        QCOMPARE(sharedAfter.exists() ? sharedAfter.lastModified() : QDateTime(), sharedFileModified);

        // The buyer has no watermark; the seller's stays held.
        QCOMPARE(QCoro::waitFor(GetUserInfoServe::setSellerWatermark(buyerId)),
                 GetUserInfoServe::Watermark::None);
        QCOMPARE(GetUserInfoServe::watermarkImage()->size(), QSize(400, 200));

        // An unknown seller's profile cannot be loaded: that is a failure, not "no watermark".
        QCOMPARE(QCoro::waitFor(GetUserInfoServe::setSellerWatermark(99999)),
                 GetUserInfoServe::Watermark::Failed);
    }

    void logoutEndsTheSession() {
        QCOMPARE(signInWithPassword(sellerPhone, sellerPassword), sellerId);
        // signInWithPassword() does not store the phone number, so it is put there by hand to see
        // whether the sign-out leaves it alone.
        QVERIFY(QCoro::waitFor(Storage::instance().setData(u"MyConstantPhone"_s, sellerPhone)));
        // Shows that the session was alive beforehand, so its absence after the sign-out means
        // something.
        QVERIFY(sessionUser());

        QCoro::waitFor(Logout(m_navigation.events).call());
        QVERIFY(!QCoro::waitFor(TokenService::isUserLoggedIn()));
        QCOMPARE(ConstantUserId::currentUserId(), 0);
        QVERIFY(!Storage::instance().getData(u"MyUserId"_s));
        QVERIFY(!Storage::instance().getData(u"MyToken"_s));
        QVERIFY(!Storage::instance().getData(u"TokenExpiry"_s));
        QCOMPARE(m_navigation.shown, QStringList{u"/login"_s});
        // What sign-out leaves in place.
        QCOMPARE(Storage::instance().getData(u"MyConstantPhone"_s), std::optional<QJsonValue>(sellerPhone));
        // The next request goes out without "Authorization".
        m_sandbox->clearRequests();
        QVERIFY(!sessionUser());
        const auto request = m_sandbox->lastRequest(u"/mobileapp/sandbox/session"_s);
        QVERIFY(request);
        QVERIFY(!request->value(u"headers"_s).toObject().contains(u"authorization"_s));
    }

    void sandboxKeepsOnlySaltedPasswordHashes() {
        const QString path = m_sandbox->dataDir() + u"/sandbox.db"_s;
        QStringList hashes;
        {
            // A connection under its own name leaves the program's default connection alone. It is
            // opened read-only because the sandbox is still using the file.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"peek"_s);
            db.setDatabaseName(path);
            db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
            QVERIFY(db.open());
            QSqlQuery query(u"SELECT password_hash FROM account_credentials"_s, db);
            while (query.next())
                hashes << query.value(0).toString();
        }
        // Qt requires all handles and queries of a connection to be gone before it is removed,
        // which is why they live in the block above.
        QSqlDatabase::removeDatabase(u"peek"_s);
        QVERIFY(hashes.size() >= 2);
        // Four fields separated by "$": the method, the number of rounds, the salt and the hash.
        // In base64 the 32 bytes of a SHA-256 result take 44 characters, and a 16-byte value takes
        // 24.
        static const QRegularExpression format(
            u"^pbkdf2-sha256\\$[0-9]+\\$[A-Za-z0-9+/=]{24}\\$[A-Za-z0-9+/=]{44}$"_s);
        QSet<QString> salts;
        for (const QString &hash : std::as_const(hashes)) {
            QVERIFY2(format.match(hash).hasMatch(), qPrintable(hash));
            // Counting from 0, field 2 is the salt. The set drops duplicates, so equal sizes below
            // mean that no two accounts share one.
            salts << hash.section(u'$', 2, 2);
        }
        QCOMPARE(salts.size(), hashes.size());
        QByteArray files;
        // SQLite may keep recent changes only in the "-wal" file beside the database, so both are
        // searched. That file need not exist, and one that cannot be opened is passed over.
        for (const QString &suffix : {QString(), u"-wal"_s}) {
            QFile file(path + suffix);
            if (file.open(QIODevice::ReadOnly))
                files += file.readAll();
        }
        QVERIFY(!files.isEmpty());
        QVERIFY(!files.contains(sellerPassword.toUtf8()));
        QVERIFY(!files.contains("Buyer2024"));
    }

    // Runs last: every secret the tests above handled must be absent from the log files.
    void zzSecretsNeverReachTheLogFiles() {
        // A full round once more, so this test stands on its own.
        QCOMPARE(signInWithPassword(sellerPhone, sellerPassword), sellerId);
        QVERIFY(QCoro::waitFor(UploadLoginDeviceServe::call()));
        QVERIFY(QCoro::waitFor(GetUserInfoServe::call(sellerId)));
        QCoro::waitFor(Logout(m_navigation.events).call());
        // A marker with known text. Finding it below proves that the folder read is the one the
        // logger writes to.
        LoggerManager::instance().info(u"account test: end of the sign-in round"_s);

        const QString logs = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(u"Tarnwick/logs"_s);
        QByteArray everything;
        for (QDirIterator it(logs, {u"*.log"_s}, QDir::Files); it.hasNext();) {
            QFile file(it.next());
            // An unreadable log fails the test, since skipping it would leave it unsearched.
            QVERIFY(file.open(QIODevice::ReadOnly));
            everything += file.readAll();
        }
        // The logger did write (a development build admits entries), so the scan means something.
        QVERIFY2(everything.contains("account test: end of the sign-in round"), qPrintable(logs));
        // Every text contains the empty string, so an empty entry would count as a leak in any
        // log.
        m_secrets.removeAll(QString());
        m_secrets.removeDuplicates();
        QVERIFY(m_secrets.size() >= 3);
        for (const QString &secret : std::as_const(m_secrets)) {
            QVERIFY2(!everything.contains(secret.toUtf8()),
                     qPrintable(u"a secret reached the log: "_s + secret.left(4)));
            for (const QString &line : std::as_const(m_allConsole))
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }
};

TW_TEST_WIDGETS_MAIN(AccountTest)
#include "tst_account.moc"
