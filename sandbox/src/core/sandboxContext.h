#pragma once

#include "database.h"
#include "faults.h"
#include "requestLog.h"
#include "sandboxClock.h"
#include "sandboxSettings.h"
#include "sessions.h"

#include <QString>

// Everything a module's handlers may use: the database, the settings and secrets, the clock, the
// sessions, and the test helpers' state. One instance for the sandbox's life.
class SandboxContext {
public:
    SandboxContext(QString dataDir, Database &database, SandboxSettings &settings)
        : m_dataDir(std::move(dataDir))
        , m_database(database)
        , m_settings(settings)
        , m_sessions(database.connection(), m_clock) {}

    QString dataDir() const { return m_dataDir; }
    QSqlDatabase db() const { return m_database.connection(); }
    Database &database() { return m_database; }
    const SandboxSettings &settings() const { return m_settings; }
    SandboxClock &clock() { return m_clock; }
    const SandboxClock &clock() const { return m_clock; }
    Sessions &sessions() { return m_sessions; }
    FaultTable &faults() { return m_faults; }
    RequestLog &requests() { return m_requests; }

    // "https://127.0.0.1:PORT/", known once the server listens.
    QString baseUrl() const { return m_baseUrl; }
    // Whether the demo data includes the chat's long and rich history.
    bool seedsChatHistory() const { return m_seedChatHistory; }
    void setSeedsChatHistory(bool seeds) { m_seedChatHistory = seeds; }
    void setBaseUrl(const QString &url) { m_baseUrl = url; }

private:
    QString m_dataDir;
    Database &m_database;
    SandboxSettings &m_settings;
    SandboxClock m_clock;
    Sessions m_sessions;
    FaultTable m_faults;
    RequestLog m_requests;
    QString m_baseUrl;
    bool m_seedChatHistory = false;
};
