#pragma once

#include "core/sandboxModule.h"

// Shooting scripts of orders: an order's shots, saving one shot or a list, deleting a shot, and
// the pages of a user's earlier shots. Only the order's buyer or seller reads or changes its
// script (40300 otherwise); a user reads only their own history. Storage in ScriptsStore; demo
// reference pictures live in the bucket. See docs/sandbox.md.
class ScriptsModule : public SandboxModule {
public:
    QString name() const override { return QStringLiteral("scripts"); }
    QList<Migration> migrations() const override;
    void registerRoutes(Router &router) override;
    void seedDemo(SandboxContext &context) override;
    QJsonObject dumpState(SandboxContext &context) const override;
};
