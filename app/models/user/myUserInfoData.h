#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class JsonReader;

struct Chapters {
    qint64 id = 0;
    QString title;

    static std::optional<Chapters> fromJson(const QJsonObject &json, QString *error = nullptr);
    static Chapters read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const Chapters &) const = default;
};

struct NotificationSettings {
    bool chatNotification = false;
    bool commentNotification = false;
    bool fansNotification = false;
    bool favoritesNotification = false;
    bool likesNotification = false;
    qint64 notificationSettingsId = 0;

    static std::optional<NotificationSettings> fromJson(const QJsonObject &json, QString *error = nullptr);
    static NotificationSettings read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const NotificationSettings &) const = default;
};

// A user's profile as the backend describes it. Members without a default are required: a
// profile that lacks one, or has it in another type, does not decode.
struct MyUserInfoData {
    qint64 accumBuy = 0;
    qint64 accumSell = 0;
    QString avatarUrl;
    QString watermarkUrl;
    qint64 birthday = 0;
    QList<Chapters> chapters;
    qint64 createtime = 0;
    QString education;
    QString email;
    qint64 gender = 0;
    QString intro;
    QString location;
    QString name;
    qint64 numContents = 0;
    qint64 numFans = 0;
    qint64 numFollows = 0;
    qint64 numReceivedComments = 0;
    qint64 numReceivedFavorites = 0;
    qint64 numReceivedForwards = 0;
    qint64 numReceivedLikes = 0;
    qint64 numUnreadComments = 0;
    qint64 numUnreadFavorites = 0;
    qint64 numUnreadFans = 0;
    qint64 numUnreadLikes = 0;
    QString phone;
    qint64 status = 0;
    QString work;
    bool allowRecommend = false;
    bool identityVerification = false;
    NotificationSettings notificationSettings;
    QString style;
    QString equipmentInfo;
    QString equipmentValue;
    QString mbti;
    bool isJury = false;
    qint64 juryType = 0;
    qint64 accumPhxBuy = 0;
    qint64 accumModelBuy = 0;
    qint64 accumActivityBuy = 0;
    double recentPhxJudge = 0.0;
    double recentModelJudge = 0.0;
    double recentActivityJudge = 0.0;
    bool isOverdue = false;
    qint64 lastOverdueTime = 0;
    qint64 cloudSpaceQuota = 0;
    bool allowModelArchive = false;
    bool isRealnameVerified = false;
    QString backgroundImgUrl;
    qint64 trueBirthday = 0;

    // `error` receives the first member that failed, for the caller's log line.
    static std::optional<MyUserInfoData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static MyUserInfoData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const MyUserInfoData &) const = default;
};

// Reply of the profile endpoint: the usual envelope with the profile as "data"; "exdata" is
// always null for this endpoint.
struct MyUserInfoModel {
    qint64 code = 0;
    MyUserInfoData data;
    QString message;
    qint64 time = 0;
    QString token;

    static std::optional<MyUserInfoModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    static MyUserInfoModel read(JsonReader &reader);
    QJsonObject toJson() const;
};
