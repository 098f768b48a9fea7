#pragma once

#include "core/sandboxModule.h"

#include <QJsonObject>

#include <optional>

// The encrypted application configuration:
//   GET mobileapp/init/app_config/get_encrypted_app_config?app=quorv
// signed with the clients' initial signing value (they have no configuration yet), no session.
// "data" is Base64(nonce ‖ AES-256-GCM ciphertext ‖ tag) of the 23-member record, under configKey.
// POST /sandbox/app_config lets tests change what is served (see docs/sandbox.md).
class AppConfigModule : public SandboxModule {
public:
    QString name() const override { return QStringLiteral("appConfig"); }
    void registerRoutes(Router &router) override;
    QJsonObject dumpState(SandboxContext &context) const override;

private:
    QJsonObject servedRecord(const SandboxContext &context) const;

    // Test overrides, kept in memory only.
    QJsonObject m_set;
    QStringList m_removed;
    std::optional<QByteArray> m_plaintext;
    std::optional<QString> m_payload;
};
