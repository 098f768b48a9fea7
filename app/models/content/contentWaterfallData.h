#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class JsonReader;

// One picture of a post in the seller's list.
struct AttachPicture {
    QString compressedImgUrl;
    qint64 entranceContentId = 0;
    qint64 originalContentId = 0;
    qint64 id = 0;
    qint64 imgAccessId = 0;
    bool isBought = false;
    QString name;
    int singleImgPrice = 0;
    QString url; // the full-size picture
    qint64 size = 0;
    qint64 pinId = 0;
    bool isPinned = false;
    qint64 userId = 0;

    static AttachPicture read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const AttachPicture &) const = default;
};

struct MyFavoriteInfo {
    qint64 id = 0;
    bool isFavorited = false;

    static MyFavoriteInfo read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const MyFavoriteInfo &) const = default;
};

struct MyLikeInfo {
    qint64 id = 0;
    bool isLiked = false;

    static MyLikeInfo read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const MyLikeInfo &) const = default;
};

// Where the pictures were taken.
struct PhotoLocationInfo {
    QString city;
    QString country;
    QString district;
    qint64 id = 0;
    QString latitude;
    QString locationDesc;
    QString longitude;

    static PhotoLocationInfo read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const PhotoLocationInfo &) const = default;
};

// Where the post was written.
struct PostLocationInfo {
    QString city;
    QString country;
    QString district;
    qint64 id = 0;

    static PostLocationInfo read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const PostLocationInfo &) const = default;
};

// The author of a post as the signed-in user sees them.
struct UserInfo {
    QString avatarUrl;
    qint64 id = 0;
    QString name;
    qint64 myFollowId = 0;
    bool isMyFollow = false;
    qint64 followMeId = 0;
    bool isFollowMe = false;

    static UserInfo read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const UserInfo &) const = default;
};

// One post in the seller's list. Prices are in points; `status` 0 published, 1 draft (4 and 5
// are listed by the management page as well); posts are `type` 2.
struct ContentWaterfallData {
    QList<AttachPicture> attachPicture;
    QString content; // the body text with its topic and mention tokens
    QString coverUrl;
    qint64 id = 0;
    int groupImgPrice = 0;
    MyFavoriteInfo myFavoriteInfo;
    MyLikeInfo myLikeInfo;
    qint64 numLikes = 0;
    qint64 numFavorites = 0;
    qint64 numForwards = 0;
    qint64 numComments = 0;
    qint64 numViews = 0;
    qint64 numReads = 0;
    PhotoLocationInfo photoLocationInfo;
    PostLocationInfo postLocationInfo;
    int singleImgPrice = 0;
    QString title;
    qint64 updatetime = 0;
    UserInfo userInfo;
    int status = 0;
    int type = 0;

    static std::optional<ContentWaterfallData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static ContentWaterfallData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const ContentWaterfallData &) const = default;
};
