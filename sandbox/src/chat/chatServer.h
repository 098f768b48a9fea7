#pragma once

#include "chatStore.h"
#include "chatUserSig.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTimer>
#include <QWebSocketServer>

#include <functional>
#include <memory>
#include <optional>

class QWebSocket;
class SandboxClock;

// The chat service's WebSocket endpoint (wss, loopback): one JSON object per text frame. Requests
// {"id", "op", …} are answered by {"id", "code", "desc", "data"}; events go out as
// {"event", "data"}. A connection must log in first (user id and user signature); a second login
// of the same user kicks the first connection off. docs/sandbox.md describes every operation.
class ChatServer : public QObject {
    Q_OBJECT
public:
    ChatServer(ChatStore &store, const ChatUserSig &userSig, const SandboxClock &clock, qint64 appId,
               QObject *parent = nullptr);
    ~ChatServer() override;

    // The customer-service account, and the custom payload of its typing notice.
    static inline const QString customerServiceId = QStringLiteral("customerservice");
    static inline const QString typingNotice =
        QStringLiteral(R"({"customerServicePlugin":0,"src":"typing"})");
    // How long customer service "types" before it answers a message.
    static constexpr int customerServiceReplyMs = 1500;

    bool listen(const QSslConfiguration &tls, quint16 port);
    // Where clients upload pictures and files (told to them in the login reply).
    void setUploadUrl(const QString &url) { m_uploadUrl = url; }
    QString errorString() const { return m_tls.errorString(); }
    quint16 port() const { return m_tls.serverPort(); }

    // Hands a frame to the user's logged-in connection, if there is one.
    void deliver(const QString &userId, const QByteArray &frame);
    QJsonArray onlineUsers() const;
    // Messages sent through the service since it started, by priority ({"1": n, "2": n, "3": n}).
    QJsonObject sentByPriority() const;

private:
    struct Session {
        QPointer<QWebSocket> socket;
        QString userId;
        qint64 sigExpirySeconds = 0;
        // Requests held back while the client does not take its replies (see processInbox).
        QList<QString> parked;
        std::shared_ptr<QTimer> stalled; // runs while the output stays above the cap
    };
    using Handler = std::function<QJsonValue(Session &session, const QJsonObject &request)>;

    // What goes out to one connection once the batch it belongs to is durable: a frame, or closing
    // the connection (after the frames before it).
    struct Outgoing {
        QPointer<QWebSocket> socket;
        QByteArray frame;
        std::optional<quint16> closeCode;
        QString closeReason;
    };

    void upgrade();
    void accept();
    void processInbox();
    void handleFrame(QWebSocket *socket, const QString &text);
    void send(QWebSocket *socket, const QByteArray &frame);
    void close(QWebSocket *socket, quint16 code, const QString &reason);
    void closeSession(QWebSocket *socket);
    // Replies waiting for the connection: unsent socket output and the batch's queued frames.
    qint64 pendingOutput(QWebSocket *socket) const;
    bool holdBack(Session &session, const QString &text);
    void onOutputTaken(QWebSocket *socket);
    QJsonValue login(Session &session, const QJsonObject &request);
    void expireIfDue(Session &session);
    // Checks the session's signature when it is due to expire (at the latest a day from now, then
    // again), so an expired session stops receiving without having to send anything first.
    void armExpiry(QWebSocket *socket, qint64 expirySeconds);
    void registerOperations();
    // Customer service answers every message: its typing notice at once, the reply a moment later.
    void answerAsCustomerService(const QString &userId);

    ChatStore &m_store;
    const ChatUserSig &m_userSig;
    const SandboxClock &m_clock;
    qint64 m_appId = 0;
    QString m_uploadUrl;
    QSet<QString> m_customerServiceAnswering;
    // Accepts and encrypts the connections, then hands them to m_server for the WebSocket
    // handshake: only this way can each connection get its socket options.
    QSslServer m_tls;
    QWebSocketServer m_server;
    QHash<QWebSocket *, Session> m_sessions;
    QHash<QString, QWebSocket *> m_online;
    QHash<int, qint64> m_sentByPriority;
    QHash<QString, Handler> m_operations;
    // Frames that arrived in this event-loop turn, handled together in one transaction.
    QList<std::pair<QPointer<QWebSocket>, QString>> m_inbox;
    QTimer m_inboxTimer;
    bool m_batching = false;
    QList<Outgoing> m_outbox;
    QHash<QWebSocket *, qint64> m_outboxBytes; // of m_outbox, per connection
};
