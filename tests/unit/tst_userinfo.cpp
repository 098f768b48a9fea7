/*
 * Checks how a user profile in the backend's JSON becomes a MyUserInfoData, and how a
 * MyUserInfoModel wraps one in a reply. Each test takes a fresh object from fullProfile(), usually
 * alters one member, and decodes it with fromJson(), whose result tests as true only when decoding
 * succeeded. requiredMembers() divides the profile's members in two: those that must be present
 * and not null, and the rest, which have defaults. Two tests work from that list, so a member that
 * changes groups has to be moved there. Qt Test fills a table from each slot ending in _data and
 * runs the slot of the same name once per row.
 */
#include "models/user/myUserInfoData.h"

#include "testEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A complete profile as the backend sends it, every member present (single quotes stand for
// double quotes to keep the literal readable).
QJsonObject fullProfile() {
    // Not const, because replace() below edits the bytes in place.
    QByteArray json(
        "{ "
        "'accum_buy': 3, 'accum_sell': 41, 'avatar_url': 'https://a.example/av.png', "
        "'watermark_url': 'https://a.example/wm.png', 'birthday': 631152000, "
        "'chapters': [{'id': 7, 'title': '婚纱'}, {'id': 9, 'title': '街拍'}], "
        "'createtime': 1700000000, 'education': '本科', 'email': 's@example.com', 'gender': 1, "
        "'intro': '摄影师', 'location': '上海', 'name': '林摄影', 'num_contents': 12, 'num_fans': 300, "
        "'num_follows': 20, 'num_received_comments': 5, 'num_received_favorites': 6, "
        "'num_received_forwards': 7, 'num_received_likes': 8, 'num_unread_comments': 1, "
        "'num_unread_favorites': 2, 'num_unread_fans': 3, 'num_unread_likes': 4, "
        "'phone': '13800000001', 'status': 1, 'work': '工作室', 'allow_recommend': true, "
        "'identity_verification': false, "
        "'notification_settings': {'chat_notification': true, 'comment_notification': false, "
        "'fans_notification': true, 'favorites_notification': false, 'likes_notification': true, "
        "'notification_settings_id': 77}, "
        "'style': '日系', 'equipment_info': '相机', 'equipment_value': '2万', 'mbti': 'INFP', "
        "'is_jury': true, 'jury_type': 2, 'accum_phx_buy': 1, 'accum_model_buy': 2, "
        "'accum_activity_buy': 3, 'recent_phx_judge': '4.5', 'recent_model_judge': 3.25, "
        "'recent_activity_judge': '2', 'is_overdue': true, 'last_overdue_time': 1700000100, "
        "'cloud_space_quota': 1073741824, 'allow_model_archive': true, 'is_realname_verified': true, "
        "'background_img_url': 'https://a.example/bg.png', 'true_birthday': 631152001 "
        "} ");
    // Each single quote becomes a double quote, so no value in the literal may contain an
    // apostrophe. A literal that doesn't parse gives an empty object here without an error. It
    // first shows as a failed QVERIFY(info) in the tests that expect success.
    return QJsonDocument::fromJson(json.replace('\'', '"')).object();
}

// Members whose absence or null makes decoding fail. A member of fullProfile() that is not listed
// here is treated by missingDefaultedMembersTakeTheirDefaults() as one with a default, so a new
// profile member must be placed deliberately. The list is built on the first call and shared by
// reference afterwards.
const QStringList &requiredMembers() {
    static const QStringList members = {u"accum_buy"_s,
                                        u"accum_sell"_s,
                                        u"avatar_url"_s,
                                        u"watermark_url"_s,
                                        u"birthday"_s,
                                        u"chapters"_s,
                                        u"createtime"_s,
                                        u"education"_s,
                                        u"email"_s,
                                        u"gender"_s,
                                        u"intro"_s,
                                        u"location"_s,
                                        u"name"_s,
                                        u"num_contents"_s,
                                        u"num_fans"_s,
                                        u"num_follows"_s,
                                        u"num_received_comments"_s,
                                        u"num_received_favorites"_s,
                                        u"num_received_forwards"_s,
                                        u"num_received_likes"_s,
                                        u"num_unread_comments"_s,
                                        u"num_unread_favorites"_s,
                                        u"num_unread_fans"_s,
                                        u"num_unread_likes"_s,
                                        u"phone"_s,
                                        u"status"_s,
                                        u"work"_s,
                                        u"allow_recommend"_s,
                                        u"identity_verification"_s,
                                        u"notification_settings"_s,
                                        u"style"_s,
                                        u"true_birthday"_s};
    return members;
}

} // namespace

