#include "jsonResponse.h"

#include <QJsonDocument>

HttpResponse jsonResponse(const QJsonObject &body, int status) {
    HttpResponse response;
    response.status = status;
    response.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return response;
}
