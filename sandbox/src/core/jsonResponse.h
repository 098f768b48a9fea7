#pragma once

#include "httpMessage.h"

#include <QJsonObject>

// A reply whose body is `body` as compact JSON: the shape of every answer outside the backend
// envelope (helpers, cloud disk, bucket, chat service).
HttpResponse jsonResponse(const QJsonObject &body, int status = 200);
