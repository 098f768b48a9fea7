// The chat session against a real sandbox: signatures (from the backend endpoint, expired,
// forged), the kick-off of a second login, and a sandbox restart under a logged-in client.
#include "imTestClient.h"
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace im;

// One sandbox serves all tests here except the restart test, which starts its own. The tests
// therefore use different chat users or put back what they change, such as the sandbox clock.
// Signals are recorded with spies that are set up before the step expected to raise them.
class TestImSession : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;

    // Signs the request with the lower-case hex MD5 of the salt followed by the time in
    // milliseconds. The same time has to travel in verify-time, or the digest cannot be recomputed
    // on the other side. The salt is read from the sandbox state, so it follows the sandbox's
    // configuration. Only the body is returned, so callers judge success by its code field.
    QJsonObject backendGet(const QString &path, const QString &token) {
        const QString salt =
            m_sandbox->state()[u"modules"_s][u"appConfig"_s][u"record"_s][u"Encrypt"_s].toString();
        const QByteArray time = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        const QByteArray signature =
            QCryptographicHash::hash(QByteArray(salt.toUtf8() + time), QCryptographicHash::Md5).toHex();
        return m_sandbox
            ->call(
                "GET", path, {},
                {{"verify-time", time}, {"verify-encrypt", signature}, {"Authorization", token.toLatin1()}})
            .body;
    }

