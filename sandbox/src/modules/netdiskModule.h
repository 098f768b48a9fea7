#pragma once

#include "core/sandboxModule.h"
#include "netdiskAssembly.h"

#include <QHash>

// The seller's cloud disk: the open API's file, multimedia, user-information and chunked-upload
// calls, download links, and the backend's cloud-disk status endpoint. See docs/sandbox.md.
class NetdiskModule : public SandboxModule {
public:
    QString name() const override { return QStringLiteral("netdisk"); }
    QList<Migration> migrations() const override;
    void registerRoutes(Router &router) override;
    void seedDemo(SandboxContext &context) override;
    QJsonObject dumpState(SandboxContext &context) const override;

    // A failure the disk plays on one API method ("create", "precreate", "upload", …), set through
    // /sandbox/netdisk/faults; the generic /sandbox/faults only tells paths apart.
    struct MethodFault {
        int status = 500;
        bool corrupt = false; // "upload": store the part with one byte changed
        int remaining = 1;
    };

private:
    HttpResponse fileApi(const HttpRequest &request, SandboxContext &context);
    HttpResponse multimediaApi(const HttpRequest &request, SandboxContext &context);
    HttpResponse nasApi(const HttpRequest &request, SandboxContext &context);
    HttpResponse uploadApi(const HttpRequest &request, SandboxContext &context);
    HttpResponse download(const HttpRequest &request, SandboxContext &context);
    std::optional<MethodFault> takeFault(const QString &method);
    void registerHelpers(Router &router);

    QHash<QString, MethodFault> m_faults;
    NetdiskAssembly m_assembly;
};
