#pragma once

#include "core/sandboxModule.h"

// Posts sellers publish on the marketplace: drafts and published posts (statuses 0 published,
// 1 draft, 4 and 5 held back by review), their pictures, the topics a body text may name and the
// users it may mention. Every seller reads and changes only their own posts.
//
// Tables: content_posts, content_pictures (in their order per post), content_topics,
// content_locations (where pictures were taken; 238 is the default place clients send).
class ContentModule : public SandboxModule {
public:
    QString name() const override { return QStringLiteral("content"); }
    QList<Migration> migrations() const override;
    void registerRoutes(Router &router) override;
    void seedDemo(SandboxContext &context) override;
    QJsonObject dumpState(SandboxContext &context) const override;
};
