#include "models/init/appConfigData.h"

#include <QJsonValue>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The payload's reals are read from their text form: a JSON number stands for itself, a string
// is parsed; other kinds have no numeric text. Non-finite values are refused because they could
// not be cached as JSON.
std::optional<double> realFromText(const QJsonValue &value) {
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? std::optional(value.toDouble()) : std::nullopt;
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    const double real = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(real))
        return std::nullopt;
    return real;
}

bool isJsonInteger(const QJsonValue &value) {
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return std::isfinite(number) && std::trunc(number) == number && std::fabs(number) <= 9007199254740992.0;
}

} // namespace

const QStringList &AppConfigData::keys() {
    static const QStringList list{
        u"AMapAndroidKey"_s, u"AMapIosKey"_s,         u"AMapWebKey"_s,           u"CdnReferer"_s,
        u"Encrypt"_s,        u"TximAppId"_s,          u"OssEndpoint"_s,          u"OssBucketName"_s,
        u"WxAppId"_s,        u"WxCorpId"_s,           u"WxCustomerServiceUrl"_s, u"QQAppId"_s,
        u"WbAppId"_s,        u"AlipayAndroidAppId"_s, u"AlipayIosAppId"_s,       u"AssistantPrice"_s,
        u"CreatorPortion"_s, u"DistributorPortion"_s, u"CloudPricePerGB"_s,      u"AppleStoreId"_s,
        u"AllowPay"_s,       u"BaiduDiskAppKey"_s,    u"BaiduDiskAppSecret"_s};
    return list;
}

std::optional<AppConfigData> AppConfigData::fromJson(const QJsonObject &json, QString *error) {
    return decode(json, RealRule::FromText, error);
}

std::optional<AppConfigData> AppConfigData::fromMap(const QJsonObject &map, QString *error) {
    return decode(map, RealRule::JsonNumber, error);
}

std::optional<AppConfigData> AppConfigData::decode(const QJsonObject &json, RealRule rule, QString *error) {
    AppConfigData record;
    QString problem;
    const auto text = [&](const QString &key, QString &out) {
        const QJsonValue value = json.value(key);
        if (!value.isString()) {
            if (problem.isEmpty())
                problem = value.isUndefined() ? u"缺少字段 %1"_s.arg(key) : u"字段 %1 应为文本"_s.arg(key);
            return;
        }
        out = value.toString();
    };
    const auto real = [&](const QString &key, double &out) {
        const QJsonValue value = json.value(key);
        if (rule == RealRule::FromText) {
            out = realFromText(value).value_or(0.0);
            return;
        }
        if (!value.isDouble() || !std::isfinite(value.toDouble())) {
            if (problem.isEmpty())
                problem = value.isUndefined() ? u"缺少字段 %1"_s.arg(key) : u"字段 %1 应为实数"_s.arg(key);
            return;
        }
        out = value.toDouble();
    };

    text(u"AMapAndroidKey"_s, record.m_aMapAndroidKey);
    text(u"AMapIosKey"_s, record.m_aMapIosKey);
    text(u"AMapWebKey"_s, record.m_aMapWebKey);
    text(u"CdnReferer"_s, record.m_cdnReferer);
    text(u"Encrypt"_s, record.m_encrypt);
    text(u"TximAppId"_s, record.m_tximAppId);
    text(u"OssEndpoint"_s, record.m_ossEndpoint);
    text(u"OssBucketName"_s, record.m_ossBucketName);
    text(u"WxAppId"_s, record.m_wxAppId);
    text(u"WxCorpId"_s, record.m_wxCorpId);
    text(u"WxCustomerServiceUrl"_s, record.m_wxCustomerServiceUrl);
    text(u"QQAppId"_s, record.m_qqAppId);
    text(u"WbAppId"_s, record.m_wbAppId);
    text(u"AlipayAndroidAppId"_s, record.m_alipayAndroidAppId);
    text(u"AlipayIosAppId"_s, record.m_alipayIosAppId);
    real(u"AssistantPrice"_s, record.m_assistantPrice);
    real(u"CreatorPortion"_s, record.m_creatorPortion);
    real(u"DistributorPortion"_s, record.m_distributorPortion);
    const QJsonValue price = json.value(u"CloudPricePerGB"_s);
    if (isJsonInteger(price))
        record.m_cloudPricePerGB = qint64(price.toDouble());
    else if (problem.isEmpty())
        problem = price.isUndefined() ? u"缺少字段 CloudPricePerGB"_s : u"字段 CloudPricePerGB 应为整数"_s;
    text(u"AppleStoreId"_s, record.m_appleStoreId);
    const QJsonValue allowPay = json.value(u"AllowPay"_s);
    if (allowPay.isBool())
        record.m_allowPay = allowPay.toBool();
    else if (problem.isEmpty())
        problem = allowPay.isUndefined() ? u"缺少字段 AllowPay"_s : u"字段 AllowPay 应为布尔值"_s;
    text(u"BaiduDiskAppKey"_s, record.m_baiduDiskAppKey);
    text(u"BaiduDiskAppSecret"_s, record.m_baiduDiskAppSecret);

    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    return record;
}

QJsonObject AppConfigData::toJson() const {
    return {
        {u"AMapAndroidKey"_s, m_aMapAndroidKey},
        {u"AMapIosKey"_s, m_aMapIosKey},
        {u"AMapWebKey"_s, m_aMapWebKey},
        {u"CdnReferer"_s, m_cdnReferer},
        {u"Encrypt"_s, m_encrypt},
        {u"TximAppId"_s, m_tximAppId},
        {u"OssEndpoint"_s, m_ossEndpoint},
        {u"OssBucketName"_s, m_ossBucketName},
        {u"WxAppId"_s, m_wxAppId},
        {u"WxCorpId"_s, m_wxCorpId},
        {u"WxCustomerServiceUrl"_s, m_wxCustomerServiceUrl},
        {u"QQAppId"_s, m_qqAppId},
        {u"WbAppId"_s, m_wbAppId},
        {u"AlipayAndroidAppId"_s, m_alipayAndroidAppId},
        {u"AlipayIosAppId"_s, m_alipayIosAppId},
        {u"AssistantPrice"_s, m_assistantPrice},
        {u"CreatorPortion"_s, m_creatorPortion},
        {u"DistributorPortion"_s, m_distributorPortion},
        {u"CloudPricePerGB"_s, m_cloudPricePerGB},
        {u"AppleStoreId"_s, m_appleStoreId},
        {u"AllowPay"_s, m_allowPay},
        {u"BaiduDiskAppKey"_s, m_baiduDiskAppKey},
        {u"BaiduDiskAppSecret"_s, m_baiduDiskAppSecret},
    };
}
