/*
 * Checks the start values of the global state object, the notifications of its counters, and the
 * JSON form of the disk authorisation record. The global object is a single instance shared by the
 * cases, and QtTest runs them in the order of declaration. The start values are therefore checked
 * first, before another case writes to the counters. The record cases build their own data and do
 * not touch the global object.
 */
#include "globalData.h"
#include "models/baiduDisk/baiduDiskAuthData.h"

#include "testEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class GlobalDataTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithTheDocumentedValues() {
        const GlobalData &global = GlobalData::instance();
        QCOMPARE(global.allowedExtensions,
                 (QStringList{u"jpg"_s, u"jpeg"_s, u"png"_s, u"bmp"_s, u"gif"_s, u"webp"_s, u"tiff"_s,
                              u"heic"_s, u"heif"_s, u"avif"_s, u"raw"_s}));
        QCOMPARE(global.baiduDiskAuthData, BaiduDiskAuthData{});
        QCOMPARE(global.baiduDiskAuthData.accessToken, QString());
        QCOMPARE(global.baiduDiskAuthData.refreshToken, QString());
        QCOMPARE(global.baiduDiskAuthData.expireTime, 0);
        QCOMPARE(global.baiduDiskAuthData.expireStatus, false);
        QCOMPARE(global.baiduDiskAuthData.expireMsg, QString());
        QCOMPARE(global.province.value(), QString());
        QCOMPARE(global.city.value(), QString());
        QCOMPARE(global.latestLocationId.value(), 238);
        // Nothing in this program opens a store, so both box pointers must still be null.
        QVERIFY(global.ordinaryimageBox.isNull());
        QVERIFY(global.everlastingimageBox.isNull());
        QCOMPARE(global.tximTotalUnreadMessageCount.value(), 0);
        QCOMPARE(global.tximTotalUnreadFriendApplicationCount.value(), 0);
        QCOMPARE(&GlobalData::instance(), &global);
    }

    void countersNotifyTheirScreens() {
        GlobalData &global = GlobalData::instance();
        QSignalSpy unread(&global.tximTotalUnreadMessageCount, &ObservableBase::changed);
        QSignalSpy requests(&global.tximTotalUnreadFriendApplicationCount, &ObservableBase::changed);
        global.tximTotalUnreadMessageCount.set(3);
        // Setting the same value again must stay silent: two calls with 3 give one signal. The
        // second spy shows that the other counter is not affected.
        global.tximTotalUnreadMessageCount.set(3);
        QCOMPARE(unread.count(), 1);
        QCOMPARE(requests.count(), 0);
        // Puts the shared counter back to its start value for whatever runs next.
        global.tximTotalUnreadMessageCount.set(0);
    }

    void authorisationRecordRoundTrips() {
        // The values differ from one another, so two swapped members would show up in the
        // comparison.
        const BaiduDiskAuthData data{u"at-1"_s, u"rt-2"_s, 1'700'000'000, true, u"已过期"_s};
        const QJsonObject json = data.toJson();
        // Comparing the whole object catches a surplus or renamed member as well as a wrong value.
        // The order of members does not matter.
        QCOMPARE(json, (QJsonObject{{u"access_token"_s, u"at-1"_s},
                                    {u"refresh_token"_s, u"rt-2"_s},
                                    {u"expire_time"_s, 1'700'000'000},
                                    {u"expire_status"_s, true},
                                    {u"expire_msg"_s, u"已过期"_s}}));
        QCOMPARE(BaiduDiskAuthData::fromJson(json), std::optional(data));
    }

    void authorisationRecordRejectsMissingOrMistypedMembers_data() {
        QTest::addColumn<QByteArray>("json");
        const QByteArray valid = R"({"access_token":"a","refresh_token":"r","expire_time":5,)"
                                 R"("expire_status":false,"expire_msg":""})";
        QTest::newRow("not an object") << QByteArray(R"(["a"])");
        // Each row damages one spot of the valid text. replace() changes the array in place, so it
        // works on a copy. The comma is removed together with the member, which keeps the rest
        // parseable.
        QTest::newRow("access_token missing") << QByteArray(valid).replace(R"("access_token":"a",)", "");
        // The pattern includes both quotation marks, so it matches the value r and not the start
        // of the name refresh_token.
        QTest::newRow("refresh_token null") << QByteArray(valid).replace(R"("r")", "null");
        QTest::newRow("expire_time as text") << QByteArray(valid).replace("5,", R"("5",)");
        QTest::newRow("expire_time fraction") << QByteArray(valid).replace("5,", "5.5,");
        QTest::newRow("expire_status as number") << QByteArray(valid).replace("false", "0");
        QTest::newRow("expire_msg missing") << QByteArray(valid).replace(R"(,"expire_msg":"")", "");
    }
    void authorisationRecordRejectsMissingOrMistypedMembers() {
        QFETCH(QByteArray, json);
        const QJsonDocument document = QJsonDocument::fromJson(json);
        // Proves that the damaged text is still JSON. The refusal below then comes from the record
        // decoder and not from the parser.
        QVERIFY(!document.isNull());
        // A parsed document holds an object or an array at the top, so these two branches are
        // enough.
        const QJsonValue value =
            document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        QCOMPARE(BaiduDiskAuthData::fromJson(value), std::nullopt);
    }
};

TW_TEST_GUILESS_MAIN(GlobalDataTest)
#include "tst_globaldata.moc"
