#include "models/baiduDisk/baiduDiskAuthData.h"

using namespace Qt::StringLiterals;

namespace {
std::optional<qint64> integerMember(const QJsonObject &object, const QString &name) {
    const QJsonValue value = object.value(name);
    if (!value.isDouble() || value.toInteger(0) != value.toInteger(1))
        return std::nullopt;
    return value.toInteger();
}
} // namespace

QJsonObject BaiduDiskAuthData::toJson() const {
    return QJsonObject{
        {u"access_token"_s, accessToken}, {u"refresh_token"_s, refreshToken},
        {u"expire_time"_s, expireTime},   {u"expire_status"_s, expireStatus},
        {u"expire_msg"_s, expireMsg},
    };
}

std::optional<BaiduDiskAuthData> BaiduDiskAuthData::fromJson(const QJsonValue &json) {
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const QJsonValue accessToken = object.value(u"access_token"_s);
    const QJsonValue refreshToken = object.value(u"refresh_token"_s);
    const std::optional<qint64> expireTime = integerMember(object, u"expire_time"_s);
    const QJsonValue expireStatus = object.value(u"expire_status"_s);
    const QJsonValue expireMsg = object.value(u"expire_msg"_s);
    if (!accessToken.isString() || !refreshToken.isString() || !expireTime || !expireStatus.isBool() ||
        !expireMsg.isString())
        return std::nullopt;
    return BaiduDiskAuthData{accessToken.toString(), refreshToken.toString(), *expireTime,
                             expireStatus.toBool(), expireMsg.toString()};
}
