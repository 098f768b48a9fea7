/*
 * Converts a user's profile, with its chapters and notification settings, between JSON and
 * structs. MyUserInfoModel::read takes the envelope and passes "data" to MyUserInfoData::read,
 * which in turn passes the nested members to the read functions of Chapters and
 * NotificationSettings. Each type's fromJson starts the same read from a separate object through
 * JsonReader::decode. toJson goes the same way down and writes the same keys, but members that had
 * no value come out with the default that read gave them.
 */
#include "models/user/myUserInfoData.h"

#include "models/common/jsonReader.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

std::optional<Chapters> Chapters::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &Chapters::read, error);
}

// Reads a single chapter despite the plural name; the list of them is MyUserInfoData::chapters.
Chapters Chapters::read(JsonReader &reader) {
    Chapters chapter;
    chapter.id = reader.required<qint64>(u"id"_s);
    chapter.title = reader.required<QString>(u"title"_s);
    return chapter;
}

QJsonObject Chapters::toJson() const {
    return {{u"id"_s, id}, {u"title"_s, title}};
}

std::optional<NotificationSettings> NotificationSettings::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &NotificationSettings::read, error);
}

// The switches have no fallback: an object without one of them does not decode, rather than
// leaving that switch silently off.
NotificationSettings NotificationSettings::read(JsonReader &reader) {
    NotificationSettings settings;
    settings.chatNotification = reader.required<bool>(u"chat_notification"_s);
    settings.commentNotification = reader.required<bool>(u"comment_notification"_s);
    settings.fansNotification = reader.required<bool>(u"fans_notification"_s);
    settings.favoritesNotification = reader.required<bool>(u"favorites_notification"_s);
    settings.likesNotification = reader.required<bool>(u"likes_notification"_s);
    settings.notificationSettingsId = reader.required<qint64>(u"notification_settings_id"_s);
    return settings;
}

// Writes the switches and the id even when they are false or 0, because read requires them to be
// present.
QJsonObject NotificationSettings::toJson() const {
    return {
        {u"chat_notification"_s, chatNotification},   {u"comment_notification"_s, commentNotification},
        {u"fans_notification"_s, fansNotification},   {u"favorites_notification"_s, favoritesNotification},
        {u"likes_notification"_s, likesNotification}, {u"notification_settings_id"_s, notificationSettingsId},
    };
}

// For a bare profile object without the envelope; a complete reply goes through
// MyUserInfoModel::fromJson.
std::optional<MyUserInfoData> MyUserInfoData::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &MyUserInfoData::read, error);
}

