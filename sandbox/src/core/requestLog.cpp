/*
 * Keeps recent requests as ready-made JSON objects in a bounded queue, newest at the front.
 * record() converts and stores, and toJson() filters and copies out, so reading the log changes
 * nothing.
 */
#include "requestLog.h"

using namespace Qt::StringLiterals;

void RequestLog::record(const HttpRequest &request, qint64 receivedMs) {
    QJsonObject headers;
    for (const auto &[name, value] : request.headers) {
        const QString key = QString::fromLatin1(name);
        // Repeated headers are kept as one comma-joined text, as HTTP allows.
        headers[key] = headers.contains(key) ? headers[key].toString() + u", "_s + QString::fromUtf8(value)
                                             : QString::fromUtf8(value);
    }
    // The body is cut but bodySize is not: a 20000-byte body is stored as its first 16384 bytes
    // with bodySize 20000.
    m_entries.push_front(QJsonObject{
        {u"method"_s, QString::fromLatin1(request.method)},
        {u"path"_s, request.path},
        {u"query"_s, QString::fromUtf8(request.rawQuery)},
        {u"headers"_s, headers},
        {u"body"_s, QString::fromUtf8(request.body.left(maxBodyBytes))},
        {u"bodySize"_s, request.body.size()},
        {u"receivedMs"_s, receivedMs},
    });
    while (m_entries.size() > capacity)
        m_entries.pop_back();
}

QJsonArray RequestLog::toJson(const QString &path, int limit) const {
    QJsonArray entries;
    for (const QJsonObject &entry : m_entries) {
        // The limit counts matching entries, not scanned ones; zero or less gives an empty array.
        if (entries.size() >= limit)
            break;
        if (path.isEmpty() || entry.value(u"path"_s).toString() == path)
            entries.append(entry);
    }
    return entries;
}
