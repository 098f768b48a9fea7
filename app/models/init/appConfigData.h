#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The application configuration the backend delivers encrypted. Its 23 members are all required:
// a record only comes into being through fromJson/fromMap, which refuse a missing or mistyped
// member, so an incomplete record cannot be read from.
class AppConfigData {
public:
    // The member names, used unchanged as JSON keys, in their defined order.
    static const QStringList &keys();

    // From the decrypted payload. Texts must be JSON strings, "CloudPricePerGB" an integer,
    // "AllowPay" a boolean. "AssistantPrice", "CreatorPortion" and "DistributorPortion" are read
    // from their text form as reals (a number or a numeric string); anything else, also a missing
    // member or a non-finite value, gives 0.0.
    static std::optional<AppConfigData> fromJson(const QJsonObject &json, QString *error = nullptr);
    // From the cached form: like fromJson, but the three reals must be JSON numbers.
    static std::optional<AppConfigData> fromMap(const QJsonObject &map, QString *error = nullptr);
    // All 23 keys.
    QJsonObject toJson() const;

    const QString &aMapAndroidKey() const { return m_aMapAndroidKey; }
    const QString &aMapIosKey() const { return m_aMapIosKey; }
    const QString &aMapWebKey() const { return m_aMapWebKey; }
    const QString &cdnReferer() const { return m_cdnReferer; }
    const QString &encrypt() const { return m_encrypt; }
    // Text holding a decimal integer; ConstConfig parses it.
    const QString &tximAppId() const { return m_tximAppId; }
    const QString &ossEndpoint() const { return m_ossEndpoint; }
    const QString &ossBucketName() const { return m_ossBucketName; }
    const QString &wxAppId() const { return m_wxAppId; }
    const QString &wxCorpId() const { return m_wxCorpId; }
    const QString &wxCustomerServiceUrl() const { return m_wxCustomerServiceUrl; }
    const QString &qqAppId() const { return m_qqAppId; }
    const QString &wbAppId() const { return m_wbAppId; }
    const QString &alipayAndroidAppId() const { return m_alipayAndroidAppId; }
    const QString &alipayIosAppId() const { return m_alipayIosAppId; }
    double assistantPrice() const { return m_assistantPrice; }
    double creatorPortion() const { return m_creatorPortion; }
    double distributorPortion() const { return m_distributorPortion; }
    qint64 cloudPricePerGB() const { return m_cloudPricePerGB; }
    const QString &appleStoreId() const { return m_appleStoreId; }
    bool allowPay() const { return m_allowPay; }
    const QString &baiduDiskAppKey() const { return m_baiduDiskAppKey; }
    const QString &baiduDiskAppSecret() const { return m_baiduDiskAppSecret; }

    bool operator==(const AppConfigData &other) const = default;

private:
    AppConfigData() = default;
    enum class RealRule { FromText, JsonNumber };
    static std::optional<AppConfigData> decode(const QJsonObject &json, RealRule rule, QString *error);

    QString m_aMapAndroidKey;
    QString m_aMapIosKey;
    QString m_aMapWebKey;
    QString m_cdnReferer;
    QString m_encrypt;
    QString m_tximAppId;
    QString m_ossEndpoint;
    QString m_ossBucketName;
    QString m_wxAppId;
    QString m_wxCorpId;
    QString m_wxCustomerServiceUrl;
    QString m_qqAppId;
    QString m_wbAppId;
    QString m_alipayAndroidAppId;
    QString m_alipayIosAppId;
    double m_assistantPrice = 0.0;
    double m_creatorPortion = 0.0;
    double m_distributorPortion = 0.0;
    qint64 m_cloudPricePerGB = 0;
    QString m_appleStoreId;
    bool m_allowPay = false;
    QString m_baiduDiskAppKey;
    QString m_baiduDiskAppSecret;
};
