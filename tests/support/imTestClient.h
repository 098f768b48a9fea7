/*
 * Connects real chat clients to the sandbox and lets tests drive the other side over HTTP. A
 * Client takes its app id and signature from the sandbox's signature endpoint, initialises the SDK
 * with options(), then logs in, blocking until each step ends. sendAs() posts a message for
 * another user, who needs no Client for it.
 */
#pragma once

#include "im/imConversationManager.h"
#include "im/imFriendshipManager.h"
#include "im/imGroupManager.h"
#include "im/imManager.h"
#include "im/imMessageManager.h"
#include "sandboxProcess.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSslCertificate>

#include <memory>

// Chat test helpers: a chat user's signature from the sandbox, a client logged in as that user,
// and the /sandbox/chat helpers that act as other users.
namespace ImTest {

// Keeps just the JSON body, so a failed call shows up as missing keys, which the helpers below
// turn into an empty string or 0.
inline QJsonObject post(SandboxProcess &sandbox, const QString &path, const QJsonObject &body) {
    return sandbox.call("POST", path, QJsonDocument(body).toJson()).body;
}

inline QString userSig(SandboxProcess &sandbox, const QString &userId, qint64 expiresInSeconds = 3600) {
    return post(sandbox, QStringLiteral("sandbox/chat/usersig"),
                {{QStringLiteral("userID"), userId}, {QStringLiteral("expiresInSeconds"), expiresInSeconds}})
        .value(QStringLiteral("sig"))
        .toString();
}

inline qint64 appId(SandboxProcess &sandbox) {
    // The app id comes along with any signature, so one is requested for a placeholder user and
    // its signature ignored.
    return post(sandbox, QStringLiteral("sandbox/chat/usersig"),
                {{QStringLiteral("userID"), QStringLiteral("x")}})
        .value(QStringLiteral("sdkAppID"))
        .toInteger();
}

inline im::ImManager::Options options(SandboxProcess &sandbox, int reconnectInitialMs = 200) {
    im::ImManager::Options options;
    options.serviceUrl = QUrl(sandbox.clientSetting(QStringLiteral("chat/serviceUrl")));
    // Gives the client the sandbox's own CA certificate for its connection to the service.
    options.caCertificates = QSslCertificate::fromPath(sandbox.caPath());
    // Short delays keep reconnect tests quick; a test can pass its own starting delay.
    options.reconnectInitialMs = reconnectInitialMs;
    options.reconnectMaxMs = 2000;
    return options;
}

// Initialises a client and logs `userId` in; check ok() before use.
struct Client {
    std::unique_ptr<im::ImManager> manager = std::make_unique<im::ImManager>();
    im::ImResult<void> login;
    bool initialised = false;

    Client(SandboxProcess &sandbox, const QString &userId, int reconnectInitialMs = 200) {
        // waitFor() runs an event loop until the task finishes, so other events are handled during
        // construction.
        initialised = QCoro::waitFor(manager->initSDK(appId(sandbox), options(sandbox, reconnectInitialMs)));
        // Login is skipped when initialising failed, leaving `login` at its default; that is why
        // ok() checks both.
        if (initialised)
            login = QCoro::waitFor(manager->login(userId, userSig(sandbox, userId)));
    }
    bool ok() const { return initialised && login.ok(); }
    im::ImManager *operator->() const { return manager.get(); }
};

// The conversation of a group as the SDK names it.
inline im::ImConversation groupConversation(const QString &groupId) {
    im::ImConversation conversation;
    // Group "g1" gets the conversation id "group_g1", while `groupID` keeps the bare "g1".
    conversation.conversationID = QStringLiteral("group_") + groupId;
    conversation.type = im::ImConversationType::group;
    conversation.groupID = groupId;
    return conversation;
}

inline QJsonObject sendAs(SandboxProcess &sandbox, const QString &from, const QString &groupId,
                          const QString &text) {
    return post(sandbox, QStringLiteral("sandbox/chat/send"),
                {{QStringLiteral("from"), from},
                 {QStringLiteral("groupID"), groupId},
                 {QStringLiteral("text"), text}});
}

} // namespace ImTest
