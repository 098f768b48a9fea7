/*
 * Strips the query from the address, then rebuilds it from the keys alone.
 */
#include "utils/maskedUrl.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

QString maskedUrl(const QUrl &url) {
    QUrl shown = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment | QUrl::RemoveQuery);
    QString text = shown.toString(QUrl::FullyEncoded);
    if (!url.hasQuery())
        return text;
    QStringList keys;
    // Keys stay percent-encoded, so an encoded "&" cannot pass for a separator; "?a=1&b=2" becomes
    // "?a=***&b=***".
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    for (const auto &[key, value] : items)
        keys << key + u"=***"_s;
    return text + u'?' + keys.join(u'&');
}
