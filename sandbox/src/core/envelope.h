#pragma once

#include "httpMessage.h"

#include <QJsonValue>
#include <QString>

// The reply envelope of every backend endpoint:
// {"code", "data", "exdata", "message", "time" (server seconds), "token"}.
namespace Envelope {

QByteArray encode(int code, const QJsonValue &data, const QJsonValue &exdata, const QString &message,
                  qint64 timeSeconds, const QString &token);
HttpResponse response(int httpStatus, int code, const QJsonValue &data, const QJsonValue &exdata,
                      const QString &message, qint64 timeSeconds, const QString &token);

} // namespace Envelope
