#pragma once

#include "core/httpMessage.h"
#include "core/sandboxModule.h"

#include <memory>

class ChatServer;
class ChatStore;
class ChatUserSig;
class WalCheckpointer;

// The chat service: a WebSocket server (wss on loopback, its own port, remembered per data folder
// and written to client.ini as chat/serviceUrl), the backend's user-signature endpoint and the
// /sandbox/chat/… helpers. Every order has its group "@MLRD#<order id>" with the seller as owner
// and the buyer as member; the account "customerservice" always exists.
//
// Tables: chat_meta (signing key, port), chat_profiles, chat_conversations, chat_groups,
// chat_members, chat_messages, chat_reactions, chat_friends, chat_friend_requests,
// chat_group_requests, chat_files (uploaded pictures and files, bytes in DIR/chat/files). See
// docs/sandbox.md for the protocol.
class ChatModule : public SandboxModule {
public:
    ChatModule();
    ~ChatModule() override;

    QString name() const override { return QStringLiteral("chat"); }
    QList<Migration> migrations() const override;
    void registerRoutes(Router &router) override;
    void seedDemo(SandboxContext &context) override;
    bool start(SandboxContext &context) override;
    QVariantMap clientSettings(const SandboxContext &context) const override;
    QJsonObject dumpState(SandboxContext &context) const override;

    static constexpr qint64 userSigLifetimeSeconds = 7 * 24 * 3600;
    static constexpr quint16 defaultPort = 38444;

private:
    void registerHelperRoutes(Router &router);
    void registerFileRoutes(Router &router);
    HttpResponse upload(const HttpRequest &request, SandboxContext &context, bool image);
    ChatStore &store() const;
    qint64 appId(const SandboxContext &context) const;

    static constexpr int checkpointIntervalMs = 250;

    std::unique_ptr<WalCheckpointer> m_checkpointer;
    std::unique_ptr<ChatUserSig> m_userSig;
    std::unique_ptr<ChatStore> m_store;
    std::unique_ptr<ChatServer> m_server;
    QString m_connectionName = QStringLiteral("sandbox-chat");
    bool m_seedDemo = false;
};
