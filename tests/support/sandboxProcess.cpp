/*
 * Runs the sandbox program as a child process, learns its address and file paths from the
 * KEY=value lines it prints, and then drives it over HTTPS. The constructor fills in the URL, CA
 * path and settings path that the other methods build on, so isReady() should be checked before
 * they are used. The control helpers go through call(), which blocks on a local event loop;
 * rawExchange() bypasses the HTTP library and works on a TLS socket, with the free http functions
 * judging its bytes.
 */
#include "sandboxProcess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <csignal>

using namespace Qt::StringLiterals;

// Failure does not throw: m_ready stays false and m_error says why. The wait is at most about 10
// seconds for the start and 30 more for the ready line.
SandboxProcess::SandboxProcess(const QString &dataDir, bool seedDemo) {
    if (dataDir.isEmpty()) {
        m_temporary = std::make_unique<QTemporaryDir>();
        // The process gets a subfolder, while m_temporary owns the folder around it and removes
        // both when this object is destroyed.
        m_dataDir = m_temporary->filePath(u"sandbox"_s);
    } else {
        m_dataDir = dataDir;
    }
    // Port 0 lets the system choose a free port, so several sandboxes can run side by side; the
    // real number arrives in the printed URL.
    QStringList arguments{u"--data"_s, m_dataDir, u"--port"_s, u"0"_s};
    if (seedDemo)
        arguments << u"--seed"_s << u"demo"_s;
    m_process.setProgram(QStringLiteral(TW_SANDBOX_BINARY));
    m_process.setArguments(arguments);
    m_process.start();
    if (!m_process.waitForStarted(10'000)) {
        m_error = u"cannot start %1: %2"_s.arg(QStringLiteral(TW_SANDBOX_BINARY), m_process.errorString());
        return;
    }
    QByteArray output;
    const QDeadlineTimer deadline(30'000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        // The short wait lets the loop recheck the deadline and notice a process that has exited.
        // Both channels are drained each round, so stderr is at hand for the error message.
        m_process.waitForReadyRead(200);
        output += m_process.readAllStandardOutput();
        m_stderr += m_process.readAllStandardError();
        if (output.contains("TARNWICK_SANDBOX_READY\n"))
            break;
    }
    for (const QByteArray &line : output.split('\n')) {
        // Splitting at the first '=' keeps later ones in the value. A line without '=', such as
        // the ready line, matches no key and is passed over.
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1));
        if (key == "TARNWICK_SANDBOX_URL")
            m_baseUrl = value;
        else if (key == "TARNWICK_SANDBOX_CA")
            m_caPath = value;
        else if (key == "TARNWICK_SANDBOX_SETTINGS")
            m_settingsPath = value;
    }
    // The ready line alone is not enough: without a URL no later call could reach the sandbox.
    m_ready = output.contains("TARNWICK_SANDBOX_READY\n") && !m_baseUrl.isEmpty();
    if (!m_ready)
        m_error = u"the sandbox did not get ready: %1"_s.arg(standardError());
}

SandboxProcess::~SandboxProcess() {
    stop();
}

qint64 SandboxProcess::pid() const {
    return m_process.processId();
}

