/*
 * Packs a result into the compact JSON reply body and, through response, into an HTTP response
 * that keeps the default JSON content type.
 */
#include "envelope.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

QByteArray Envelope::encode(int code, const QJsonValue &data, const QJsonValue &exdata,
                            const QString &message, qint64 timeSeconds, const QString &token) {
    const QJsonObject body{{u"code"_s, code},       {u"data"_s, data},        {u"exdata"_s, exdata},
                           {u"message"_s, message}, {u"time"_s, timeSeconds}, {u"token"_s, token}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// httpStatus and code are independent: ApiError::notFound, for one, pairs HTTP 200 with code
// 40400.
HttpResponse Envelope::response(int httpStatus, int code, const QJsonValue &data, const QJsonValue &exdata,
                                const QString &message, qint64 timeSeconds, const QString &token) {
    HttpResponse response;
    response.status = httpStatus;
    response.body = encode(code, data, exdata, message, timeSeconds, token);
    return response;
}
