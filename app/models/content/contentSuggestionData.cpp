#include "models/content/contentSuggestionData.h"

#include "models/common/jsonReader.h"

using namespace Qt::StringLiterals;

std::optional<ContentTopicListData> ContentTopicListData::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &ContentTopicListData::read, error);
}

ContentTopicListData ContentTopicListData::read(JsonReader &reader) {
    ContentTopicListData t;
    t.id = reader.required<qint64>(u"id"_s);
    t.numViews = reader.required<qint64>(u"num_views"_s);
    t.topic = reader.required<QString>(u"topic"_s);
    return t;
}

QJsonObject ContentTopicListData::toJson() const {
    return {{u"id"_s, id}, {u"num_views"_s, numViews}, {u"topic"_s, topic}};
}

std::optional<SearchUserListData> SearchUserListData::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &SearchUserListData::read, error);
}

SearchUserListData SearchUserListData::read(JsonReader &reader) {
    SearchUserListData u;
    u.accumSell = reader.required<qint64>(u"accum_sell"_s);
    u.avatarUrl = reader.required<QString>(u"avatar_url"_s);
    u.followMeId = reader.required<qint64>(u"follow_me_id"_s);
    u.id = reader.required<qint64>(u"id"_s);
    u.intro = reader.required<QString>(u"intro"_s);
    u.isFollowMe = reader.required<bool>(u"is_follow_me"_s);
    u.isMyFollow = reader.required<bool>(u"is_my_follow"_s);
    u.myFollowId = reader.required<qint64>(u"my_follow_id"_s);
    u.name = reader.required<QString>(u"name"_s);
    u.numContents = reader.required<qint64>(u"num_contents"_s);
    u.numFollows = reader.required<qint64>(u"num_follows"_s);
    u.numFans = reader.required<qint64>(u"num_fans"_s);
    u.followMeUpdatetime = reader.required<qint64>(u"follow_me_updatetime"_s);
    u.myFollowUpdatetime = reader.required<qint64>(u"my_follow_updatetime"_s);
    return u;
}

QJsonObject SearchUserListData::toJson() const {
    return {{u"accum_sell"_s, accumSell},
            {u"avatar_url"_s, avatarUrl},
            {u"follow_me_id"_s, followMeId},
            {u"id"_s, id},
            {u"intro"_s, intro},
            {u"is_follow_me"_s, isFollowMe},
            {u"is_my_follow"_s, isMyFollow},
            {u"my_follow_id"_s, myFollowId},
            {u"name"_s, name},
            {u"num_contents"_s, numContents},
            {u"num_follows"_s, numFollows},
            {u"num_fans"_s, numFans},
            {u"follow_me_updatetime"_s, followMeUpdatetime},
            {u"my_follow_updatetime"_s, myFollowUpdatetime}};
}
