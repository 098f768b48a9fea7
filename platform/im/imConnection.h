#pragma once

#include "imTypes.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <QCoro/QCoroSignal>

#include <functional>
#include <memory>
#include <optional>

namespace im {

// Wakes a coroutine that waits for a callback (see awaitCallback).
class ImWakeUp : public QObject {
    Q_OBJECT
signals:
    void wake();
};

// Runs `start(done)` and completes with the value of the first call of `done`, which may come
// at once or later. Later calls are ignored.
template <typename T>
QCoro::Task<T> awaitCallback(std::function<void(std::function<void(const T &)>)> start) {
    const auto wakeUp = std::make_unique<ImWakeUp>();
    ImWakeUp *raw = wakeUp.get();
    const auto result = std::make_shared<std::optional<T>>();
    start([raw, result](const T &value) {
        if (result->has_value())
            return;
        *result = value;
        emit raw->wake();
    });
    if (!result->has_value())
        co_await qCoro(raw, &ImWakeUp::wake);
    co_return result->value();
}

// One reply of the chat service.
struct ImReply {
    int code = ImCode::ok;
    QString desc;
    QJsonValue data;
};

// The WebSocket to the chat service: requests matched to their replies by id, events passed on,
// a heartbeat, and reconnection with exponential backoff and jitter while open() is in force.
class ImConnection : public QObject {
    Q_OBJECT
public:
    struct Options {
        QUrl url;
        QSslConfiguration tls;
        int reconnectInitialMs = 500;
        int reconnectMaxMs = 30'000;
        int requestTimeoutMs = 15'000;
        int heartbeatMs = 15'000;
    };

    explicit ImConnection(Options options, QObject *parent = nullptr);
    ~ImConnection() override;

    // Connects and keeps reconnecting after every drop until close().
    void open();
    void close();
    ImConnectionState state() const { return m_state; }

    // `onReply` runs in the frame handler, before any later frame is looked at.
    void send(const QString &op, QJsonObject params, std::function<void(const ImReply &)> onReply);
    QCoro::Task<ImReply> request(const QString &op, QJsonObject params);

signals:
    void connected();
    // The connection dropped or could not be made; `retryInMs` < 0 when no retry follows.
    void disconnected(int retryInMs);
    void eventReceived(const QString &name, const QJsonObject &data);

private:
    struct Pending {
        std::function<void(const ImReply &)> onReply;
        qint64 deadlineMs = 0;
    };
    void connectNow();
    void handleFrame(const QString &text);
    void handleDisconnected();
    void failAll(int code, const QString &desc);
    void sweep();

    Options m_options;
    QWebSocket m_socket;
    QTimer m_reconnect;
    QTimer m_heartbeat;
    QTimer m_sweep;
    ImConnectionState m_state = ImConnectionState::disconnected;
    bool m_wanted = false;
    bool m_awaitingPong = false;
    int m_attempt = 0;
    qint64 m_nextId = 0;
    QHash<qint64, Pending> m_pending;
};

} // namespace im
