#pragma once

#include "services/backend/backendClient.h"
#include "services/backend/backendTransport.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <memory>

// An in-process backend for deterministic tests of everything above the wire. Replies are
// scripted per path (the URL path with its leading "/", no query); each request takes the next
// script of its path, and the last one repeats. A path without a script answers 404.
//
// Every request is captured (method, URL, headers, body) and counted. A "hang" reply waits until
// release() (release before destroying the transport); a delay answers after that many
// milliseconds of the event loop.
class FakeBackendTransport : public QObject, public BackendTransport {
    Q_OBJECT
public:
    struct Script {
        TransportFailure failure = TransportFailure::None;
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        bool hang = false;
    };

    struct Captured {
        QByteArray method;
        QUrl url;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    FakeBackendTransport();
    ~FakeBackendTransport() override;

    // An envelope {"code", "data", "exdata": null, "message", "time", "token"}.
    static QByteArray envelope(int code, const QJsonValue &data = {}, const QString &message = {},
                               const QString &token = {});

    void script(const QString &path, Script reply);
    void reply(const QString &path, int status, QByteArray body) {
        script(path, {TransportFailure::None, status, std::move(body)});
    }
    void replyEnvelope(const QString &path, int code, const QJsonValue &data = {},
                       const QString &message = {}, const QString &token = {}) {
        reply(path, 200, envelope(code, data, message, token));
    }
    void fail(const QString &path, TransportFailure failure) { script(path, {failure, 0, {}}); }
    void hang(const QString &path, QByteArray body) {
        script(path, {TransportFailure::None, 200, std::move(body), 0, true});
    }
    // Answers every request now waiting on a hang script.
    void release();

    int requestCount(const QString &path) const { return int(m_counts.value(path)); }
    int requestCount() const { return int(m_requests.size()); }
    const QList<Captured> &requests() const { return m_requests; }
    int waiting() const { return m_waiting; }

    QCoro::Task<TransportReply> send(TransportRequest request) override;

signals:
    void released();

private:
    QHash<QString, QList<Script>> m_scripts;
    QHash<QString, qsizetype> m_counts;
    QList<Captured> m_requests;
    int m_waiting = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// A BackendClient over a fresh FakeBackendTransport, installed as the shared client for as long
// as it lives. Requests still hanging are released before the transport goes.
class FakeBackend {
public:
    FakeBackend();
    ~FakeBackend();
    FakeBackend(const FakeBackend &) = delete;
    FakeBackend &operator=(const FakeBackend &) = delete;

    FakeBackendTransport &transport() const { return *m_transport; }
    BackendClient &client() const { return *m_client; }

private:
    FakeBackendTransport *m_transport;
    std::unique_ptr<BackendClient> m_client;
};
