#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

// The bucket's header signature:
//   Authorization: "OSS " + key id + ":" + base64(HMAC-SHA1(secret, VERB "\n" Content-MD5 "\n"
//   Content-Type "\n" Date "\n" CanonicalizedOSSHeaders CanonicalizedResource))
// where CanonicalizedOSSHeaders are the "x-oss-" headers (names lower case, sorted, "name:value\n",
// the security token among them) and CanonicalizedResource is "/<bucket>/<key>".
namespace oss {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// "Sun, 22 Nov 2015 08:16:38 GMT".
QByteArray httpDate(const QDateTime &when);

QByteArray stringToSign(const QByteArray &verb, const QByteArray &contentMd5, const QByteArray &contentType,
                        const QByteArray &date, const Headers &headers, const QByteArray &resource);

// base64(HMAC-SHA1(secret, stringToSign)).
QByteArray signature(const QString &accessKeySecret, const QByteArray &stringToSign);

} // namespace oss
