#pragma once

#include "models/content/contentSuggestionData.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Where the post body's suggestion panel gets topics and users, and where a new topic is
// created: the backend (BackendPostSuggestionSource) or, in tests, a fake.
class PostSuggestionSource {
public:
    virtual ~PostSuggestionSource() = default;

    // One page of suggestions for `keyword` as typed (the source cleans it for the backend).
    // Nothing when the request failed; an empty list when there is nothing (more) to suggest.
    virtual QCoro::Task<std::optional<QList<ContentTopicListData>>> fetchTopics(int page, int pageSize,
                                                                                QString keyword) = 0;
    virtual QCoro::Task<std::optional<QList<SearchUserListData>>> fetchUsers(int page, int pageSize,
                                                                             QString keyword) = 0;
    // Creates the topic; a failure has been told to the user when this answers false.
    virtual QCoro::Task<bool> createTopic(QString topic) = 0;
};
