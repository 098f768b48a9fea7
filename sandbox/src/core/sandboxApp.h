#pragma once

#include "database.h"
#include "httpServer.h"
#include "router.h"
#include "sandboxContext.h"
#include "sandboxModule.h"
#include "sandboxSettings.h"

#include <QLockFile>

#include <memory>
#include <vector>

struct SandboxOptions {
    QString dataDir;
    quint16 port = 0;
    bool seedDemo = false;
    // With the demo data, the chat's long and rich demo history (screenshots, trying the client).
    bool seedChatHistory = false;
};

// The sandbox process: data folder, database, TLS material, modules, HTTPS server and the
// /sandbox/ helper routes.
class SandboxApp {
public:
    SandboxApp(SandboxOptions options, std::vector<std::unique_ptr<SandboxModule>> modules);
    ~SandboxApp();

    // Prepares everything and listens. False with errorString() when the sandbox cannot run.
    bool start();
    QString errorString() const { return m_error; }
    QString baseUrl() const;
    QString caPath() const;
    QString clientSettingsPath() const;

private:
    void registerHelperRoutes();
    QJsonObject stateDump();

    SandboxOptions m_options;
    std::vector<std::unique_ptr<SandboxModule>> m_modules;
    std::unique_ptr<QLockFile> m_lock;
    Database m_database;
    SandboxSettings m_settings;
    std::unique_ptr<SandboxContext> m_context;
    std::unique_ptr<Router> m_router;
    HttpServer m_server;
    QString m_caPath;
    QString m_error;
};
