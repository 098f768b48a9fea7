/*
 * Converts the cloud-disk authorisation to and from JSON under five fixed keys. fromJson() runs
 * read() through JsonReader::decode, while read() alone serves models that already hold a reader.
 */
#include "models/baiduDisk/baiduDiskAuthData.h"

#include "models/common/jsonReader.h"

using namespace Qt::StringLiterals;

QJsonObject BaiduDiskAuthData::toJson() const {
    return QJsonObject{
        {u"access_token"_s, accessToken}, {u"refresh_token"_s, refreshToken},
        {u"expire_time"_s, expireTime},   {u"expire_status"_s, expireStatus},
        {u"expire_msg"_s, expireMsg},
    };
}

std::optional<BaiduDiskAuthData> BaiduDiskAuthData::fromJson(const QJsonValue &json, QString *error) {
    return JsonReader::decode(json, &BaiduDiskAuthData::read, error);
}

// The keys must match toJson(), or stored records no longer load. Failures stay with the reader,
// not the returned value.
BaiduDiskAuthData BaiduDiskAuthData::read(JsonReader &reader) {
    BaiduDiskAuthData data;
    data.accessToken = reader.required<QString>(u"access_token"_s);
    data.refreshToken = reader.required<QString>(u"refresh_token"_s);
    data.expireTime = reader.required<qint64>(u"expire_time"_s);
    data.expireStatus = reader.required<bool>(u"expire_status"_s);
    data.expireMsg = reader.required<QString>(u"expire_msg"_s);
    return data;
}
