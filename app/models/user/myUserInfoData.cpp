#include "models/user/myUserInfoData.h"

#include "models/user/jsonReader.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {
template <typename T> std::optional<T> finish(const JsonReader &reader, T value, QString *error) {
    if (!reader.ok()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return value;
}
} // namespace

std::optional<Chapters> Chapters::fromJson(const QJsonObject &json, QString *error) {
    JsonReader reader(json);
    Chapters chapter;
    chapter.id = reader.integer(u"id"_s);
    chapter.title = reader.text(u"title"_s);
    return finish(reader, chapter, error);
}

QJsonObject Chapters::toJson() const {
    return {{u"id"_s, id}, {u"title"_s, title}};
}

std::optional<NotificationSettings> NotificationSettings::fromJson(const QJsonObject &json, QString *error) {
    JsonReader reader(json);
    NotificationSettings settings;
    settings.chatNotification = reader.boolean(u"chat_notification"_s);
    settings.commentNotification = reader.boolean(u"comment_notification"_s);
    settings.fansNotification = reader.boolean(u"fans_notification"_s);
    settings.favoritesNotification = reader.boolean(u"favorites_notification"_s);
    settings.likesNotification = reader.boolean(u"likes_notification"_s);
    settings.notificationSettingsId = reader.integer(u"notification_settings_id"_s);
    return finish(reader, settings, error);
}

QJsonObject NotificationSettings::toJson() const {
    return {
        {u"chat_notification"_s, chatNotification},   {u"comment_notification"_s, commentNotification},
        {u"fans_notification"_s, fansNotification},   {u"favorites_notification"_s, favoritesNotification},
        {u"likes_notification"_s, likesNotification}, {u"notification_settings_id"_s, notificationSettingsId},
    };
}

std::optional<MyUserInfoData> MyUserInfoData::fromJson(const QJsonObject &json, QString *error) {
    JsonReader reader(json);
    MyUserInfoData info;
    info.accumBuy = reader.integer(u"accum_buy"_s);
    info.accumSell = reader.integer(u"accum_sell"_s);
    info.avatarUrl = reader.text(u"avatar_url"_s);
    info.watermarkUrl = reader.text(u"watermark_url"_s);
    info.birthday = reader.integer(u"birthday"_s);
    for (const QJsonValue &item : reader.array(u"chapters"_s)) {
        QString chapterError;
        const auto chapter =
            item.isObject() ? Chapters::fromJson(item.toObject(), &chapterError) : std::nullopt;
        if (!chapter) {
            reader.fail(u"字段 chapters 缺失或类型错误 " + chapterError);
            break;
        }
        info.chapters.append(*chapter);
    }
    info.createtime = reader.integer(u"createtime"_s);
    info.education = reader.text(u"education"_s);
    info.email = reader.text(u"email"_s);
    info.gender = reader.integer(u"gender"_s);
    info.intro = reader.text(u"intro"_s);
    info.location = reader.text(u"location"_s);
    info.name = reader.text(u"name"_s);
    info.numContents = reader.integer(u"num_contents"_s);
    info.numFans = reader.integer(u"num_fans"_s);
    info.numFollows = reader.integer(u"num_follows"_s);
    info.numReceivedComments = reader.integer(u"num_received_comments"_s);
    info.numReceivedFavorites = reader.integer(u"num_received_favorites"_s);
    info.numReceivedForwards = reader.integer(u"num_received_forwards"_s);
    info.numReceivedLikes = reader.integer(u"num_received_likes"_s);
    info.numUnreadComments = reader.integer(u"num_unread_comments"_s);
    info.numUnreadFavorites = reader.integer(u"num_unread_favorites"_s);
    info.numUnreadFans = reader.integer(u"num_unread_fans"_s);
    info.numUnreadLikes = reader.integer(u"num_unread_likes"_s);
    info.phone = reader.text(u"phone"_s);
    info.status = reader.integer(u"status"_s);
    info.work = reader.text(u"work"_s);
    info.allowRecommend = reader.boolean(u"allow_recommend"_s);
    info.identityVerification = reader.boolean(u"identity_verification"_s);
    {
        QString settingsError;
        const auto settings =
            NotificationSettings::fromJson(reader.object(u"notification_settings"_s), &settingsError);
        if (settings)
            info.notificationSettings = *settings;
        else
            reader.fail(u"字段 notification_settings 缺失或类型错误 " + settingsError);
    }
    info.style = reader.text(u"style"_s);
    info.equipmentInfo = reader.textOr(u"equipment_info"_s);
    info.equipmentValue = reader.textOr(u"equipment_value"_s);
    info.mbti = reader.textOr(u"mbti"_s);
    info.isJury = reader.booleanOr(u"is_jury"_s, false);
    info.juryType = reader.integerOr(u"jury_type"_s, 0);
    info.accumPhxBuy = reader.integerOr(u"accum_phx_buy"_s, 0);
    info.accumModelBuy = reader.integerOr(u"accum_model_buy"_s, 0);
    info.accumActivityBuy = reader.integerOr(u"accum_activity_buy"_s, 0);
    info.recentPhxJudge = reader.lenientReal(u"recent_phx_judge"_s);
    info.recentModelJudge = reader.lenientReal(u"recent_model_judge"_s);
    info.recentActivityJudge = reader.lenientReal(u"recent_activity_judge"_s);
    info.isOverdue = reader.booleanOr(u"is_overdue"_s, false);
    info.lastOverdueTime = reader.integerOr(u"last_overdue_time"_s, 0);
    info.cloudSpaceQuota = reader.integerOr(u"cloud_space_quota"_s, 0);
    info.allowModelArchive = reader.booleanOr(u"allow_model_archive"_s, false);
    info.isRealnameVerified = reader.booleanOr(u"is_realname_verified"_s, false);
    info.backgroundImgUrl = reader.textOr(u"background_img_url"_s);
    info.trueBirthday = reader.integer(u"true_birthday"_s);
    return finish(reader, info, error);
}

QJsonObject MyUserInfoData::toJson() const {
    QJsonArray chapterList;
    for (const Chapters &chapter : chapters)
        chapterList.append(chapter.toJson());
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

std::optional<MyUserInfoModel> MyUserInfoModel::fromJson(const QJsonObject &json, QString *error) {
    JsonReader reader(json);
    MyUserInfoModel model;
    model.code = reader.integer(u"code"_s);
    QString dataError;
    const auto data = MyUserInfoData::fromJson(reader.object(u"data"_s), &dataError);
    if (data)
        model.data = *data;
    else
        reader.fail(u"字段 data 缺失或类型错误 " + dataError);
    const QJsonValue exdata = json.value(u"exdata"_s);
    if (!exdata.isNull() && !exdata.isUndefined())
        reader.fail(u"字段 exdata 缺失或类型错误"_s);
    model.message = reader.textOr(u"message"_s);
    model.time = reader.integerOr(u"time"_s, 0);
    model.token = reader.textOr(u"token"_s);
    return finish(reader, model, error);
}

QJsonObject MyUserInfoModel::toJson() const {
    return {
        {u"code"_s, code},       {u"data"_s, data.toJson()}, {u"exdata"_s, QJsonValue::Null},
        {u"message"_s, message}, {u"time"_s, time},          {u"token"_s, token},
    };
}
