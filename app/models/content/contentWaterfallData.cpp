#include "models/content/contentWaterfallData.h"

#include "models/common/jsonReader.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

AttachPicture AttachPicture::read(JsonReader &reader) {
    AttachPicture p;
    p.compressedImgUrl = reader.required<QString>(u"compressed_img_url"_s);
    p.entranceContentId = reader.required<qint64>(u"entrance_content_id"_s);
    p.originalContentId = reader.required<qint64>(u"original_content_id"_s);
    p.id = reader.required<qint64>(u"id"_s);
    p.imgAccessId = reader.required<qint64>(u"img_access_id"_s);
    p.isBought = reader.required<bool>(u"is_bought"_s);
    p.name = reader.required<QString>(u"name"_s);
    p.singleImgPrice = reader.required<int>(u"single_img_price"_s);
    p.url = reader.required<QString>(u"url"_s);
    p.size = reader.required<qint64>(u"size"_s);
    p.pinId = reader.required<qint64>(u"pin_id"_s);
    p.isPinned = reader.required<bool>(u"is_pinned"_s);
    p.userId = reader.required<qint64>(u"user_id"_s);
    return p;
}

QJsonObject AttachPicture::toJson() const {
    return {{u"compressed_img_url"_s, compressedImgUrl},
            {u"entrance_content_id"_s, entranceContentId},
            {u"original_content_id"_s, originalContentId},
            {u"id"_s, id},
            {u"img_access_id"_s, imgAccessId},
            {u"is_bought"_s, isBought},
            {u"name"_s, name},
            {u"single_img_price"_s, singleImgPrice},
            {u"url"_s, url},
            {u"size"_s, size},
            {u"pin_id"_s, pinId},
            {u"is_pinned"_s, isPinned},
            {u"user_id"_s, userId}};
}

MyFavoriteInfo MyFavoriteInfo::read(JsonReader &reader) {
    MyFavoriteInfo info;
    info.id = reader.required<qint64>(u"id"_s);
    info.isFavorited = reader.required<bool>(u"is_favorited"_s);
    return info;
}

QJsonObject MyFavoriteInfo::toJson() const {
    return {{u"id"_s, id}, {u"is_favorited"_s, isFavorited}};
}

MyLikeInfo MyLikeInfo::read(JsonReader &reader) {
    MyLikeInfo info;
    info.id = reader.required<qint64>(u"id"_s);
    info.isLiked = reader.required<bool>(u"is_liked"_s);
    return info;
}

QJsonObject MyLikeInfo::toJson() const {
    return {{u"id"_s, id}, {u"is_liked"_s, isLiked}};
}

PhotoLocationInfo PhotoLocationInfo::read(JsonReader &reader) {
    PhotoLocationInfo info;
    info.city = reader.required<QString>(u"city"_s);
    info.country = reader.required<QString>(u"country"_s);
    info.district = reader.required<QString>(u"district"_s);
    info.id = reader.required<qint64>(u"id"_s);
    info.latitude = reader.required<QString>(u"latitude"_s);
    info.locationDesc = reader.required<QString>(u"location_desc"_s);
    info.longitude = reader.required<QString>(u"longitude"_s);
    return info;
}

QJsonObject PhotoLocationInfo::toJson() const {
    return {{u"city"_s, city},          {u"country"_s, country},
            {u"district"_s, district},  {u"id"_s, id},
            {u"latitude"_s, latitude},  {u"location_desc"_s, locationDesc},
            {u"longitude"_s, longitude}};
}

PostLocationInfo PostLocationInfo::read(JsonReader &reader) {
    PostLocationInfo info;
    info.city = reader.required<QString>(u"city"_s);
    info.country = reader.required<QString>(u"country"_s);
    info.district = reader.required<QString>(u"district"_s);
    info.id = reader.required<qint64>(u"id"_s);
    return info;
}

QJsonObject PostLocationInfo::toJson() const {
    return {{u"city"_s, city}, {u"country"_s, country}, {u"district"_s, district}, {u"id"_s, id}};
}

