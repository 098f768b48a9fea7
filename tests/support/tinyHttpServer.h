#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// Just enough HTTP/1.1 for GET on loopback: answers each path with the configured status, headers
// and body, counts requests and keeps their heads, and can hang up without answering, stop after
// the head and part of the body, or trickle the body out a byte at a time.
class TinyHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool hangUp = false;
        QByteArray location; // a redirect's target
        QByteArray contentType = "image/png";
        QByteArray extraHeaders;     // whole lines, each ending in "\r\n"
        bool stallAfterHead = false; // the head and the first bytes of the body, then nothing
        int tricklePerByteMs = 0;    // the body one byte every so often
    };

    TinyHttpServer() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort()) + path);
    }
    void answer(const QString &path, Answer answer) { m_answers.insert(path, answer); }
    int hits(const QString &path) const { return m_hits.value(path); }
    int totalHits() const {
        int total = 0;
        for (int n : m_hits)
            total += n;
        return total;
    }
    // The request heads in the order they came.
    const QList<QByteArray> &heads() const { return m_heads; }

private:
    void serve(QTcpSocket *socket) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray &buffer = m_buffers[socket];
            buffer += socket->readAll();
            qsizetype end;
            while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = buffer.left(end);
                buffer.remove(0, end + 4);
                m_heads.append(head);
                const QString path = QString::fromLatin1(head.split(' ').value(1));
                const QString plain = QUrl(path).path();
                ++m_hits[plain];
                const Answer answer = m_answers.value(plain, Answer{404, "missing"});
                if (answer.hangUp) {
                    socket->abort();
                    return;
                }
                const QByteArray response =
                    "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n" +
                    (answer.location.isEmpty() ? QByteArray() : "Location: " + answer.location + "\r\n") +
                    answer.extraHeaders + "Content-Length: " + QByteArray::number(answer.body.size()) +
                    "\r\nContent-Type: " + answer.contentType + "\r\n\r\n";
                if (answer.stallAfterHead) {
                    socket->write(response + answer.body.left(answer.body.size() / 4));
                } else if (answer.tricklePerByteMs > 0) {
                    socket->write(response);
                    trickle(socket, answer.body, answer.tricklePerByteMs);
                } else {
                    socket->write(response + answer.body);
                }
            }
        });
    }

    static void trickle(QTcpSocket *socket, const QByteArray &body, int everyMs) {
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
            if (*sent >= body.size()) {
                timer->stop();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(everyMs);
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QString, int> m_hits;
    QList<QByteArray> m_heads;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
