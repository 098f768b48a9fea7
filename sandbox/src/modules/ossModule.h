#pragma once

#include "core/sandboxModule.h"

#include <QString>

// The object-storage bucket (path-style PUT/GET with header signatures checked against the
// temporary credentials it handed out, public read, the text-watermark image processing) and
// the backend endpoints around it: temporary credentials and the cloud-space usage. See
// docs/sandbox.md.
class OssModule : public SandboxModule {
public:
    // Stores `bytes` under `key` as if `userId` had put them: what other modules' demo data
    // uses for the pictures it refers to. False when the bytes could not be written.
    static bool storeObject(SandboxContext &context, const QString &key, const QByteArray &bytes,
                            const QString &contentType, const QString &acl, qint64 userId);
    // The object's path below the sandbox's base URL: "<bucket>/<key>".
    static QString publicPath(const SandboxContext &context, const QString &key);

    QString name() const override { return QStringLiteral("oss"); }
    QList<Migration> migrations() const override;
    void registerRoutes(Router &router) override;
    QJsonObject dumpState(SandboxContext &context) const override;

private:
    HttpResponse putObject(const HttpRequest &request, SandboxContext &context, const QString &key);
    HttpResponse getObject(const HttpRequest &request, SandboxContext &context, const QString &key);
    void registerHelpers(Router &router);

    qint64 m_credentialLifetimeSeconds = 3600;
};
