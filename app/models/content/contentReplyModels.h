#pragma once

#include "models/common/replyEnvelope.h"
#include "models/content/contentSuggestionData.h"
#include "models/content/contentWaterfallData.h"
#include "models/content/initEditContentInfoData.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// The typed replies of the content endpoints. Every member is required and "exdata" must be null;
// a reply that breaks either is refused as a whole and `error` names the member ("data[2].title").
// toJson writes the same keys back.

struct ContentWaterfallModel : ReplyModel<QList<ContentWaterfallData>> {
    static std::optional<ContentWaterfallModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    QJsonObject toJson() const;
};

struct InitEditContentInfoModel : ReplyModel<InitEditContentInfoData> {
    static std::optional<InitEditContentInfoModel> fromJson(const QJsonObject &json,
                                                            QString *error = nullptr);
    QJsonObject toJson() const;
};

struct ContentTopicListModel : ReplyModel<QList<ContentTopicListData>> {
    static std::optional<ContentTopicListModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    QJsonObject toJson() const;
};

struct SearchUserListModel : ReplyModel<QList<SearchUserListData>> {
    static std::optional<SearchUserListModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    QJsonObject toJson() const;
};
