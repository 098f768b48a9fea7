// The client's chat start-up against a real sandbox: the start-up pass signed out and signed in,
// the signature request, kick-off and expired signature (notice and one sign-out), the friend
// request and unread counters, sending to an order group, and a sandbox restart under a
// signed-in client.
#include "config.h"
#include "globalData.h"
#include "im/imConversationManager.h"
#include "im/imManager.h"
#include "im/imMessageManager.h"
#include "provider/chat/loginUserInfo.h"
#include "provider/common/appEvents.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/init/initAppConfig.h"
#include "services/init/initTxim.h"
#include "services/pass/initAfterLogin.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/storage.h"
#include "services/txim/tximCore.h"
#include "services/txim/tximService.h"
#include "utils/console.h"
#include "utils/typeRegistry.h"

#include "imTestClient.h"
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString userSigPath = u"/mobileapp/common/usersig/get_user_sig"_s;
constexpr qint64 sellerId = 10001;
constexpr qint64 buyerId = 20001;
const QString orderGroup = u"@MLRD#1001"_s; // demo order 1001: seller 10001, buyer 20001
const QString kickedText = u"您的账号已在其他设备登录"_s;

// One run of the client's chat: its shared objects and what the chat asked of the screen.
struct ChatRun {
    // Stands first because `events` and `core` are taken from it, and members are initialised in
    // the order they are declared.
    TypeRegistry shared;
    AppEvents &events = shared.get<AppEvents>();
    TximCore &core = TximCore::from(shared);
    QStringList errorToasts;
    QStringList toasts;
    int friendNotices = 0;
    int signInWindows = 0;

    // The handlers capture this object and write to its counters, so a ChatRun has to stay where
    // it was built. They are connected before start(), so requests made during start-up are
    // counted too.
    ChatRun() {
        QObject::connect(&events, &AppEvents::errorToastRequested, &events,
                         [this](const QString &text) { errorToasts << text; });
        QObject::connect(&events, &AppEvents::toastRequested, &events,
                         [this](const QString &text) { toasts << text; });
        QObject::connect(&events, &AppEvents::friendRequestNoticeRequested, &events,
                         [this] { ++friendNotices; });
        QObject::connect(&events, &AppEvents::signInWindowRequested, &events, [this] { ++signInWindows; });
    }
    im::ImManager &sdk() const { return core.sdk(); }
    // One start-up pass. The InitTxim object ends with this call, while the SDK it set up lives on
    // in `core` and goes on reporting to `events`. A true result means the SDK was initialised,
    // not that anybody is logged in.
    bool start() {
        InitTxim txim(core);
        QCoro::waitFor(txim.initIMSDKAndAddIMListeners());
        return txim.initialized();
    }
};

// Every conversation of the chat service with its last sequence number.
QMap<QString, qint64> lastSeqs(SandboxProcess &sandbox) {
    QMap<QString, qint64> seqs;
    for (const QJsonValue &value :
         sandbox.call("GET", u"sandbox/chat/state"_s).body[u"conversations"_s].toArray()) {
        const QJsonObject conversation = value.toObject();
        // Type 2 is a group and is keyed by its group id. Other conversations have no such id and
        // are keyed by their users as compact JSON, for example ["txim10001","txim20001"].
        const QString key =
            conversation[u"type"_s].toInt() == 2
                ? conversation[u"groupID"_s].toString()
                : QString::fromUtf8(
                      QJsonDocument(conversation[u"users"_s].toArray()).toJson(QJsonDocument::Compact));
        seqs.insert(key, conversation[u"lastSeq"_s].toInteger());
    }
    return seqs;
}

int unreadCounter() {
    return GlobalData::instance().tximTotalUnreadMessageCount.value();
}

} // namespace

// Tests of the start-up build their own ChatRun, but the session store, the unread counters and
// the main sandbox are shared by the whole process. init() brings these back to a signed-out
// start, so a test calls signIn() before run.start() when it needs a login.
class TestTxim : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;
    QTemporaryDir m_dir;
    // Console lines since the last init(), filled by the sink set in initTestCase.
    QStringList m_console;

    // Points the client at `sandbox`: its settings and its configuration (the chat app id).
    bool useSandbox(SandboxProcess &sandbox) {
        // The configuration request is signed with the new sandbox's initial salt.
        ConstConfig::reset();
        // The settings come first because the configuration request goes to the address they name.
        // If loading fails, the request is not sent.
        return DeploymentSettings::loadFromFile(sandbox.settingsPath()) &&
               QCoro::waitFor(InitAppConfig::initEncrypt());
    }

    // A stored session of `userId`, as sign-in leaves it.
    void signIn(SandboxProcess &sandbox, qint64 userId) {
        // Stores the token and the user id and nothing more. The chat login follows in
        // run.start(), which asks for a signature for the stored user.
        QCoro::waitFor(TokenService::setData(sandbox.createSession(userId)));
        QCoro::waitFor(ConstantUserId::setData(userId));
    }

    // Both halves count: a sign-out that cleared the id but left the token, or the other way
    // round, is not complete.
    static bool signedOut() {
        return ConstantUserId::currentUserId() == 0 && !TokenService::currentToken().has_value();
    }

