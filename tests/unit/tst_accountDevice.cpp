/*
 * Checks the JSON body sent for a login device in two stages: buildBody completes a partial record
 * with account, application and location data, and encode turns the ordered members into text.
 * QJsonObject sorts its keys and so cannot show the order, which is why the tests read it from the
 * raw text and use the parsed document for values. buildBody takes the user id, province and city
 * from process-wide state, which has to be set before the call.
 */
#include "globalData.h"
#include "services/constantData/constantUserId.h"
#include "services/pass/uploadLoginDeviceServe.h"

#include "testEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
QStringList keyOrder(const QByteArray &json) {
    QStringList keys;
    // The colon after the closing quote tells a key from a string value. Names outside lower-case
    // letters and underscores are not found, which is enough for the records used here.
    static const QRegularExpression key(u"\"([a-z_]+)\":"_s);
    // The loop has no step expression because next() in the body moves the iterator on.
    for (auto match = key.globalMatch(QString::fromUtf8(json)); match.hasNext();)
        keys << match.next().captured(1);
    return keys;
}
} // namespace

class AccountDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void encodesMembersInTheirOrderWithAnyText_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("quotes and backslashes") << QJsonValue(u"Win \"Pro\" \\ 10"_s);
        QTest::newRow("line break and tab") << QJsonValue(u"a\nb\tc"_s);
        QTest::newRow("Chinese") << QJsonValue(u"浙江 杭州"_s);
        // JSON forbids raw control characters in strings, so the encoder has to escape this one or
        // parsing fails.
        QTest::newRow("control character") << QJsonValue(QString(QChar(0x01)));
        // This is 2^53 - 1, the end of the range in which a double holds each integer exactly.
        QTest::newRow("large integer") << QJsonValue(qint64(9007199254740991));
        QTest::newRow("boolean") << QJsonValue(false);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    }
    void encodesMembersInTheirOrderWithAnyText() {
        QFETCH(QJsonValue, value);
        // Deliberately not alphabetical: an encoder that went through QJsonObject would give
        // alpha, mid, zeta.
        const UploadLoginDeviceServe::OrderedJson members{
            {u"zeta"_s, 1}, {u"alpha"_s, value}, {u"mid"_s, u"x"_s}};
        const QByteArray json = UploadLoginDeviceServe::encode(members);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, json.constData());
        QCOMPARE(document.object().value(u"alpha"_s), value);
        QCOMPARE(keyOrder(json), (QStringList{u"zeta"_s, u"alpha"_s, u"mid"_s}));
        QCOMPARE(UploadLoginDeviceServe::encode({}), QByteArray("{}"));
    }

    void bodyCompletesTheDeviceRecord_data() {
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QJsonValue>("physical");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("expectedPhysical");
        // The separating space stays even with both parts empty, so the location is one space and
        // not an empty string.
        QTest::newRow("no location known") << QString() << QString() << QJsonValue(true) << u" "_s << true;
        QTest::newRow("province and city")
            << u"浙江"_s << u"杭州"_s << QJsonValue(true) << u"浙江 杭州"_s << true;
        QTest::newRow("not a physical device")
            << QString() << QString() << QJsonValue(false) << u" "_s << false;
        // Only a JSON boolean true counts as physical; the text "true" becomes false.
        QTest::newRow("physical flag of another type")
            << QString() << QString() << QJsonValue(u"true"_s) << u" "_s << false;
    }
    void bodyCompletesTheDeviceRecord() {
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QJsonValue, physical);
        QFETCH(QString, location);
        QFETCH(bool, expectedPhysical);
        GlobalData::instance().province.set(province);
        GlobalData::instance().city.set(city);
        ConstantUserId::setCurrentUserId(10001);
        // The four given members keep their places and eight more follow. The physical flag is
        // rewritten where it stands, not moved to the end.
        const UploadLoginDeviceServe::OrderedJson body =
            UploadLoginDeviceServe::buildBody({{u"brand"_s, u"Debian"_s},
                                               {u"is_physical_device"_s, physical},
                                               {u"uuid"_s, u"id"_s},
                                               {u"model"_s, u"Debian"_s}});
        const QByteArray json = UploadLoginDeviceServe::encode(body);
        QCOMPARE(keyOrder(json),
                 (QStringList{u"brand"_s, u"is_physical_device"_s, u"uuid"_s, u"model"_s, u"user_id"_s,
                              u"platform"_s, u"platform_version"_s, u"app_version"_s, u"app_build_number"_s,
                              u"app_name"_s, u"app_package_name"_s, u"location"_s}));
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QCOMPARE(object[u"is_physical_device"_s], QJsonValue(expectedPhysical));
        QCOMPARE(object[u"location"_s].toString(), location);
        // toInteger gives 0 for a string, so this also proves that the id was sent as a number.
        QCOMPARE(object[u"user_id"_s].toInteger(), 10001);
        for (const QString &key : {u"platform_version"_s, u"app_version"_s, u"app_build_number"_s,
                                   u"app_name"_s, u"app_package_name"_s})
            QVERIFY2(object[key].isString(), qPrintable(key));
        QVERIFY(!object[u"app_version"_s].toString().isEmpty());
        // The state is shared by the whole process, so it is put back for whatever runs next.
        GlobalData::instance().province.set(QString());
        GlobalData::instance().city.set(QString());
        ConstantUserId::setCurrentUserId(0);
    }
};

TW_TEST_GUILESS_MAIN(AccountDeviceTest)
#include "tst_accountDevice.moc"