class UserInfoTest : public QObject {
    Q_OBJECT

private slots:
    // Samples each kind of member: integers, text, a list of objects, a nested object, booleans
    // and judge values that arrive as text or as a number.
    void decodesEveryMember() {
        const auto info = MyUserInfoData::fromJson(fullProfile());
        QVERIFY(info);
        QCOMPARE(info->accumSell, 41);
        QCOMPARE(info->watermarkUrl, u"https://a.example/wm.png"_s);
        QCOMPARE(info->chapters.size(), 2);
        // Index 1 must be the second entry of the JSON array, so this checks the order of the list
        // as well as its content.
        QCOMPARE(info->chapters[1], (Chapters{9, u"街拍"_s}));
        QCOMPARE(info->name, u"林摄影"_s);
        QCOMPARE(info->notificationSettings.notificationSettingsId, 77);
        QVERIFY(info->notificationSettings.fansNotification);
        QVERIFY(!info->notificationSettings.commentNotification);
        QCOMPARE(info->mbti, u"INFP"_s);
        QCOMPARE(info->juryType, 2);
        // The three judge values arrive as the text '4.5', the number 3.25 and the text '2'. All
        // of them must end up as plain doubles.
        QCOMPARE(info->recentPhxJudge, 4.5);
        QCOMPARE(info->recentModelJudge, 3.25);
        QCOMPARE(info->recentActivityJudge, 2.0);
        QVERIFY(info->isOverdue);
        QCOMPARE(info->cloudSpaceQuota, 1073741824);
        // One more than 'birthday' (631152000), so reading the wrong one of the two members would
        // fail here.
        QCOMPARE(info->trueBirthday, 631152001);
    }

    // Round trip: decode, encode, decode again.
    void toJsonWritesEveryMemberBackUnderItsName() {
        const auto info = MyUserInfoData::fromJson(fullProfile());
        QVERIFY(info);
        const QJsonObject written = info->toJson();
        // QJsonObject returns its keys sorted, so this compares names regardless of writing order.
        // A misspelt, forgotten or additional member in toJson() fails here.
        QCOMPARE(written.keys(), fullProfile().keys());
        const auto again = MyUserInfoData::fromJson(written);
        QVERIFY(again);
        // The decoded objects are compared, not the JSON, because toJson() need not write a value
        // in the form it came in: a judge sent as the text '4.5' may go out as a number.
        QCOMPARE(*again, *info);
    }

    // One row per required member, named after it, so a failure report says which member was
    // accepted without a value.
    void missingRequiredMemberFails_data() {
        QTest::addColumn<QString>("member");
        for (const QString &member : requiredMembers())
            QTest::newRow(member.toUtf8().constData()) << member;
    }
    void missingRequiredMemberFails() {
        QFETCH(QString, member);
        QJsonObject json = fullProfile();
        json.remove(member);
        QString error;
        QVERIFY(!MyUserInfoData::fromJson(json, &error));
        // The message must contain the JSON name of the missing member, not just report that
        // something failed.
        QVERIFY2(error.contains(member), qPrintable(error));
        // The member was removed above, so this puts it back as null. Null must count as missing
        // for a required member.
        json.insert(member, QJsonValue::Null);
        QVERIFY(!MyUserInfoData::fromJson(json));
    }

