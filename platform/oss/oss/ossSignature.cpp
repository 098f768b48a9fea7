/*
 * Makes the texts of a signed request in order of use: httpDate supplies the date for
 * stringToSign, whose result signature turns into the base64 value.
 */
#include "oss/ossSignature.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QTimeZone>

#include <algorithm>

namespace oss {

// The C locale keeps day and month names English on any system; toUTC() comes first because GMT is
// a fixed literal.
QByteArray httpDate(const QDateTime &when) {
    return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

QByteArray stringToSign(const QByteArray &verb, const QByteArray &contentMd5, const QByteArray &contentType,
                        const QByteArray &date, const Headers &headers, const QByteArray &resource) {
    Headers ossHeaders;
    for (const auto &[name, value] : headers) {
        const QByteArray lower = name.toLower();
        if (lower.startsWith("x-oss-"))
            ossHeaders.append({lower, value.trimmed()});
    }
    // Sorted after lower-casing, so letter case cannot change the order.
    std::sort(ossHeaders.begin(), ossHeaders.end(),
              [](const auto &left, const auto &right) { return left.first < right.first; });
    // An empty field keeps its newline: "PUT\n\nimage/png\n" when there is no MD5.
    QByteArray text = verb + '\n' + contentMd5 + '\n' + contentType + '\n' + date + '\n';
    for (const auto &[name, value] : ossHeaders)
        text += name + ':' + value + '\n';
    return text + resource;
}

QByteArray signature(const QString &accessKeySecret, const QByteArray &stringToSign) {
    return QMessageAuthenticationCode::hash(stringToSign, accessKeySecret.toUtf8(), QCryptographicHash::Sha1)
        .toBase64();
}

} // namespace oss
