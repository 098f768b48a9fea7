#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class JsonReader;

// A topic offered while the body text is typed; `topic` is without its "#".
struct ContentTopicListData {
    qint64 id = 0;
    qint64 numViews = 0;
    QString topic;

    static std::optional<ContentTopicListData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static ContentTopicListData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const ContentTopicListData &) const = default;
};

// A user offered for a mention.
struct SearchUserListData {
    qint64 accumSell = 0;
    QString avatarUrl;
    qint64 followMeId = 0;
    qint64 id = 0;
    QString intro;
    bool isFollowMe = false;
    bool isMyFollow = false;
    qint64 myFollowId = 0;
    QString name;
    qint64 numContents = 0;
    qint64 numFollows = 0;
    qint64 numFans = 0;
    qint64 followMeUpdatetime = 0;
    qint64 myFollowUpdatetime = 0;

    static std::optional<SearchUserListData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static SearchUserListData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const SearchUserListData &) const = default;
};