UserInfo UserInfo::read(JsonReader &reader) {
    UserInfo info;
    info.avatarUrl = reader.required<QString>(u"avatar_url"_s);
    info.id = reader.required<qint64>(u"id"_s);
    info.name = reader.required<QString>(u"name"_s);
    info.myFollowId = reader.required<qint64>(u"my_follow_id"_s);
    info.isMyFollow = reader.required<bool>(u"is_my_follow"_s);
    info.followMeId = reader.required<qint64>(u"follow_me_id"_s);
    info.isFollowMe = reader.required<bool>(u"is_follow_me"_s);
    return info;
}

QJsonObject UserInfo::toJson() const {
    return {{u"avatar_url"_s, avatarUrl},
            {u"id"_s, id},
            {u"name"_s, name},
            {u"my_follow_id"_s, myFollowId},
            {u"is_my_follow"_s, isMyFollow},
            {u"follow_me_id"_s, followMeId},
            {u"is_follow_me"_s, isFollowMe}};
}

std::optional<ContentWaterfallData> ContentWaterfallData::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &ContentWaterfallData::read, error);
}

ContentWaterfallData ContentWaterfallData::read(JsonReader &reader) {
    ContentWaterfallData c;
    c.attachPicture = reader.list(u"attach_picture"_s, &AttachPicture::read);
    c.content = reader.required<QString>(u"content"_s);
    c.coverUrl = reader.required<QString>(u"cover_url"_s);
    c.id = reader.required<qint64>(u"id"_s);
    c.groupImgPrice = reader.required<int>(u"group_img_price"_s);
    c.myFavoriteInfo = reader.record(u"my_favorite_info"_s, &MyFavoriteInfo::read);
    c.myLikeInfo = reader.record(u"my_like_info"_s, &MyLikeInfo::read);
    c.numLikes = reader.required<qint64>(u"num_likes"_s);
    c.numFavorites = reader.required<qint64>(u"num_favorites"_s);
    c.numForwards = reader.required<qint64>(u"num_forwards"_s);
    c.numComments = reader.required<qint64>(u"num_comments"_s);
    c.numViews = reader.required<qint64>(u"num_views"_s);
    c.numReads = reader.required<qint64>(u"num_reads"_s);
    c.photoLocationInfo = reader.record(u"photo_location_info"_s, &PhotoLocationInfo::read);
    c.postLocationInfo = reader.record(u"post_location_info"_s, &PostLocationInfo::read);
    c.singleImgPrice = reader.required<int>(u"single_img_price"_s);
    c.title = reader.required<QString>(u"title"_s);
    c.updatetime = reader.required<qint64>(u"updatetime"_s);
    c.userInfo = reader.record(u"user_info"_s, &UserInfo::read);
    c.status = reader.required<int>(u"status"_s);
    c.type = reader.required<int>(u"type"_s);
    return c;
}

QJsonObject ContentWaterfallData::toJson() const {
    QJsonArray pictures;
    for (const AttachPicture &picture : attachPicture)
        pictures.append(picture.toJson());
    return {
        {u"attach_picture"_s, pictures},
        {u"content"_s, content},
        {u"cover_url"_s, coverUrl},
        {u"id"_s, id},
        {u"group_img_price"_s, groupImgPrice},
        {u"my_favorite_info"_s, myFavoriteInfo.toJson()},
        {u"my_like_info"_s, myLikeInfo.toJson()},
        {u"num_likes"_s, numLikes},
        {u"num_favorites"_s, numFavorites},
        {u"num_forwards"_s, numForwards},
        {u"num_comments"_s, numComments},
        {u"num_views"_s, numViews},
        {u"num_reads"_s, numReads},
        {u"photo_location_info"_s, photoLocationInfo.toJson()},
        {u"post_location_info"_s, postLocationInfo.toJson()},
        {u"single_img_price"_s, singleImgPrice},
        {u"title"_s, title},
        {u"updatetime"_s, updatetime},
        {u"user_info"_s, userInfo.toJson()},
        {u"status"_s, status},
        {u"type"_s, type},
    };
}
