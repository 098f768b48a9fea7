#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// The status of a raw HTTP/1.1 response (0 when there is none) and its body as a JSON object.
int httpStatusOf(const QByteArray &answer);
QJsonObject httpBodyOf(const QByteArray &answer);
// Whether `answer` holds at least one whole response (head and Content-Length body).
bool httpResponseComplete(const QByteArray &answer);

// A real tarnwick-sandbox for one test: started on an ephemeral loopback port with its own
// temporary data folder (or a given one), waited for until it prints its ready line, and stopped
// by its PID when the object goes away. The helper calls talk to its /sandbox/ endpoints over
// HTTPS trusting only its CA; they wait on a local event loop (fine in tests, never in the app).
class SandboxProcess {
public:
    // `dataDir` empty: a fresh temporary folder, removed afterwards. `seedDemo`: load demo data.
    explicit SandboxProcess(const QString &dataDir = {}, bool seedDemo = true);
    ~SandboxProcess();
    SandboxProcess(const SandboxProcess &) = delete;
    SandboxProcess &operator=(const SandboxProcess &) = delete;

    bool isReady() const { return m_ready; }
    QString errorString() const { return m_error; }
    qint64 pid() const;
    // The process's resident memory now (VmRSS), in bytes; -1 when unknown.
    qint64 residentBytes() const;

    QString baseUrl() const { return m_baseUrl; }
    quint16 port() const;
    QString caPath() const { return m_caPath; }
    QString settingsPath() const { return m_settingsPath; }
    QString dataDir() const { return m_dataDir; }
    // Everything the sandbox printed on stderr so far (for failure messages).
    QString standardError();

    // Stops the process (SIGTERM, then SIGKILL after 5 s). Idempotent.
    void stop();
    // Kills it abruptly (a crashed or vanished server).
    void kill();

    // --- helpers ---
    // A raw call: the HTTP status and the JSON body (an object or, wrapped as {"array": …}, an array).
    struct Response {
        int status = 0;
        QJsonObject body;
        QByteArray raw;
    };
    Response call(const QByteArray &method, const QString &path, const QByteArray &body = {},
                  const QList<std::pair<QByteArray, QByteArray>> &headers = {});

    QJsonObject state();
    // Newest first.
    QJsonArray requests(const QString &path = {});
    std::optional<QJsonObject> lastRequest(const QString &path);
    void clearRequests();
    bool setFault(const QString &path, const QJsonObject &fault);
    void clearFaults();
    QString createSession(qint64 userId);
    void expireSessions();
    void setClockOffset(qint64 offsetMs);
    bool changeAppConfig(const QJsonObject &change);
    // The values client.ini holds ("backend/configKey", …).
    QString clientSetting(const QString &key) const;

    QSslConfiguration tlsTrustingSandbox() const;

    // Sends raw bytes over TLS and returns what the server sends back: one complete response, or
    // all it sent until it closed or went quiet for `quietMs`. For requests no HTTP library sends.
    QByteArray rawExchange(const QByteArray &request, int quietMs = 3000) const;

private:
    std::unique_ptr<QTemporaryDir> m_temporary;
    QProcess m_process;
    QString m_dataDir;
    QString m_baseUrl;
    QString m_caPath;
    QString m_settingsPath;
    QString m_error;
    QByteArray m_stderr;
    bool m_ready = false;
};
