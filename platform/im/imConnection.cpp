/*
 * Keeps a WebSocket to the messaging service open, matches replies to requests and passes server
 * events on as a signal. send() numbers a request and stores its handler in m_pending;
 * handleFrame() takes it out when the reply comes, sweep() when its time is up, and
 * handleDisconnected() fails those left. m_wanted, set by open() and close(), decides whether a
 * lost connection is retried.
 */
#include "imConnection.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace im {

ImConnection::ImConnection(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options)) {
    m_socket.setParent(this);
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this, &ImConnection::connectNow);
    connect(&m_socket, &QWebSocket::connected, this, [this] {
        m_state = ImConnectionState::connected;
        m_attempt = 0;
        // A flag left over from the previous connection would make the first heartbeat abort this
        // one.
        m_awaitingPong = false;
        m_heartbeat.start(m_options.heartbeatMs);
        emit connected();
    });
    connect(&m_socket, &QWebSocket::disconnected, this, &ImConnection::handleDisconnected);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &ImConnection::handleFrame);
    connect(&m_socket, &QWebSocket::pong, this, [this] { m_awaitingPong = false; });
    // A connection that stops answering pings is dead even if TCP has not noticed yet.
    connect(&m_heartbeat, &QTimer::timeout, this, [this] {
        // No pong since the previous heartbeat. abort() skips the closing handshake, which a dead
        // peer would not answer.
        if (m_awaitingPong) {
            m_socket.abort();
            return;
        }
        m_awaitingPong = true;
        m_socket.ping();
    });
    m_sweep.setInterval(1000);
    connect(&m_sweep, &QTimer::timeout, this, &ImConnection::sweep);
}

ImConnection::~ImConnection() {
    m_wanted = false;
    // Must precede abort(), or its signals could still reach this object while it is being
    // destroyed.
    m_socket.disconnect(this);
    m_socket.abort();
}

void ImConnection::open() {
    m_wanted = true;
    // While a reconnect is already scheduled, its delay is left to run out.
    if (m_state == ImConnectionState::disconnected && !m_reconnect.isActive())
        connectNow();
}

void ImConnection::close() {
    m_wanted = false;
    m_reconnect.stop();
    if (m_state != ImConnectionState::disconnected)
        m_socket.close();
}

void ImConnection::connectNow() {
    if (!m_wanted)
        return;
    m_state = ImConnectionState::connecting;
    m_socket.setSslConfiguration(m_options.tls);
    m_socket.open(m_options.url);
}

void ImConnection::handleDisconnected() {
    m_heartbeat.stop();
    m_state = ImConnectionState::disconnected;
    // The state is already disconnected here, so a handler that calls send() gets an immediate
    // error instead of a new entry.
    failAll(ImCode::networkError, u"与即时通信服务的连接已断开"_s);
    if (!m_wanted) {
        emit disconnected(-1);
        return;
    }
    // Exponential backoff with jitter, so clients dropped together do not come back together.
    const qint64 base =
        qMin<qint64>(m_options.reconnectMaxMs, qint64(m_options.reconnectInitialMs) << qMin(m_attempt, 16));
    // With 1000 initially and a maximum of 30000, attempt 3 has a base of 8000 and waits between
    // 4000 and 8000. The shift is capped at 16 to keep it from overflowing.
    const int delay = int(base * (0.5 + QRandomGenerator::global()->generateDouble() * 0.5));
    ++m_attempt;
    m_reconnect.start(delay);
    emit disconnected(delay);
}

void ImConnection::send(const QString &op, QJsonObject params, std::function<void(const ImReply &)> onReply) {
    // The handler then runs inside this call, before send() returns.
    if (m_state != ImConnectionState::connected) {
        onReply({ImCode::networkError, u"未连接即时通信服务"_s, {}});
        return;
    }
    const qint64 id = ++m_nextId;
    // Written last, so "id" and "op" entries from the caller are overwritten.
    params[u"id"_s] = id;
    params[u"op"_s] = op;
    m_pending.insert(id,
                     {std::move(onReply), QDateTime::currentMSecsSinceEpoch() + m_options.requestTimeoutMs});
    if (!m_sweep.isActive())
        m_sweep.start();
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)));
}

QCoro::Task<ImReply> ImConnection::request(const QString &op, QJsonObject params) {
    auto task = awaitCallback<ImReply>(
        [this, op, params](std::function<void(const ImReply &)> done) { send(op, params, std::move(done)); });
    co_return co_await task;
}

void ImConnection::handleFrame(const QString &text) {
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    if (frame.contains(u"event"_s)) {
        emit eventReceived(frame.value(u"event"_s).toString(), frame.value(u"data"_s).toObject());
        return;
    }
    const auto pending = m_pending.find(frame.value(u"id"_s).toInteger());
    // Drops replies that arrive after their request has timed out.
    if (pending == m_pending.end())
        return;
    // Taken out before the call, because the handler may send again and change m_pending.
    const auto onReply = std::move(pending->onReply);
    m_pending.erase(pending);
    onReply({frame.value(u"code"_s).toInt(), frame.value(u"desc"_s).toString(), frame.value(u"data"_s)});
}

void ImConnection::failAll(int code, const QString &desc) {
    // Emptying the map first lets handlers add requests without disturbing the loop.
    const auto pending = std::exchange(m_pending, {});
    for (const Pending &entry : pending)
        entry.onReply({code, desc, {}});
}

void ImConnection::sweep() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Handlers run after the loop, since one that sends would change the map being iterated.
    QList<std::function<void(const ImReply &)>> expired;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->deadlineMs <= now) {
            expired.append(std::move(it->onReply));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    // Stopped before the handlers run, so that a send() from one of them can start it again.
    if (m_pending.isEmpty())
        m_sweep.stop();
    for (const auto &onReply : expired)
        onReply({ImCode::timeout, u"即时通信服务响应超时"_s, {}});
}

} // namespace im
