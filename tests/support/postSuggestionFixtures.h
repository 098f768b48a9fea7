#pragma once

#include "models/content/contentSuggestionData.h"

#include <QJsonArray>
#include <QList>
#include <QString>

// Suggestion pages for the post body's tests: `count` topics or users named prefix + 1, 2, …
namespace PostSuggestionFixtures {

QList<ContentTopicListData> topics(int count, const QString &prefix = QStringLiteral("话题"));
QList<SearchUserListData> users(int count, const QString &prefix = QStringLiteral("用户"));

// The records as the backend sends them in "data".
template <typename Record> QJsonArray toJson(const QList<Record> &records) {
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    return array;
}

} // namespace PostSuggestionFixtures