    // Each row replaces one member of an otherwise valid profile with a value of the wrong type,
    // so that value is the only reason to fail. No conversion is expected: 3.5 is not cut to 3,
    // and 1 is not taken for true.
    void wrongTypeFails_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("integer as text") << u"accum_buy"_s << QJsonValue(u"3"_s);
        QTest::newRow("integer with a fraction") << u"num_fans"_s << QJsonValue(3.5);
        QTest::newRow("text as number") << u"name"_s << QJsonValue(5);
        QTest::newRow("boolean as number") << u"allow_recommend"_s << QJsonValue(1);
        QTest::newRow("list as object") << u"chapters"_s << QJsonValue(QJsonObject{});
        // A fault inside a nested element must fail the whole profile; the element may not be
        // skipped or filled in.
        QTest::newRow("chapter without title")
            << u"chapters"_s << QJsonValue(QJsonArray{QJsonObject{{u"id"_s, 1}}});
        QTest::newRow("chapter that is not an object") << u"chapters"_s << QJsonValue(QJsonArray{1});
        QTest::newRow("settings missing a member")
            << u"notification_settings"_s << QJsonValue(QJsonObject{{u"chat_notification"_s, true}});
        // A default stands in for an absent member only. When the member is there with another
        // type, decoding fails even though a default exists.
        QTest::newRow("defaulted boolean of another type") << u"is_overdue"_s << QJsonValue(u"true"_s);
        QTest::newRow("defaulted text of another type") << u"mbti"_s << QJsonValue(4);
    }
    void wrongTypeFails() {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QJsonObject json = fullProfile();
        json.insert(member, value);
        QVERIFY(!MyUserInfoData::fromJson(json));
    }

    void missingDefaultedMembersTakeTheirDefaults() {
        QJsonObject json = fullProfile();
        // keys() returns a separate list, so removing members from the object inside the loop does
        // not disturb the iteration.
        for (const QString &key : json.keys())
            if (!requiredMembers().contains(key))
                json.remove(key);
        const auto info = MyUserInfoData::fromJson(json);
        QVERIFY(info);
        // A null and an empty QString compare equal, so either passes as the default text.
        QCOMPARE(info->equipmentInfo, QString());
        QCOMPARE(info->equipmentValue, QString());
        QCOMPARE(info->mbti, QString());
        QVERIFY(!info->isJury);
        QCOMPARE(info->juryType, 0);
        QCOMPARE(info->accumPhxBuy, 0);
        QCOMPARE(info->accumModelBuy, 0);
        QCOMPARE(info->accumActivityBuy, 0);
        QCOMPARE(info->recentPhxJudge, 0.0);
        QCOMPARE(info->recentModelJudge, 0.0);
        QCOMPARE(info->recentActivityJudge, 0.0);
        QVERIFY(!info->isOverdue);
        QCOMPARE(info->lastOverdueTime, 0);
        QCOMPARE(info->cloudSpaceQuota, 0);
        QVERIFY(!info->allowModelArchive);
        QVERIFY(!info->isRealnameVerified);
        QCOMPARE(info->backgroundImgUrl, QString());
    }

    // The judge members are read leniently, unlike the rest: text is parsed as a number, and what
    // cannot be read gives 0.0 instead of failing the profile.
    void judgeIsReadFromItsTextForm_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("text of a decimal") << QJsonValue(u"4.75"_s) << 4.75;
        QTest::newRow("the number itself") << QJsonValue(4.75) << 4.75;
        QTest::newRow("whole number") << QJsonValue(4) << 4.0;
        QTest::newRow("text with spaces") << QJsonValue(u" 3.5 "_s) << 3.5;
        QTest::newRow("text that is no number") << QJsonValue(u"高"_s) << 0.0;
        QTest::newRow("empty text") << QJsonValue(u""_s) << 0.0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0.0;
        // True must give 0.0 and not 1.0, as a boolean is not converted to a number.
        QTest::newRow("boolean") << QJsonValue(true) << 0.0;
    }
    void judgeIsReadFromItsTextForm() {
        QFETCH(QJsonValue, value);
        QFETCH(double, expected);
        QJsonObject json = fullProfile();
        // Replaces the text '4.5' of the full profile, so an expected 0.0 cannot come from a value
        // left in place.
        json.insert(u"recent_phx_judge"_s, value);
        const auto info = MyUserInfoData::fromJson(json);
        QVERIFY(info);
        QCOMPARE(info->recentPhxJudge, expected);
    }

    void replyEnvelopeCarriesTheProfile() {
        QJsonObject reply{
            {u"code"_s, 0},          {u"data"_s, fullProfile()}, {u"exdata"_s, QJsonValue::Null},
            {u"message"_s, u"ok"_s}, {u"time"_s, 1700000000},    {u"token"_s, u"t-1"_s}};
        const auto model = MyUserInfoModel::fromJson(reply);
        QVERIFY(model);
        QCOMPARE(model->token, u"t-1"_s);
        QCOMPARE(model->data.name, u"林摄影"_s);
        // value() gives Undefined for an absent key, which differs from Null. The comparison
        // therefore proves that toJson() writes 'exdata' out as an explicit null.
        QCOMPARE(model->toJson().value(u"exdata"_s), QJsonValue(QJsonValue::Null));

        // 'exdata' is accepted as null above; text in its place must fail the whole reply.
        reply.insert(u"exdata"_s, u"unexpected"_s);
        QVERIFY(!MyUserInfoModel::fromJson(reply));
        // Back to the accepted value first, so that the null 'data' set next is the only reason
        // left for the failure.
        reply.insert(u"exdata"_s, QJsonValue::Null);
        reply.insert(u"data"_s, QJsonValue::Null);
        QVERIFY(!MyUserInfoModel::fromJson(reply));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it;
// without that the meta-object code is missing at link time.
TW_TEST_GUILESS_MAIN(UserInfoTest)
#include "tst_userinfo.moc"