private slots:
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
        // Opened in a temporary folder, so the tests neither read nor change the preferences of an
        // installed client.
        QVERIFY2(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))),
                 qPrintable(Storage::instance().errorString()));
        QVERIFY(useSandbox(*m_sandbox));
        Console::setSink([this](const QString &line) { m_console << line; });
    }

    // Runs before each test and each data row. The clock has to go back because the
    // expired-signature row moves it forward by eight days, and the request record is emptied so
    // that tests can count from zero.
    void init() {
        QCoro::waitFor(TokenService::clearData());
        QCoro::waitFor(ConstantUserId::clearData());
        GlobalData::instance().tximTotalUnreadMessageCount.set(0);
        GlobalData::instance().tximTotalUnreadFriendApplicationCount.set(0);
        m_sandbox->setClockOffset(0);
        m_sandbox->clearRequests();
        m_console.clear();
    }

    void cleanupTestCase() {
        // The sink captures this object, so it is taken out before the object is destroyed.
        Console::setSink(nullptr);
        m_sandbox->setClockOffset(0);
    }

    void firstStartSignedOut() {
        ChatRun run;
        QVERIFY(run.start());
        // Without a stored user there is nobody to sign for, so start-up must not ask.
        QVERIFY(m_sandbox->requests(userSigPath).isEmpty());
        QVERIFY(run.sdk().isInitialized());
        // The checks below expect that nothing happens. The pause gives a wrongly started login
        // time to show itself.
        QTest::qWait(300);
        QCOMPARE(run.sdk().loginUser(), QString());
        QCOMPARE(run.sdk().connectionState(), im::ImConnectionState::disconnected);
        QVERIFY(run.toasts.isEmpty());

        // Without a login the SDK answers with an error: the counter falls back to 0.
        GlobalData::instance().tximTotalUnreadMessageCount.set(7);
        QCOMPARE(QCoro::waitFor(TximService(run.sdk(), run.events).freshUnreadMessageCount()), 0);
        QCOMPARE(unreadCounter(), 0);
    }

    void signedInStart() {
        ChatRun run;
        signIn(*m_sandbox, sellerId);
        // A session close to its end: the signature reply must restart its 14 days.
        const QDateTime soon = QDateTime::currentDateTime().addDays(1);
        QVERIFY(
            QCoro::waitFor(Storage::instance().setData(u"TokenExpiry"_s, TokenService::formatExpiry(soon))));
        QVERIFY(run.start());

        const QJsonArray requests = m_sandbox->requests(userSigPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first()[u"query"_s].toString(), u"user_id=txim10001"_s);
        const QDateTime expiry =
            TokenService::parseIsoDateTime(Storage::instance().getData(u"TokenExpiry"_s)->toString());
        // The stored expiry was one day away and a renewed one is 14 days away. A limit of 13
        // tells the two apart and leaves a day to spare for the time the test takes.
        QVERIFY(expiry > QDateTime::currentDateTime().addDays(13));

        // start() does not wait for the login to finish, so the user is polled for.
        QTRY_COMPARE(run.sdk().loginUser(), u"txim10001"_s);
        QVERIFY(m_sandbox->state()[u"modules"_s][u"chat"_s][u"online"_s].toArray().contains(u"txim10001"_s));
        // The profile refresh after the login fills the shared profile.
        LoginUserInfo &profile = run.core.loginUserInfo();
        QTRY_COMPARE(profile.loginUserInfo().userID, u"txim10001"_s);
        QTRY_VERIFY(m_console.contains(u"TENCENT_IM_PRINT:即时通信服务连接成功"_s));

        // A second pass on the same instance only asks for the signature again.
        InitTxim again(run.core);
        QCoro::waitFor(again.initIMSDKAndAddIMListeners());
        QCoro::waitFor(again.initIMSDKAndAddIMListeners());
        // One request from run.start() and one from each of the two passes here, 1 + 2 = 3.
        QCOMPARE(m_sandbox->requests(userSigPath).size(), 3);
        QVERIFY(run.toasts.isEmpty());
        QVERIFY(run.errorToasts.isEmpty());
    }

    void signatureRefusedStillStarts() {
        ChatRun run;
        signIn(*m_sandbox, sellerId);
        // The fault is good for one request, so the signature call fails and later calls to the
        // same path would work.
        QVERIFY(m_sandbox->setFault(userSigPath, {{u"status"_s, 500}, {u"times"_s, 1}}));
        QVERIFY(run.start());
        m_sandbox->clearFaults();
        QVERIFY(m_console.contains(u"Failed to get user sig"_s));
        // The login with an empty signature is refused and told through the kit's notice.
        QTRY_COMPARE(run.toasts.size(), 1);
        // The refused login leaves nobody signed in to the chat, although start() reported
        // success.
        QCOMPARE(run.sdk().loginUser(), QString());
    }

    // The service ends the session: one notice, one sign-out, whatever the number of start-up
    // passes that installed the listener.
    void sessionEndedByTheService_data() {
        QTest::addColumn<bool>("expired");
        QTest::newRow("signed in elsewhere") << false;
        QTest::newRow("signature expired") << true;
    }
    void sessionEndedByTheService() {
        QFETCH(bool, expired);
        ChatRun run;
        signIn(*m_sandbox, sellerId);
        QVERIFY(run.start());
        // The post-login set-up runs the start-up again on a new instance.
        QCoro::waitFor(InitAfterLogin::init(sellerId, run.core));
        QTRY_COMPARE(run.sdk().loginUser(), u"txim10001"_s);

        // Declared outside the branch so that the second device stays connected until the checks
        // at the end are done.
        std::unique_ptr<ImTest::Client> elsewhere;
        if (expired) {
            // Eight days in milliseconds, 691,200,000. That is past the life of the signature but
            // within the 14 days of a session, so it is the signature that runs out.
            m_sandbox->setClockOffset(8LL * 24 * 3600 * 1000);
            // The service notices the expiry at the client's next request.
            QCoro::waitFor(TximService(run.sdk(), run.events).freshUnreadMessageCount());
        } else {
            // A second login under the same user id makes the service end the first one.
            elsewhere = std::make_unique<ImTest::Client>(*m_sandbox, u"txim10001"_s);
            QVERIFY(elsewhere->ok());
        }
        // Polled because the service reports the end of the session on its own time; the notice
        // and the cleared session are checked once the window has been asked for.
        QTRY_COMPARE(run.signInWindows, 1);
        QCOMPARE(run.errorToasts, QStringList{kickedText});
        QVERIFY(signedOut());
        QCOMPARE(run.sdk().loginUser(), QString());
        // A listener installed twice would bring a second notice a moment later, so the counts are
        // taken again after a pause.
        QTest::qWait(500);
        QCOMPARE(run.signInWindows, 1);
        QCOMPARE(run.errorToasts.size(), 1);
    }

    void friendRequestsCountedAndNoticedOnce() {
        ChatRun run;
        signIn(*m_sandbox, buyerId);
        QVERIFY(run.start());
        QCoro::waitFor(InitAfterLogin::init(buyerId, run.core));
        QTRY_COMPARE(run.sdk().loginUser(), u"txim20001"_s);

        // Three people ask the same user in one call, which is what sets the counter (3) apart
        // from the notice (1).
        const QJsonObject requests{{u"from"_s, QJsonArray{u"txim30101"_s, u"txim30102"_s, u"txim30103"_s}},
                                   {u"to"_s, u"txim20001"_s},
                                   {u"wording"_s, u"想约拍"_s}};
        QCOMPARE(m_sandbox->call("POST", u"sandbox/chat/friend_request"_s, QJsonDocument(requests).toJson())
                     .status,
                 200);
        QTRY_COMPARE(GlobalData::instance().tximTotalUnreadFriendApplicationCount.value(), 3);
        QCOMPARE(run.friendNotices, 1);
        // Leaves time for a late second notice before the count is checked again.
        QTest::qWait(300);
        QCOMPARE(run.friendNotices, 1);
    }

    void unreadCounterFollowsMessages() {
        ChatRun run;
        signIn(*m_sandbox, buyerId);
        QVERIFY(run.start());
        QTRY_COMPARE(run.sdk().loginUser(), u"txim20001"_s);
        TximService service(run.sdk(), run.events);
        // The seeded chat and earlier tests may have left unread messages, so the checks below
        // count from this value and not from 0. The call also writes its result to the shared
        // counter, as the next line checks.
        const int before = QCoro::waitFor(service.freshUnreadMessageCount());
        QCOMPARE(unreadCounter(), before);

        ImTest::sendAs(*m_sandbox, u"txim10001"_s, orderGroup, u"精修已完成"_s);
        QTRY_COMPARE(unreadCounter(), before + 1);
        ImTest::sendAs(*m_sandbox, u"txim10001"_s, orderGroup, u"请查收"_s);
        QTRY_COMPARE(unreadCounter(), before + 2);

        // The SDK addresses a conversation by a prefixed id: "group_" followed by the group id.
        const im::ImResult<void> read = QCoro::waitFor(
            run.sdk().conversationManager().cleanConversationUnreadMessages(u"group_"_s + orderGroup));
        QVERIFY(read.ok());
        const im::ImResult<int> total =
            QCoro::waitFor(run.sdk().conversationManager().getTotalUnreadMessageCount());
        // The counter follows the SDK through a listener and may lag behind the answer, so it is
        // polled until both agree.
        QTRY_COMPARE(unreadCounter(), total.data);
        // Reading the group clears the two new messages and any older unread ones in it, so the
        // counter ends at or below where it began.
        QVERIFY(unreadCounter() <= before);
    }

    void sendMessageReachesTheOrderGroupOnly() {
        ChatRun run;
        signIn(*m_sandbox, sellerId);
        QVERIFY(run.start());
        QTRY_COMPARE(run.sdk().loginUser(), u"txim10001"_s);
        // The buyer has to be logged in before the message goes out, since the test watches for
        // live delivery.
        ImTest::Client buyer(*m_sandbox, u"txim20001"_s);
        QVERIFY(buyer.ok());
        QList<im::ImMessage> received;
        connect(&buyer->messageManager(), &im::ImMessageManager::recvNewMessage, this,
                [&received](const im::ImMessage &message) { received << message; });
        // Taken before the sending, as the basis for the comparison of all conversations below.
        const QMap<QString, qint64> before = lastSeqs(*m_sandbox);

        // Reads from the sandbox how many messages were sent with priority 1. The difference
        // before and after the call shows which priority the client used.
        const auto highPrioritySent = [this] {
            return m_sandbox->state()[u"modules"_s][u"chat"_s][u"sentByPriority"_s][u"1"_s].toInteger();
        };
        const qint64 highBefore = highPrioritySent();
        TximService service(run.sdk(), run.events);
        QVERIFY(QCoro::waitFor(service.sendMessage(orderGroup, u"已上传 3 张原图"_s)));
        QCOMPARE(highPrioritySent(), highBefore + 1);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().groupID, orderGroup);
        // An empty userID marks a message to a group and not to a single person.
        QCOMPARE(received.first().userID, QString());
        QCOMPARE(received.first().conversationID, u"group_"_s + orderGroup);
        QCOMPARE(received.first().text, u"已上传 3 张原图"_s);
        QCOMPARE(received.first().sender, u"txim10001"_s);
        // The order group grew by one message; no other conversation changed or came of it.
        QMap<QString, qint64> expected = before;
        expected[orderGroup] += 1;
        // Whole maps are compared: a changed number in another conversation fails, and so does a
        // new conversation, which would add a key.
        QCOMPARE(lastSeqs(*m_sandbox), expected);
        QVERIFY(run.errorToasts.isEmpty());

        // A group the seller is not in refuses: the caller learns it and the user is told.
        QVERIFY(!QCoro::waitFor(service.sendMessage(u"@MLRD#999999"_s, u"已上传"_s)));
        QCOMPARE(run.errorToasts.size(), 1);
        QVERIFY(run.errorToasts.first().startsWith(u"发送消息失败"_s));
        QTest::qWait(200);
        // The refused message must not reach the buyer, who still has the one from before.
        QCOMPARE(received.size(), 1);
    }

    void profileWithoutAvatarGetsADefaultOne() {
        ImTest::Client client(*m_sandbox, u"txim_noavatar"_s);
        QVERIFY(client.ok());
        const QStringList avatars = DeploymentSettings::defaultAvatars();
        QCOMPARE(avatars.size(), 6);
        LoginUserInfo info(*client.manager, avatars);
        // Created before the profile is set, so it counts the very first change.
        QSignalSpy changed(&info, &LoginUserInfo::changed);
        info.setLoginUserInfo({u"txim_noavatar"_s, u"无头像"_s, QString()});
        QTRY_VERIFY(avatars.contains(info.loginUserInfo().faceUrl));
        // One change for the profile as it was given and one for the avatar filled in afterwards.
        QCOMPARE(changed.size(), 2);
        // Asked of the service again, so the chosen avatar must be saved there and not just shown
        // locally.
        const auto profiles = QCoro::waitFor(client->getUsersInfo({u"txim_noavatar"_s}));
        QVERIFY(profiles.ok());
        QCOMPARE(profiles.data.first().faceUrl, info.loginUserInfo().faceUrl);

        // A profile with an avatar keeps it.
        info.setLoginUserInfo({u"txim_noavatar"_s, u"无头像"_s, u"https://127.0.0.1/own.png"_s});
        QTest::qWait(300);
        QCOMPARE(info.loginUserInfo().faceUrl, u"https://127.0.0.1/own.png"_s);
        // Two from before and one for this profile. A fourth would mean that its own avatar was
        // replaced.
        QCOMPARE(changed.size(), 3);
    }

    // The chat survives the service restarting: it reconnects by itself, the counter is right
    // afterwards, and nothing sent meanwhile is lost or delivered twice.
    void survivesSandboxRestart() {
        // Declared before the sandbox so that the folder is removed after the process using it has
        // ended. The data in it is what the second process takes over.
        QTemporaryDir folder;
        auto sandbox = std::make_unique<SandboxProcess>(folder.filePath(u"data"_s));
        QVERIFY2(sandbox->isReady(), qPrintable(sandbox->errorString()));
        QVERIFY(useSandbox(*sandbox));
        ChatRun run;
        signIn(*sandbox, buyerId);
        QVERIFY(run.start());
        QTRY_COMPARE(run.sdk().loginUser(), u"txim20001"_s);
        QStringList received;
        connect(&run.sdk().messageManager(), &im::ImMessageManager::recvNewMessage, this,
                [&received](const im::ImMessage &message) { received << message.text; });
        // Set up after the login, so that it reports the reconnection and not the first
        // connection.
        QSignalSpy reconnected(&run.sdk(), &im::ImManager::connectSuccess);
        const int before = QCoro::waitFor(TximService(run.sdk(), run.events).freshUnreadMessageCount());

        ImTest::sendAs(*sandbox, u"txim10001"_s, orderGroup, u"before"_s);
        QTRY_COMPARE(received, QStringList{u"before"_s});
        QTRY_COMPARE(unreadCounter(), before + 1);

        // The signed-in client keeps the address it already has, so the restarted service must
        // answer at the same one for the client to find it again.
        const QString chatUrl = sandbox->clientSetting(u"chat/serviceUrl"_s);
        // Stopped by hand because the assignment below builds the new process before it destroys
        // the old one, and both would use the same data folder at once.
        sandbox->stop();
        sandbox = std::make_unique<SandboxProcess>(folder.filePath(u"data"_s));
        QVERIFY2(sandbox->isReady(), qPrintable(sandbox->errorString()));
        QCOMPARE(sandbox->clientSetting(u"chat/serviceUrl"_s), chatUrl);
        // Sent without waiting for the client to reconnect, so these may have to be caught up on
        // afterwards.
        const QStringList missed{u"away 1"_s, u"away 2"_s, u"away 3"_s};
        for (const QString &text : missed)
            ImTest::sendAs(*sandbox, u"txim10001"_s, orderGroup, text);

        QTRY_VERIFY_WITH_TIMEOUT(reconnected.size() >= 1, 20000);
        ImTest::sendAs(*sandbox, u"txim10001"_s, orderGroup, u"after"_s);
        QTRY_COMPARE(received.size(), 5);
        // The full list is compared, since a count of 5 would also fit a lost message together
        // with a doubled one, or a wrong order.
        QCOMPARE(received, QStringList() << u"before"_s << missed << u"after"_s);
        // One message before the restart, three during it and one after make 5.
        QTRY_COMPARE(unreadCounter(), before + 5);
        QTest::qWait(300);
        QCOMPARE(received.size(), 5);
        // Still signed in: a restart is no kick-off.
        QVERIFY(run.errorToasts.isEmpty());
        QCOMPARE(run.signInWindows, 0);
        QCOMPARE(ConstantUserId::currentUserId(), buyerId);

        // Points the process-wide settings back at the shared sandbox, because this test's own one
        // ends here.
        QVERIFY(useSandbox(*m_sandbox));
    }
};

TW_TEST_GUILESS_MAIN(TestTxim)
#include "tst_txim.moc"
