#pragma once

#include "database.h"
#include "router.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class SandboxContext;

// One feature area of the sandbox (users, configuration, orders, cloud disk …). Modules are
// listed once in modules/moduleList.cpp; the sandbox migrates, seeds, routes and starts them in
// that order. See docs/sandbox.md.
class SandboxModule {
public:
    virtual ~SandboxModule() = default;

    // Unique and stable: the key of this module's migrations in schema_migrations.
    virtual QString name() const = 0;
    // Append-only: never edit a migration that has shipped, add the next one.
    virtual QList<Migration> migrations() const { return {}; }
    virtual void registerRoutes(Router &router) = 0;
    // Demo data for `--seed demo`. Runs at every start with the flag, so it must be idempotent:
    // fixed ids and "INSERT … ON CONFLICT DO NOTHING" (not INSERT OR IGNORE, which also swallows
    // NOT NULL and CHECK violations).
    virtual void seedDemo(SandboxContext &context) { Q_UNUSED(context); }
    // After the HTTPS server listens: start companion servers here. False stops the sandbox.
    virtual bool start(SandboxContext &context) {
        Q_UNUSED(context);
        return true;
    }
    // "group/key" values the module adds to client.ini (addresses of its own services).
    virtual QVariantMap clientSettings(const SandboxContext &context) const {
        Q_UNUSED(context);
        return {};
    }
    // The module's part of GET /sandbox/state.
    virtual QJsonObject dumpState(SandboxContext &context) const {
        Q_UNUSED(context);
        return {};
    }
};
