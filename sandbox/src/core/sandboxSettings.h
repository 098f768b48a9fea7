#pragma once

#include "httpServer.h"

#include <QJsonObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The sandbox's secrets and served configuration, generated on first start into
// DIR/sandbox.ini and reused afterwards:
//   [sandbox]   configKey (32 letters/digits, the AES-256-GCM key of the configuration payload),
//               initialSigningSalt (what clients sign with before they have a configuration)
//   [appConfig] the 23 configuration members; "Encrypt" is the salt of every other signed call.
//   [server]    requestTimeoutMs, idleTimeoutMs, maxConnections, maxPendingOutputBytes: the HTTP
//               server's limits (HttpServerLimits), written with their defaults.
// Editing the file and restarting changes what the sandbox serves.
class SandboxSettings {
public:
    // The member names of the configuration record, in their defined order.
    static const QStringList &appConfigKeys();

    bool loadOrCreate(const QString &dataDir);
    QString errorString() const { return m_error; }

    QString configKey() const { return m_configKey; }
    QString initialSigningSalt() const { return m_initialSalt; }
    QString encrypt() const { return m_appConfig.value(QStringLiteral("Encrypt")).toString(); }
    // The record as JSON values of the right types (texts, reals, integer, boolean).
    QJsonObject appConfig() const { return m_appConfig; }
    HttpServerLimits serverLimits() const { return m_serverLimits; }

    // Writes DIR/client.ini: everything a client needs to talk to this sandbox at `baseUrl`.
    // `extra` holds "group/key" values the modules add (their own services' addresses).
    bool writeClientSettings(const QString &dataDir, const QString &baseUrl, const QString &caPath,
                             const QVariantMap &extra = {}) const;

private:
    QString m_configKey;
    QString m_initialSalt;
    bool loadServerLimits(QSettings &ini, const QString &path);

    QJsonObject m_appConfig;
    HttpServerLimits m_serverLimits;
    QString m_error;
};

// Random text of `length` letters and digits from the system's secure generator.
QString randomAlphanumeric(int length);
QString randomHex(int bytes);
