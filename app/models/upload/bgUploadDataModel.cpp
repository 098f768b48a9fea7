#include "models/upload/bgUploadDataModel.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

QJsonObject BGUploadDataModel::toJson() const {
    return {{u"AssetId"_s, assetId}, {u"FilePath"_s, filePath}, {u"OrderId"_s, orderId}, {u"Name"_s, name}};
}

QString BGUploadDataModel::toString() const {
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}
