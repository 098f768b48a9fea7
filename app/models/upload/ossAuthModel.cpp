#include "models/upload/ossAuthModel.h"

using namespace Qt::StringLiterals;

OssAuthData OssAuthData::read(JsonReader &reader) {
    OssAuthData data;
    data.accessKeyId = reader.required<QString>(u"accessKeyId"_s);
    data.accessKeySecret = reader.required<QString>(u"access KeySecret"_s);
    data.securityToken = reader.required<QString>(u"securityToken"_s);
    data.expiration = reader.required<QString>(u"expiration"_s);
    data.keyPrefix = reader.optional<QString>(u"keyPrefix"_s).value_or(QString());
    return data;
}

QJsonObject OssAuthData::toJson() const {
    return {{u"accessKeyId"_s, accessKeyId},
            {u"access KeySecret"_s, accessKeySecret},
            {u"securityToken"_s, securityToken},
            {u"expiration"_s, expiration},
            {u"keyPrefix"_s, keyPrefix}};
}

std::optional<OssAuthModel> OssAuthModel::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &OssAuthModel::read, error);
}

OssAuthModel OssAuthModel::read(JsonReader &reader) {
    OssAuthModel model;
    model.code = reader.required<qint64>(u"code"_s);
    model.data = reader.record(u"data"_s, &OssAuthData::read);
    // Called for its check alone; no field holds "exdata".
    reader.absentOrNull(u"exdata"_s);
    model.message = reader.required<QString>(u"message"_s);
    model.time = reader.required<qint64>(u"time"_s);
    // A null token becomes an empty string.
    model.token = reader.nullable<QString>(u"token"_s).value_or(QString());
    return model;
}
