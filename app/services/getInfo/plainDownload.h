#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

// A plain HTTPS GET of a file the backend pointed to (an installer, a watermark picture): no
// backend headers, no session, redirects followed only to equally safe addresses, TLS verified
// against the system's authorities (plus the deployment's own CA for the configured hosts). The
// body is kept in memory.
struct PlainDownload {
    // The HTTP status; 0 when no answer came at all.
    int status = 0;
    QByteArray body;
    // Empty when the transfer completed; otherwise why it did not (its address masked).
    QString error;

    bool succeeded() const { return status == 200 && error.isEmpty(); }

    // Aborts a transfer after this long without receiving anything.
    static constexpr int stallTimeoutMs = 30'000;

    // `progress` is told the bytes received so far and the announced length (-1 when none) after
    // every chunk of a 200 answer.
    static QCoro::Task<PlainDownload> get(QUrl url,
                                          std::function<void(qint64 received, qint64 total)> progress = {});
};
