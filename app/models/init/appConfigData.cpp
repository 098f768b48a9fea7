/*
 * Turns the application configuration between JSON and an immutable record. The two public
 * factories share one decode and differ only in how three real-valued members are read: leniently
 * from the payload, strictly from the cached form. What toJson writes is meant for fromMap, which
 * expects those reals as JSON numbers. JsonReader collects the outcome of the member reads, and
 * one refused member means no record at all.
 */
#include "models/init/appConfigData.h"

#include "models/common/jsonReader.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

// The list is built on the first call and lives until the program ends, so the returned reference
// may be kept. The same names are spelled out again in decode and toJson; a new member has to be
// added in all three places.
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

// Because of the lenient rule, a bad real alone does not make this fail; it becomes 0.0.
std::optional<AppConfigData> AppConfigData::fromJson(const QJsonObject &json, QString *error) {
    return decode(json, RealRule::FromText, error);
}

// A real that is missing from the cache fails the record here, where fromJson would have given
// 0.0.
std::optional<AppConfigData> AppConfigData::fromMap(const QJsonObject &map, QString *error) {
    return decode(map, RealRule::JsonNumber, error);
}

// An "AssistantPrice" of "12.5" becomes 12.5 under FromText but fails the record under JsonNumber.
// Texts, the integer and the boolean are treated alike under both rules.
std::optional<AppConfigData> AppConfigData::decode(const QJsonObject &json, RealRule rule, QString *error) {
    // The default constructor is private; this lambda may use it because it sits inside a static
    // member function.
    const auto read = [rule](JsonReader &reader) {
        // The payload's reals are read from their text form and fall back to 0.0; the cached form
        // holds them as JSON numbers, written by toJson.
        const auto real = [rule, &reader](const QString &key) {
            // The fallback also covers an absent member, since optional then yields no value.
            if (rule == RealRule::FromText)
                return reader.optional<double>(key, JsonReader::Number::AnyElseZero).value_or(0.0);
            return reader.required<double>(key);
        };
        const auto text = [&reader](const QString &key) { return reader.required<QString>(key); };
        AppConfigData record;
        record.m_aMapAndroidKey = text(u"AMapAndroidKey"_s);
        record.m_aMapIosKey = text(u"AMapIosKey"_s);
        record.m_aMapWebKey = text(u"AMapWebKey"_s);
        record.m_cdnReferer = text(u"CdnReferer"_s);
        record.m_encrypt = text(u"Encrypt"_s);
        record.m_tximAppId = text(u"TximAppId"_s);
        record.m_ossEndpoint = text(u"OssEndpoint"_s);
        record.m_ossBucketName = text(u"OssBucketName"_s);
        record.m_wxAppId = text(u"WxAppId"_s);
        record.m_wxCorpId = text(u"WxCorpId"_s);
        record.m_wxCustomerServiceUrl = text(u"WxCustomerServiceUrl"_s);
        record.m_qqAppId = text(u"QQAppId"_s);
        record.m_wbAppId = text(u"WbAppId"_s);
        record.m_alipayAndroidAppId = text(u"AlipayAndroidAppId"_s);
        record.m_alipayIosAppId = text(u"AlipayIosAppId"_s);
        record.m_assistantPrice = real(u"AssistantPrice"_s);
        record.m_creatorPortion = real(u"CreatorPortion"_s);
        record.m_distributorPortion = real(u"DistributorPortion"_s);
        // Not routed through real, so the rule has no effect on it: 2.5 is refused instead of
        // being rounded.
        record.m_cloudPricePerGB = reader.required<qint64>(u"CloudPricePerGB"_s);
        record.m_appleStoreId = text(u"AppleStoreId"_s);
        record.m_allowPay = reader.required<bool>(u"AllowPay"_s);
        record.m_baiduDiskAppKey = text(u"BaiduDiskAppKey"_s);
        record.m_baiduDiskAppSecret = text(u"BaiduDiskAppSecret"_s);
        return record;
    };
    // Both factories default error to null and pass it on unchanged.
    return JsonReader::decode(json, read, error);
}

// The three reals go out as JSON numbers, not as text, which is what lets fromMap read the result
// back into an equal record.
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
