#pragma once

#include "core/sandboxModule.h"

#include <QSqlDatabase>

#include <optional>

// The marketplace's users: table `users` (id, phone, name, role 'seller'|'buyer', avatar_url,
// created_ms). Account features extend it with their own module's migrations.
class UsersModule : public SandboxModule {
public:
    QString name() const override { return QStringLiteral("users"); }
    QList<Migration> migrations() const override;
    void registerRoutes(Router &router) override;
    void seedDemo(SandboxContext &context) override;
    QJsonObject dumpState(SandboxContext &context) const override;
};

struct UserRecord {
    qint64 id = 0;
    QString phone;
    QString name;
    QString role;
    QString avatarUrl;
};

namespace Users {
std::optional<UserRecord> find(const QSqlDatabase &db, qint64 id);
std::optional<UserRecord> findByPhone(const QSqlDatabase &db, const QString &phone);
} // namespace Users