private slots:
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
        // Stops the run early if the chat address does not point at this machine.
        QVERIFY(m_sandbox->clientSetting(u"chat/serviceUrl"_s).startsWith(u"wss://127.0.0.1:"_s));
    }

    void signatureFromBackend() {
        const QString token = m_sandbox->createSession(10001);
        const QJsonObject reply =
            backendGet(u"mobileapp/common/usersig/get_user_sig?user_id=txim10001"_s, token);
        QCOMPARE(reply[u"code"_s].toInt(), 0);
        // The key must be present and null: a missing key reads as Undefined, which does not equal
        // Null.
        QCOMPARE(reply[u"exdata"_s], QJsonValue(QJsonValue::Null));
        QCOMPARE(reply[u"data"_s][u"appid"_s].toInteger(), ImTest::appId(*m_sandbox));
        const QString sig = reply[u"data"_s][u"sig"_s].toString();

        // Logging in with the signature just fetched shows that the chat service accepts what the
        // backend endpoint issues.
        ImManager manager;
        QVERIFY(QCoro::waitFor(manager.initSDK(ImTest::appId(*m_sandbox), ImTest::options(*m_sandbox))));
        const ImResult<void> login = QCoro::waitFor(manager.login(u"txim10001"_s, sig));
        QVERIFY2(login.ok(), qPrintable(login.desc));
        QCOMPARE(QCoro::waitFor(manager.getLoginUser()).data, u"txim10001"_s);

        // Someone else's signature is never handed out.
        const QJsonObject foreign =
            backendGet(u"mobileapp/common/usersig/get_user_sig?user_id=txim20001"_s, token);
        QCOMPARE(foreign[u"code"_s].toInt(), 40300);
        QVERIFY(foreign[u"data"_s].isNull());
    }

    void refusedSignatures_data() {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("sig");
        QTest::addColumn<int>("code");
        const QString valid = ImTest::userSig(*m_sandbox, u"txim20001"_s);
        // The negative lifetime makes a signature that has already run out when it is created, so
        // the row needs no waiting.
        QTest::newRow("expired") << u"txim20001"_s << ImTest::userSig(*m_sandbox, u"txim20001"_s, -5)
                                 << ImCode::userSigExpired;
        QTest::newRow("other user's") << u"txim20002"_s << valid << ImCode::userSigInvalid;
        QString forged = valid;
        // Changes the last character to one that is sure to differ: a final a becomes 0, and a
        // final 0 becomes 1. The length stays the same, so only the content can give the forgery
        // away.
        forged[forged.size() - 1] = forged.back() == u'0' ? u'1' : u'0';
        QTest::newRow("forged") << u"txim20001"_s << forged << ImCode::userSigInvalid;
        QTest::newRow("empty") << u"txim20001"_s << QString() << ImCode::userSigInvalid;
    }

    void refusedSignatures() {
        QFETCH(QString, userId);
        QFETCH(QString, sig);
        QFETCH(int, code);
        ImManager manager;
        QVERIFY(QCoro::waitFor(manager.initSDK(ImTest::appId(*m_sandbox), ImTest::options(*m_sandbox))));
        // Set up before login(), since the failure may be signalled while waitFor() is still
        // running the event loop.
        QSignalSpy failed(&manager, &ImManager::connectFailed);
        const ImResult<void> login = QCoro::waitFor(manager.login(userId, sig));
        QCOMPARE(login.code, code);
        QCOMPARE(failed.size(), 1);
        QVERIFY(manager.loginUser().isEmpty());
        // A refused login does not keep trying.
        QTest::qWait(600);
        QCOMPARE(manager.connectionState(), ImConnectionState::disconnected);
    }

    // Expiry is only noticed when the client next asks for something, so the test moves the
    // sandbox clock and then sends an ordinary request over the open connection.
    void signatureExpiringWhileConnected() {
        ImTest::Client client(*m_sandbox, u"txim20003"_s);
        QVERIFY(client.ok());
        QSignalSpy expired(client.manager.get(), &ImManager::userSigExpired);
        QSignalSpy kicked(client.manager.get(), &ImManager::kickedOffline);
        // Two hours in milliseconds, 7,200,000, which is enough to outlast the signature the
        // client logged in with.
        m_sandbox->setClockOffset(2 * 3600 * 1000);
        auto task = client->conversationManager().getTotalUnreadMessageCount();
        const ImResult<int> reply = QCoro::waitFor(task);
        // Put back before the first check, because a failing QVERIFY returns at once and would
        // leave the shared sandbox two hours ahead for the tests that follow.
        m_sandbox->setClockOffset(0);
        QVERIFY(!reply.ok());
        // The signal may already have come while the reply was awaited, and wait() only sees
        // signals raised after it starts, so the count is looked at first.
        QVERIFY(expired.size() == 1 || expired.wait(3000));
        // Expiry and being kicked off are separate signals, and a client must not receive the
        // second for the first.
        QCOMPARE(kicked.size(), 0);
        QTest::qWait(600);
        QCOMPARE(client->connectionState(), ImConnectionState::disconnected);
    }

    void secondLoginKicksTheFirst() {
        ImTest::Client first(*m_sandbox, u"txim20004"_s);
        QVERIFY2(first.ok(), qPrintable(QString::number(first.login.code) + first.login.desc));
        QSignalSpy kicked(first.manager.get(), &ImManager::kickedOffline);
        ImTest::Client second(*m_sandbox, u"txim20004"_s);
        QVERIFY(second.ok());
        QVERIFY(kicked.size() == 1 || kicked.wait(3000));
        // wait() returns at the first signal, so this also rules out a repeated one.
        QCOMPARE(kicked.size(), 1);
        QVERIFY(first->loginUser().isEmpty());
        // The kicked client stays off; the new one works.
        QTest::qWait(600);
        QCOMPARE(first->connectionState(), ImConnectionState::disconnected);
        QCOMPARE(QCoro::waitFor(first->conversationManager().getTotalUnreadMessageCount()).code,
                 ImCode::notLoggedIn);
        QVERIFY(QCoro::waitFor(second->conversationManager().getTotalUnreadMessageCount()).ok());
        // The departure of the first connection must not take the user off the online list while
        // the second one is still there.
        QVERIFY(m_sandbox->state()[u"modules"_s][u"chat"_s][u"online"_s].toArray().contains(u"txim20004"_s));
    }

    // The client rides out a restart of the service: it reconnects by itself, receives what was
    // sent while it was away exactly once, and its unread total matches the service's.
    void survivesSandboxRestart() {
        // Declared before the sandbox and so removed after it. The folder outlives the first
        // process and hands its data to the second.
        QTemporaryDir folder;
        auto sandbox = std::make_unique<SandboxProcess>(folder.filePath(u"data"_s));
        QVERIFY2(sandbox->isReady(), qPrintable(sandbox->errorString()));
        const QString group = u"@MLRD#1001"_s; // seller 10001, buyer 20001
        ImTest::Client buyer(*sandbox, u"txim20001"_s, 1500);
        QVERIFY(buyer.ok());
        QStringList received;
        connect(&buyer->messageManager(), &ImMessageManager::recvNewMessage, this,
                [&received](const ImMessage &message) { received << message.text; });
        // Both spies start after the first login, so what they record belongs to the restart.
        QSignalSpy reconnected(buyer.manager.get(), &ImManager::connectSuccess);
        QSignalSpy connecting(buyer.manager.get(), &ImManager::connecting);

        ImTest::sendAs(*sandbox, u"txim10001"_s, group, u"before"_s);
        QTRY_COMPARE(received, QStringList{u"before"_s});

        // The client keeps the address it was given at the start, so it can only come back if the
        // restarted service listens on the same one.
        const QString chatUrl = sandbox->clientSetting(u"chat/serviceUrl"_s);
        // Stopped explicitly because the assignment below builds the new process before it
        // destroys the old object, and two running processes would share the data folder.
        sandbox->stop();
        QVERIFY(connecting.wait(3000));
        sandbox = std::make_unique<SandboxProcess>(folder.filePath(u"data"_s));
        QVERIFY2(sandbox->isReady(), qPrintable(sandbox->errorString()));
        QCOMPARE(sandbox->clientSetting(u"chat/serviceUrl"_s), chatUrl);
        // Sent while the client is still waiting for its next attempt.
        const QStringList missed{u"while away 1"_s, u"while away 2"_s, u"while away 3"_s};
        for (const QString &text : missed)
            ImTest::sendAs(*sandbox, u"txim10001"_s, group, text);

        // Polls the count instead of waiting for a signal, as the client may have reconnected
        // while the messages were being sent.
        QTRY_VERIFY_WITH_TIMEOUT(reconnected.size() >= 1, 15000);
        ImTest::sendAs(*sandbox, u"txim10001"_s, group, u"after"_s);
        QTRY_COMPARE(received.size(), 5);
        // One message before, three missed and one after make five, in the order they were sent.
        QCOMPARE(received, QStringList() << u"before"_s << missed << u"after"_s);

        const ImResult<int> total = QCoro::waitFor(buyer->conversationManager().getTotalUnreadMessageCount());
        QVERIFY(total.ok());
        // The buyer marks nothing as read, so all five messages count. The service's answer and
        // the client's own running total have to agree.
        QCOMPARE(total.data, 5);
        QCOMPARE(buyer->totalUnread(), 5);
        // Leaves time for a late second delivery to show up before the count is checked again.
        QTest::qWait(300);
        QCOMPARE(received.size(), 5);
    }
};

TW_TEST_GUILESS_MAIN(TestImSession)
#include "tst_im_session.moc"