qint64 SandboxProcess::residentBytes() const {
    QFile status(u"/proc/%1/status"_s.arg(pid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line "VmRSS:   5120 kB" is cut to "5120 kB", its first word gives 5120, and times 1024
        // that is 5242880 bytes.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

quint16 SandboxProcess::port() const {
    return quint16(QUrl(m_baseUrl).port());
}

// Adds what has arrived since the last read to m_stderr, so repeated calls return the whole text
// and not just the new part. This is why it cannot be const.
QString SandboxProcess::standardError() {
    m_stderr += m_process.readAllStandardError();
    return QString::fromUtf8(m_stderr);
}

void SandboxProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate(); // SIGTERM to our own child's PID
    // Gives the sandbox time to shut down in order before it is killed; the second wait collects
    // the killed process.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void SandboxProcess::kill() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

QSslConfiguration SandboxProcess::tlsTrustingSandbox() const {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(m_caPath));
    return tls;
}

// Blocks until the reply finishes; the 20 second transfer timeout ends the wait when the server
// stalls. Without an HTTP answer the status is 0.
SandboxProcess::Response SandboxProcess::call(const QByteArray &method, const QString &path,
                                              const QByteArray &body,
                                              const QList<std::pair<QByteArray, QByteArray>> &headers) {
    QNetworkAccessManager manager;
    // A leading slash is dropped, so "/sandbox/state" and "sandbox/state" mean the same; the slash
    // between host and path must come from the end of m_baseUrl.
    QNetworkRequest request(QUrl(m_baseUrl + (path.startsWith(u'/') ? path.mid(1) : path)));
    request.setSslConfiguration(tlsTrustingSandbox());
    request.setTransferTimeout(20'000);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Set after the caller's headers, so with a body this replaces a Content-Type passed in
    // `headers`.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.raw = reply->readAll();
    const QJsonDocument document = QJsonDocument::fromJson(response.raw);
    // An answer that is not JSON gives an empty object; its bytes are still in `raw`.
    response.body = document.isArray() ? QJsonObject{{u"array"_s, document.array()}} : document.object();
    delete reply;
    return response;
}

QJsonObject SandboxProcess::state() {
    return call("GET", u"sandbox/state"_s).body;
}

QJsonArray SandboxProcess::requests(const QString &path) {
    // Encoding keeps the path one query value: "/a b" is sent as "%2Fa%20b". An empty path leaves
    // the filter out.
    const QString query =
        path.isEmpty() ? QString() : u"?path="_s + QString::fromLatin1(QUrl::toPercentEncoding(path));
    return call("GET", u"sandbox/requests"_s + query).body.value(u"requests"_s).toArray();
}

std::optional<QJsonObject> SandboxProcess::lastRequest(const QString &path) {
    // Here the leading slash is added, not dropped, since the path is a filter value and not part
    // of the URL.
    const QJsonArray list = requests(path.startsWith(u'/') ? path : u'/' + path);
    if (list.isEmpty())
        return std::nullopt;
    return list.first().toObject();
}

void SandboxProcess::clearRequests() {
    call("DELETE", u"sandbox/requests"_s);
}

bool SandboxProcess::setFault(const QString &path, const QJsonObject &fault) {
    QJsonObject body = fault;
    // Written into a copy and last, so `path` wins over a "path" already in `fault`.
    body[u"path"_s] = path;
    return call("POST", u"sandbox/faults"_s, QJsonDocument(body).toJson()).status == 200;
}

void SandboxProcess::clearFaults() {
    call("DELETE", u"sandbox/faults"_s);
}

QString SandboxProcess::createSession(qint64 userId) {
    const QJsonObject body{{u"userId"_s, userId}};
    return call("POST", u"sandbox/sessions"_s, QJsonDocument(body).toJson())
        .body.value(u"token"_s)
        .toString();
}

void SandboxProcess::expireSessions() {
    call("POST", u"sandbox/sessions/expire"_s, "{}");
}

void SandboxProcess::setClockOffset(qint64 offsetMs) {
    call("POST", u"sandbox/clock"_s, QJsonDocument(QJsonObject{{u"offsetMs"_s, offsetMs}}).toJson());
}

bool SandboxProcess::changeAppConfig(const QJsonObject &change) {
    return call("POST", u"sandbox/app_config"_s, QJsonDocument(change).toJson()).status == 200;
}

QString SandboxProcess::clientSetting(const QString &key) const {
    return QSettings(m_settingsPath, QSettings::IniFormat).value(key).toString();
}

int httpStatusOf(const QByteArray &answer) {
    // "HTTP/1.1 " is 9 characters long, so "HTTP/1.1 404 X" yields the three characters "404".
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

QJsonObject httpBodyOf(const QByteArray &answer) {
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
}

bool httpResponseComplete(const QByteArray &answer) {
    const qsizetype end = answer.indexOf("\r\n\r\n");
    const qsizetype lengthAt = answer.indexOf("Content-Length: ");
    // A Content-Length found after the blank line belongs to the body and does not count.
    // Responses without that header are never complete, so rawExchange reads them until close or
    // silence.
    if (end < 0 || lengthAt < 0 || lengthAt > end)
        return false;
    const qsizetype length = answer.mid(lengthAt + 16).split('\r').first().toLongLong();
    // With the blank line at 80 and a length of 20, at least 80 + 4 + 20 = 104 bytes are needed.
    return answer.size() >= end + 4 + length;
}

QByteArray SandboxProcess::rawExchange(const QByteArray &request, int quietMs) const {
    QSslSocket socket;
    socket.setSslConfiguration(tlsTrustingSandbox());
    socket.connectToHostEncrypted(u"127.0.0.1"_s, port());
    // The failure is returned as text in place of an answer, for which httpStatusOf gives 0.
    if (!socket.waitForEncrypted(5000))
        return "TLS FAILED: " + socket.errorString().toUtf8();
    socket.write(request);
    QByteArray answer;
    // quietMs limits each wait, not the whole exchange, so every arrival starts it anew.
    while (!httpResponseComplete(answer) && socket.waitForReadyRead(quietMs))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer;
}
