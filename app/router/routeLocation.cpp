/*
 * Turns route addresses into a path plus a query map and back, and reads typed values out of that
 * map.
 */
#include "router/routeLocation.h"

#include <QUrl>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

RouteLocation RouteLocation::parse(const QString &uri) {
    const QUrl url(uri);
    RouteLocation location;
    location.path = url.path(QUrl::FullyDecoded);
    const QUrlQuery query(url);
    // A repeated key keeps its last value, since insert() replaces: "?a=1&a=2" gives {"a": "2"}.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        location.query.insert(key, value);
    return location;
}

QString RouteLocation::toString() const {
    if (query.isEmpty())
        return path;
    QUrlQuery encoded;
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        // Escaped before it is added so that a value cannot break the query apart: "a&b" goes out
        // as "a%26b" and parse() restores it.
        encoded.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(it.key())),
                             QString::fromUtf8(QUrl::toPercentEncoding(it.value())));
    }
    return path + u'?' + encoded.query(QUrl::FullyEncoded);
}

QList<int> RouteLocation::statusList(const QString &key, const QList<int> &fallback) const {
    const auto found = query.constFind(key);
    if (found == query.cend())
        return fallback;
    QList<int> statuses;
    for (const QStringView piece : QStringView(*found).split(u',')) {
        bool isNumber = false;
        // Spaces are trimmed and a piece beyond the int range counts as unparsable: "0, x,2" gives
        // [0, 2].
        const int status = piece.trimmed().toInt(&isNumber, 10);
        if (isNumber)
            statuses << status;
    }
    return statuses;
}

int RouteLocation::integer(const QString &key) const {
    bool isNumber = false;
    const int value = query.value(key, u"0"_s).trimmed().toInt(&isNumber, 10);
    return isNumber ? value : 0;
}

bool RouteLocation::isTrue(const QString &key) const {
    return query.value(key) == u"true"_s;
}