// Members come in two groups. Those read with required() must be there for the profile to decode;
// those read with optional() fall back to an empty string, 0 or false, so afterwards a missing
// "jury_type" cannot be told from a 0. Moving a member from one group to the other changes which
// replies are accepted.
MyUserInfoData MyUserInfoData::read(JsonReader &reader) {
    MyUserInfoData info;
    info.accumBuy = reader.required<qint64>(u"accum_buy"_s);
    info.accumSell = reader.required<qint64>(u"accum_sell"_s);
    info.avatarUrl = reader.required<QString>(u"avatar_url"_s);
    info.watermarkUrl = reader.required<QString>(u"watermark_url"_s);
    // Kept apart from "true_birthday", read at the end; neither is derived from the other here.
    info.birthday = reader.required<qint64>(u"birthday"_s);
    // Chapters::read is applied to the elements, so an entry without an id or title makes the
    // whole profile fail, not just that entry.
    info.chapters = reader.list(u"chapters"_s, &Chapters::read);
    info.createtime = reader.required<qint64>(u"createtime"_s);
    info.education = reader.required<QString>(u"education"_s);
    info.email = reader.required<QString>(u"email"_s);
    info.gender = reader.required<qint64>(u"gender"_s);
    info.intro = reader.required<QString>(u"intro"_s);
    info.location = reader.required<QString>(u"location"_s);
    info.name = reader.required<QString>(u"name"_s);
    info.numContents = reader.required<qint64>(u"num_contents"_s);
    info.numFans = reader.required<qint64>(u"num_fans"_s);
    info.numFollows = reader.required<qint64>(u"num_follows"_s);
    info.numReceivedComments = reader.required<qint64>(u"num_received_comments"_s);
    info.numReceivedFavorites = reader.required<qint64>(u"num_received_favorites"_s);
    info.numReceivedForwards = reader.required<qint64>(u"num_received_forwards"_s);
    info.numReceivedLikes = reader.required<qint64>(u"num_received_likes"_s);
    info.numUnreadComments = reader.required<qint64>(u"num_unread_comments"_s);
    info.numUnreadFavorites = reader.required<qint64>(u"num_unread_favorites"_s);
    info.numUnreadFans = reader.required<qint64>(u"num_unread_fans"_s);
    info.numUnreadLikes = reader.required<qint64>(u"num_unread_likes"_s);
    info.phone = reader.required<QString>(u"phone"_s);
    info.status = reader.required<qint64>(u"status"_s);
    info.work = reader.required<QString>(u"work"_s);
    info.allowRecommend = reader.required<bool>(u"allow_recommend"_s);
    info.identityVerification = reader.required<bool>(u"identity_verification"_s);
    // The nested read has no fallbacks, so one missing switch is enough to refuse the whole
    // profile.
    info.notificationSettings = reader.record(u"notification_settings"_s, &NotificationSettings::read);
    info.style = reader.required<QString>(u"style"_s);
    // From here on missing members are tolerated through value_or, up to the last member, which is
    // required again.
    info.equipmentInfo = reader.optional<QString>(u"equipment_info"_s).value_or(QString());
    info.equipmentValue = reader.optional<QString>(u"equipment_value"_s).value_or(QString());
    info.mbti = reader.optional<QString>(u"mbti"_s).value_or(QString());
    // Read independently of "jury_type": a reply may set one without the other, and both are taken
    // as they come.
    info.isJury = reader.optional<bool>(u"is_jury"_s).value_or(false);
    info.juryType = reader.optional<qint64>(u"jury_type"_s).value_or(0);
    info.accumPhxBuy = reader.optional<qint64>(u"accum_phx_buy"_s).value_or(0);
    info.accumModelBuy = reader.optional<qint64>(u"accum_model_buy"_s).value_or(0);
    info.accumActivityBuy = reader.optional<qint64>(u"accum_activity_buy"_s).value_or(0);
    // The judges are read from their text form: a number, or a string holding one; anything else
    // reads as 0.
    constexpr auto fromText = JsonReader::Number::AnyElseZero;
    // In this record the text rule applies to these three members alone: "4.5" gives 4.5 and "n/a"
    // gives 0. A 0 can therefore stand for a real 0, for no value or for unreadable text.
    info.recentPhxJudge = reader.optional<double>(u"recent_phx_judge"_s, fromText).value_or(0.0);
    info.recentModelJudge = reader.optional<double>(u"recent_model_judge"_s, fromText).value_or(0.0);
    info.recentActivityJudge = reader.optional<double>(u"recent_activity_judge"_s, fromText).value_or(0.0);
    info.isOverdue = reader.optional<bool>(u"is_overdue"_s).value_or(false);
    // Not tied to "is_overdue": a time can be held while the flag is false.
    info.lastOverdueTime = reader.optional<qint64>(u"last_overdue_time"_s).value_or(0);
    info.cloudSpaceQuota = reader.optional<qint64>(u"cloud_space_quota"_s).value_or(0);
    info.allowModelArchive = reader.optional<bool>(u"allow_model_archive"_s).value_or(false);
    info.isRealnameVerified = reader.optional<bool>(u"is_realname_verified"_s).value_or(false);
    info.backgroundImgUrl = reader.optional<QString>(u"background_img_url"_s).value_or(QString());
    // Required, though it stands after the tolerated members; a profile without it does not
    // decode.
    info.trueBirthday = reader.required<qint64>(u"true_birthday"_s);
    return info;
}

