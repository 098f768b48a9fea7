#pragma once

#include "imConnection.h"
#include "imTypes.h"
#include "imUploader.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace im {

class ImConversationManager;
class ImFriendshipManager;
class ImGroupManager;
class ImMessageManager;

// The chat SDK's main manager: initialisation, login, the logged-in user and profiles, and the
// four managers of conversations, messages, friends and groups. Signals are the SDK listener;
// they are emitted on the thread that owns the manager (the UI thread).
//
// After a dropped connection it reconnects with backoff, logs in again with the same signature
// and collects what it missed (delivered as new messages, each once), then refreshes the unread
// total. A kick-off or an expired signature ends that: the caller logs in again.
class ImManager : public QObject {
    Q_OBJECT
public:
    struct Options {
        QUrl serviceUrl; // wss://host:port
        // Certificate authorities to trust besides the system's (the deployment's own CA).
        QList<QSslCertificate> caCertificates;
        int reconnectInitialMs = 500;
        int reconnectMaxMs = 30'000;
        int requestTimeoutMs = 15'000;
    };

    explicit ImManager(QObject *parent = nullptr);
    ~ImManager() override;

    // True when the app id and the service address are usable. Initialising again with the same
    // values keeps the session; other values end it.
    QCoro::Task<bool> initSDK(qint64 sdkAppID, Options options);
    bool isInitialized() const { return m_connection != nullptr; }

    QCoro::Task<ImResult<void>> login(const QString &userID, const QString &userSig);
    QCoro::Task<ImResult<void>> logout();
    QCoro::Task<ImResult<QString>> getLoginUser();
    QString loginUser() const { return m_loggedIn ? m_userID : QString(); }
    ImConnectionState connectionState() const;

    QCoro::Task<ImResult<QList<ImUserFullInfo>>> getUsersInfo(const QStringList &userIDList);
    // Only the members given change.
    QCoro::Task<ImResult<void>> setSelfInfo(const std::optional<QString> &nickName,
                                            const std::optional<QString> &faceUrl);

    ImConversationManager &conversationManager() { return *m_conversations; }
    ImMessageManager &messageManager() { return *m_messages; }
    ImFriendshipManager &friendshipManager() { return *m_friendship; }
    ImGroupManager &groupManager() { return *m_groups; }

    // --- for the managers ---
    QCoro::Task<ImReply> call(const QString &op, QJsonObject params = {});
    // Records that the client holds `seq` of a conversation; false when it already did, so a
    // message is never delivered twice.
    bool noteMessage(const ImMessage &message);
    void noteSeq(const QString &conversationID, qint64 seq);
    // Uploads a picture or file of a message being sent, as the logged-in user.
    QCoro::Task<ImResult<QJsonObject>> upload(ImUploader::Kind kind, const QString &localPath,
                                              const QString &fileName, ImUploader::Progress progress = {});
    void setTotalUnread(int count);
    int totalUnread() const { return m_totalUnread; }

signals:
    void connecting();
    void connectSuccess();
    void connectFailed(int code, const QString &desc);
    void kickedOffline();
    void userSigExpired();
    void selfInfoUpdated(const im::ImUserFullInfo &info);

private:
    void sendLogin();
    void finishLogin(const ImResult<void> &result);
    void handleLoginReply(const ImReply &reply, bool resumed);
    void handleDisconnected(int retryInMs);
    void handleEvent(const QString &name, const QJsonObject &data);
    void endSession();

    qint64 m_appId = 0;
    Options m_options;
    std::unique_ptr<ImConnection> m_connection;
    std::unique_ptr<ImConversationManager> m_conversations;
    std::unique_ptr<ImMessageManager> m_messages;
    std::unique_ptr<ImFriendshipManager> m_friendship;
    std::unique_ptr<ImGroupManager> m_groups;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<ImUploader> m_uploader;
    QString m_userID;
    QString m_userSig;
    bool m_wantLogin = false;
    bool m_loggedIn = false;
    bool m_hasSession = false; // logged in before on this connection's life: the next login resumes
    QList<std::function<void(const ImResult<void> &)>> m_loginWaiters;
    QHash<QString, qint64> m_lastSeq;
    int m_totalUnread = 0;
};

// Turns a reply without data into a result.
ImResult<void> toResult(const ImReply &reply);

} // namespace im
