/*
 * Answers each request from a queue of scripts kept per URL path and records it, so a test can set
 * replies first and read back later what was asked. send() records the request and picks its
 * script before it waits, so captures and counts already show while a reply is delayed or hanging.
 * FakeBackend hands the transport to its client and keeps a plain pointer to it for scripting and
 * releasing.
 */
#include "fakeBackendTransport.h"

#include "answerCopy.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QTimer>

using namespace Qt::StringLiterals;

QByteArray FakeBackendTransport::Captured::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool FakeBackendTransport::Captured::hasHeader(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

FakeBackendTransport::FakeBackendTransport() = default;

FakeBackendTransport::~FakeBackendTransport() {
    *m_alive = false;
}

QByteArray FakeBackendTransport::envelope(int code, const QJsonValue &data, const QString &message,
                                          const QString &token) {
    const QJsonObject body{
        {u"code"_s, code},       {u"data"_s, data},          {u"exdata"_s, QJsonValue::Null},
        {u"message"_s, message}, {u"time"_s, 1'700'000'000}, {u"token"_s, token}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

void FakeBackendTransport::script(const QString &path, Script reply) {
    m_scripts[path].append(std::move(reply));
}

void FakeBackendTransport::release() {
    emit released();
}

QCoro::Task<TransportReply> FakeBackendTransport::send(TransportRequest request) {
    const QString path = request.url.path();
    m_requests.append({request.method, request.url, request.headers, request.body});
    ++m_counts[path];

    // The reference is used only before the first wait; other sends may change the hash during
    // one.
    QList<Script> &queue = m_scripts[path];
    Script script;
    if (queue.isEmpty()) {
        script.status = 404;
        script.body = "not found";
    } else {
        // With scripts A and B queued, the first request takes A; the second and all later ones
        // copy B, because a queue of one is not emptied.
        script = queue.size() > 1 ? queue.takeFirst() : queue.first();
    }

    TransportReply reply;
    // The coroutine holds its own share of the flag, since the transport may be destroyed while
    // the timer runs.
    const std::shared_ptr<bool> alive = m_alive;
    if (script.hang) {
        ++m_waiting;
        co_await qCoro(this, &FakeBackendTransport::released);
        --m_waiting;
    } else if (script.delayMs > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(script.delayMs);
        co_await timer;
        if (!*alive) {
            reply.failure = TransportFailure::Other;
            reply.detail = u"请求已取消"_s;
            co_return answerCopy(reply);
        }
    }
    reply.failure = script.failure;
    if (script.failure != TransportFailure::None) {
        reply.detail = transportFailureText(script.failure) + u" (模拟) "_s + path;
        co_return answerCopy(reply);
    }
    reply.status = script.status;
    reply.body = script.body;
    co_return answerCopy(reply);
}

FakeBackend::FakeBackend() {
    auto transport = std::make_unique<FakeBackendTransport>();
    m_transport = transport.get();
    m_client = std::make_unique<BackendClient>(std::move(transport));
    BackendClient::install(m_client.get());
}

FakeBackend::~FakeBackend() {
    // Members are destroyed after this body, so the transport still exists here.
    m_transport->release();
}