// Writes a complete object whatever the source held: a reply without "mbti" comes out with an
// empty one, and the judges are written from their numeric members even if they arrived as text.
QJsonObject MyUserInfoData::toJson() const {
    // Built first, as the initializer below needs the finished array; a profile without chapters
    // gives an empty array, not null.
    QJsonArray chapterList;
    for (const Chapters &chapter : chapters)
        chapterList.append(chapter.toJson());
    // The keys must match those in read letter for letter. A mismatch on a required member makes
    // the result fail to decode, and on a tolerated one the value silently turns into its default.
    return {
        {u"accum_buy"_s, accumBuy},
        {u"accum_sell"_s, accumSell},
        {u"avatar_url"_s, avatarUrl},
        {u"watermark_url"_s, watermarkUrl},
        {u"birthday"_s, birthday},
        {u"chapters"_s, chapterList},
        {u"createtime"_s, createtime},
        {u"education"_s, education},
        {u"email"_s, email},
        {u"gender"_s, gender},
        {u"intro"_s, intro},
        {u"location"_s, location},
        {u"name"_s, name},
        {u"num_contents"_s, numContents},
        {u"num_fans"_s, numFans},
        {u"num_follows"_s, numFollows},
        {u"num_received_comments"_s, numReceivedComments},
        {u"num_received_favorites"_s, numReceivedFavorites},
        {u"num_received_forwards"_s, numReceivedForwards},
        {u"num_received_likes"_s, numReceivedLikes},
        {u"num_unread_comments"_s, numUnreadComments},
        {u"num_unread_favorites"_s, numUnreadFavorites},
        {u"num_unread_fans"_s, numUnreadFans},
        {u"num_unread_likes"_s, numUnreadLikes},
        {u"phone"_s, phone},
        {u"status"_s, status},
        {u"work"_s, work},
        {u"allow_recommend"_s, allowRecommend},
        {u"identity_verification"_s, identityVerification},
        {u"notification_settings"_s, notificationSettings.toJson()},
        {u"style"_s, style},
        {u"equipment_info"_s, equipmentInfo},
        {u"equipment_value"_s, equipmentValue},
        {u"mbti"_s, mbti},
        {u"is_jury"_s, isJury},
        {u"jury_type"_s, juryType},
        {u"accum_phx_buy"_s, accumPhxBuy},
        {u"accum_model_buy"_s, accumModelBuy},
        {u"accum_activity_buy"_s, accumActivityBuy},
        {u"recent_phx_judge"_s, recentPhxJudge},
        {u"recent_model_judge"_s, recentModelJudge},
        {u"recent_activity_judge"_s, recentActivityJudge},
        {u"is_overdue"_s, isOverdue},
        {u"last_overdue_time"_s, lastOverdueTime},
        {u"cloud_space_quota"_s, cloudSpaceQuota},
        {u"allow_model_archive"_s, allowModelArchive},
        {u"is_realname_verified"_s, isRealnameVerified},
        {u"background_img_url"_s, backgroundImgUrl},
        {u"true_birthday"_s, trueBirthday},
    };
}

// Entry for the complete reply; a failure inside the profile, its chapters or its settings leaves
// the result empty.
std::optional<MyUserInfoModel> MyUserInfoModel::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &MyUserInfoModel::read, error);
}

// Message, time and token fall back to defaults, so a reply holding just "code" and a valid "data"
// decodes.
MyUserInfoModel MyUserInfoModel::read(JsonReader &reader) {
    MyUserInfoModel model;
    // The code is stored but not judged, and it does not decide whether "data" is read: a reply
    // that reports an error still needs a complete profile to decode. Callers have to look at the
    // code themselves.
    model.code = reader.required<qint64>(u"code"_s);
    model.data = reader.record(u"data"_s, &MyUserInfoData::read);
    // The profile endpoint never sends a second payload; one that does has changed its contract.
    reader.absentOrNull(u"exdata"_s);
    model.message = reader.optional<QString>(u"message"_s).value_or(QString());
    model.time = reader.optional<qint64>(u"time"_s).value_or(0);
    model.token = reader.optional<QString>(u"token"_s).value_or(QString());
    return model;
}

// "exdata" is written as null, which read accepts, so the result can be decoded again.
QJsonObject MyUserInfoModel::toJson() const {
    return {
        {u"code"_s, code},       {u"data"_s, data.toJson()}, {u"exdata"_s, QJsonValue::Null},
        {u"message"_s, message}, {u"time"_s, time},          {u"token"_s, token},
    };
}
