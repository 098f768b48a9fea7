#pragma once

#include "httpMessage.h"

#include <QJsonArray>
#include <QJsonObject>

#include <deque>

// The last requests the sandbox received (helpers excluded), exactly as they arrived, so tests
// can check what a client sent: headers, raw query, body.
class RequestLog {
public:
    static constexpr int capacity = 200;
    static constexpr int maxBodyBytes = 16 * 1024;

    void record(const HttpRequest &request, qint64 receivedMs);
    // Newest first; only requests to `path` when it is not empty.
    QJsonArray toJson(const QString &path, int limit) const;
    void clear() { m_entries.clear(); }

private:
    std::deque<QJsonObject> m_entries;
};
