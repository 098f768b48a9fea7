#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <utility>

// One parsed HTTP/1.1 request. Header names are lower-cased; the path is percent-decoded.
struct HttpRequest {
    QByteArray method;
    QString path;
    QByteArray rawQuery; // as received, still percent-encoded
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress peer;

    // The first value of `name` (lower-case), or an empty array.
    QByteArray header(QByteArrayView name) const {
        for (const auto &[key, value] : headers) {
            if (key == name)
                return value;
        }
        return {};
    }
    bool hasHeader(QByteArrayView name) const {
        for (const auto &entry : headers) {
            if (entry.first == name)
                return true;
        }
        return false;
    }
    QUrlQuery query() const { return QUrlQuery(QString::fromUtf8(rawQuery)); }
    // Every value of query key `key`, decoded, in the order they were sent.
    QStringList queryValues(const QString &key) const {
        return query().allQueryItemValues(key, QUrl::FullyDecoded);
    }
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When set, the body is this file's bytes instead, streamed as the client takes them (a large
    // download never sits in memory).
    QString bodyFile;
};

// How the server hands a response over; the fault helpers use everything but `response`.
struct HttpDelivery {
    HttpResponse response;
    int delayMs = 0;
    // Sends the headers and half the body, then closes the connection.
    bool truncate = false;
    // Closes the connection without any answer.
    bool drop = false;
    // Sends the body without a Content-Length and ends it by closing the connection.
    bool unannounced = false;
};
