#pragma once

#include <QList>
#include <QMap>
#include <QString>

// A place in the client: a route path and its query values (texts).
struct RouteLocation {
    QString path;
    QMap<QString, QString> query;

    // "/manageOrder?status=0,1" -> path "/manageOrder", query {"status": "0,1"} (decoded once).
    static RouteLocation parse(const QString &uri);
    QString toString() const;

    bool isEmpty() const { return path.isEmpty(); }
    bool operator==(const RouteLocation &other) const = default;

    // Query parameters as the pages read them.
    bool has(const QString &key) const { return query.contains(key); }
    QString text(const QString &key, const QString &fallback = {}) const {
        return query.value(key, fallback);
    }
    // A comma-separated list of decimal integers: pieces that do not parse are dropped, the
    // order kept; `fallback` when the parameter is missing, empty when nothing parses.
    QList<int> statusList(const QString &key, const QList<int> &fallback) const;
    // A decimal integer; 0 when missing or not a number.
    int integer(const QString &key) const;
    // True exactly when the text is "true".
    bool isTrue(const QString &key) const;
};
