/*
 * Follows the configuration record from the server payload into the settings the program runs on.
 * AppConfigData::fromJson reads the payload, toJson gives the form that is cached, and fromMap
 * reads that form back under stricter rules for the real-number members. ConstConfig::setAppConfig
 * then applies a decoded record, or refuses it whole if the chat application id is not a number.
 * ConstConfig and DeploymentSettings hold static state, so they are reset before each test.
 */
#include "config.h"
#include "models/init/appConfigData.h"
#include "services/settings/deploymentSettings.h"

#include "testEnvironment.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A valid record of 23 members from which the tests derive bad ones by changing a single key. The
// number forms are mixed on purpose: CreatorPortion is a string and DistributorPortion a number,
// and both must decode.
QJsonObject completePayload() {
    return {
        {u"AMapAndroidKey"_s, u"amap-android"_s},
        {u"AMapIosKey"_s, u"amap-ios"_s},
        {u"AMapWebKey"_s, u"amap-web"_s},
        {u"CdnReferer"_s, u"https://cdn.example/"_s},
        {u"Encrypt"_s, u"salt-from-config"_s},
        {u"TximAppId"_s, u"1400523117"_s},
        {u"OssEndpoint"_s, u"oss-cn-hangzhou.aliyuncs.com"_s},
        {u"OssBucketName"_s, u"bucket"_s},
        {u"WxAppId"_s, u"wx1"_s},
        {u"WxCorpId"_s, u"ww1"_s},
        {u"WxCustomerServiceUrl"_s, u"https://kf.example/"_s},
        {u"QQAppId"_s, u"101"_s},
        {u"WbAppId"_s, u"202"_s},
        {u"AlipayAndroidAppId"_s, u"2021001"_s},
        {u"AlipayIosAppId"_s, u"2021002"_s},
        {u"AssistantPrice"_s, 9.9},
        {u"CreatorPortion"_s, u"0.7"_s},
        {u"DistributorPortion"_s, 0.1},
        {u"CloudPricePerGB"_s, 5},
        {u"AppleStoreId"_s, u"1400797879"_s},
        {u"AllowPay"_s, true},
        {u"BaiduDiskAppKey"_s, u"bdkey"_s},
        {u"BaiduDiskAppSecret"_s, u"bdsecret"_s},
    };
}

// The members that the payload may give in a loose form. Their order matters, because
// readsPayloadRealsFromTheirText picks the accessor by position in this list.
const QStringList realKeys{u"AssistantPrice"_s, u"CreatorPortion"_s, u"DistributorPortion"_s};

AppConfigData decoded(const QJsonObject &json) {
    QString error;
    const std::optional<AppConfigData> config = AppConfigData::fromJson(json, &error);
    // A helper that returns a value cannot use QVERIFY, which returns without one. Stopping the
    // program also keeps the empty optional from being dereferenced.
    if (!config)
        qFatal("fixture does not decode: %s", qPrintable(error));
    return *config;
}

} // namespace

class AppConfigTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Runs before each data row too, so a row that expects a refused record sees the starting
        // values and not those applied by the row before.
        ConstConfig::reset();
        DeploymentSettings::reset();
    }

    void decodesEveryMemberAndRoundTripsThroughTheCache() {
        const AppConfigData config = decoded(completePayload());
        QCOMPARE(config.cdnReferer(), u"https://cdn.example/"_s);
        QCOMPARE(config.encrypt(), u"salt-from-config"_s);
        QCOMPARE(config.tximAppId(), u"1400523117"_s);
        QCOMPARE(config.creatorPortion(), 0.7);
        QCOMPARE(config.cloudPricePerGB(), 5);
        QCOMPARE(config.allowPay(), true);
        QCOMPARE(config.baiduDiskAppSecret(), u"bdsecret"_s);

        const QJsonObject cached = config.toJson();
        QCOMPARE(cached.size(), 23);
        QStringList keys = AppConfigData::keys();
        QCOMPARE(keys.size(), 23);
        // QJsonObject lists its keys in sorted order, so the declared ones are sorted before the
        // comparison.
        keys.sort();
        QCOMPARE(QStringList(cached.keys()), keys);
        // The payload held the text "0.7", but the cache must hold a number, since fromMap refuses
        // text for this member.
        QCOMPARE(cached.value(u"CreatorPortion"_s), QJsonValue(0.7));
        const std::optional<AppConfigData> fromCache = AppConfigData::fromMap(cached);
        QVERIFY(fromCache);
        QVERIFY(*fromCache == config);
    }

    void refusesAMissingOrMistypedMember_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined = removed
        // The 20 members that are not reals get three rows each: absent, null and of the wrong
        // type. The reals are left out because they fall back to 0 instead of failing.
        for (const QString &key : AppConfigData::keys()) {
            if (realKeys.contains(key))
                continue;
            QTest::addRow("%s missing", qPrintable(key)) << key << QJsonValue(QJsonValue::Undefined);
            QTest::addRow("%s null", qPrintable(key)) << key << QJsonValue(QJsonValue::Null);
            // The wrong type has to differ from the right one: text members get the number 12, the
            // integer and the boolean get the string "5".
            const bool isText = key != u"CloudPricePerGB"_s && key != u"AllowPay"_s;
            QTest::addRow("%s wrong type", qPrintable(key))
                << key << (isText ? QJsonValue(12) : QJsonValue(u"5"_s));
        }
        // The price must be a whole number; 5.5 is refused and not cut to 5. Likewise 1 does not
        // pass for true.
        QTest::newRow("CloudPricePerGB fraction") << u"CloudPricePerGB"_s << QJsonValue(5.5);
        QTest::newRow("AllowPay number") << u"AllowPay"_s << QJsonValue(1);
    }
    void refusesAMissingOrMistypedMember() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = completePayload();
        // Undefined only marks the row that wants the key gone, so it is turned into a removal.
        if (value.isUndefined())
            json.remove(key);
        else
            json[key] = value;
        QString error;
        QVERIFY(!AppConfigData::fromJson(json, &error));
        // The message must name the member at fault, or a bad record among 23 keys would be hard
        // to trace.
        QVERIFY2(error.contains(key), qPrintable(error));
        QVERIFY(!AppConfigData::fromMap(json));
    }

    void readsPayloadRealsFromTheirText_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("number") << QJsonValue(9.9) << 9.9;
        QTest::newRow("numeric string") << QJsonValue(u"9.9"_s) << 9.9;
        QTest::newRow("integer") << QJsonValue(12) << 12.0;
        QTest::newRow("exponent string") << QJsonValue(u"1.5e2"_s) << 150.0;
        // Spaces around a real are tolerated here, while the chat application id further down is
        // refused for a leading space.
        QTest::newRow("padded string") << QJsonValue(u" 2.5 "_s) << 2.5;
        QTest::newRow("not a number") << QJsonValue(u"abc"_s) << 0.0;
        QTest::newRow("empty string") << QJsonValue(u""_s) << 0.0;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0.0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0.0;
        QTest::newRow("boolean") << QJsonValue(true) << 0.0;
        QTest::newRow("object") << QJsonValue(QJsonObject{{u"v"_s, 1}}) << 0.0;
        // Text for NaN or infinity can parse to a double that JSON has no way to write, so both
        // are read as 0.
        QTest::newRow("nan text") << QJsonValue(u"NaN"_s) << 0.0;
        QTest::newRow("infinity text") << QJsonValue(u"inf"_s) << 0.0;
    }
    void readsPayloadRealsFromTheirText() {
        QFETCH(QJsonValue, value);
        QFETCH(double, expected);
        // One key is changed at a time and the rest stay valid, so a wrong value can be traced to
        // its member.
        for (const QString &key : realKeys) {
            QJsonObject json = completePayload();
            if (value.isUndefined())
                json.remove(key);
            else
                json[key] = value;
            const AppConfigData config = decoded(json);
            const double actual = key == realKeys[0]   ? config.assistantPrice()
                                  : key == realKeys[1] ? config.creatorPortion()
                                                       : config.distributorPortion();
            QCOMPARE(actual, expected);
            // Whatever the payload held, the cached form reads back.
            QVERIFY(AppConfigData::fromMap(config.toJson()));
        }
    }

    // The cache is written by toJson, which stores numbers, so the leniency shown to the payload
    // ends here: "9.9" gives 9.9 from the server but makes a cached record invalid.
    void cachedRealsMustBeNumbers_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("numeric string") << QJsonValue(u"9.9"_s);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    }
    void cachedRealsMustBeNumbers() {
        QFETCH(QJsonValue, value);
        for (const QString &key : realKeys) {
            // Starts from a map that toJson produced, so the one changed member is the sole reason
            // for a refusal.
            QJsonObject map = decoded(completePayload()).toJson();
            if (value.isUndefined())
                map.remove(key);
            else
                map[key] = value;
            QVERIFY(!AppConfigData::fromMap(map));
        }
    }

    void constConfigStartsFromTheDeploymentSalt() {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"client.ini"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[backend]\ninitialSigningSalt=first-salt\n");
        // Closing flushes the text to disk before the settings read the file by its name.
        file.close();
        QVERIFY(DeploymentSettings::loadFromFile(file.fileName()));
        // Before a record is applied, the chat id is 0, the referer has no value, and the signing
        // salt comes from the deployment file.
        QCOMPARE(ConstConfig::tximAppId(), 0);
        QCOMPARE(ConstConfig::encrypt(), u"first-salt"_s);
        QVERIFY(!ConstConfig::cdnReferer());
    }

    void setAppConfigParsesTheChatAppId_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("ten digits") << u"1400523117"_s << true << qint64(1400523117);
        // Above 4294967295, so a 32-bit id would be refused or cut.
        QTest::newRow("beyond 32 bits") << u"9999999999"_s << true << qint64(9999999999);
        QTest::newRow("signed") << u"+42"_s << true << qint64(42);
        QTest::newRow("letter inside") << u"14005a3117"_s << false << qint64(0);
        QTest::newRow("empty") << u""_s << false << qint64(0);
        QTest::newRow("space") << u" 1400523117"_s << false << qint64(0);
        QTest::newRow("decimal point") << u"1400523117.0"_s << false << qint64(0);
        // Twenty digits exceed the largest qint64, 9223372036854775807; the id must be refused and
        // not wrapped.
        QTest::newRow("overflow") << u"99999999999999999999"_s << false << qint64(0);
    }
    void setAppConfigParsesTheChatAppId() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(qint64, expected);
        QJsonObject json = completePayload();
        json[u"TximAppId"_s] = text;
        QString error;
        // The id is text in each row, so the record itself decodes; whether the text is a number
        // is decided only when the record is applied.
        QCOMPARE(ConstConfig::setAppConfig(decoded(json), &error), accepted);
        QCOMPARE(ConstConfig::tximAppId(), expected);
        if (accepted) {
            QCOMPARE(ConstConfig::encrypt(), u"salt-from-config"_s);
            // The fallback text keeps a missing referer from passing as an empty one.
            QCOMPARE(ConstConfig::cdnReferer().value_or(u"absent"_s), u"https://cdn.example/"_s);
        } else {
            // Nothing of a refused record is applied.
            QVERIFY(error.contains(u"TximAppId"_s));
            QVERIFY(!ConstConfig::cdnReferer());
            QCOMPARE(ConstConfig::encrypt(), DeploymentSettings::initialSigningSalt());
        }
    }
};

TW_TEST_GUILESS_MAIN(AppConfigTest)
#include "tst_appconfig.moc"
