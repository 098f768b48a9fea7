/*
 * Puts failures into words and fills a Failure from the service's XML error body.
 */
#include "oss/ossTypes.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace oss {

QString Failure::toString() const {
    switch (kind) {
    case FailureKind::None:
        return {};
    case FailureKind::Transport:
        return u"连接对象存储失败: "_s + message;
    case FailureKind::LocalFile:
        return u"读取文件失败: "_s + message;
    // Both kinds hold an HTTP answer and share the text below: 403, "AccessDenied" and "no" give
    // "HTTP 403 AccessDenied: no".
    case FailureKind::ExpiredCredentials:
    case FailureKind::HttpStatus:
        break;
    }
    QString text = u"HTTP %1"_s.arg(httpStatus);
    if (!code.isEmpty())
        text += u' ' + code;
    if (!message.isEmpty())
        text += u": "_s + message;
    return text;
}

Failure failureFromErrorBody(int httpStatus, const QByteArray &body) {
    Failure failure{FailureKind::HttpStatus, httpStatus, {}, {}};
    QXmlStreamReader xml(body);
    // An empty or non-XML body ends the loop with code and message empty and the kind still
    // HttpStatus.
    while (xml.readNextStartElement()) {
        // Going on without skipping steps into the element, so the next round finds its children.
        if (xml.name() == u"Error"_s)
            continue;
        if (xml.name() == u"Code"_s)
            failure.code = xml.readElementText();
        else if (xml.name() == u"Message"_s)
            failure.message = xml.readElementText();
        else
            xml.skipCurrentElement();
    }
    // The service's word for a security token past its expiry.
    if (failure.code == u"SecurityTokenExpired"_s)
        failure.kind = FailureKind::ExpiredCredentials;
    return failure;
}

} // namespace oss
