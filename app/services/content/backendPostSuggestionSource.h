#pragma once

#include "provider/content/postSuggestionSource.h"
#include "services/content/contentSuggestionServe.h"

class AppEvents;

// The post body's suggestions from the backend: topic and user suggestions through
// ContentSuggestionServe, new topics through UpdateContentServe::createTopic (its failure is
// shown as an error toast through `events`).
class BackendPostSuggestionSource : public PostSuggestionSource {
public:
    // `events` must outlive the source.
    explicit BackendPostSuggestionSource(AppEvents &events);
    BackendPostSuggestionSource(AppEvents &events, BackendClient &client);

    QCoro::Task<std::optional<QList<ContentTopicListData>>> fetchTopics(int page, int pageSize,
                                                                        QString keyword) override;
    QCoro::Task<std::optional<QList<SearchUserListData>>> fetchUsers(int page, int pageSize,
                                                                     QString keyword) override;
    QCoro::Task<bool> createTopic(QString topic) override;

private:
    AppEvents &m_events;
    ContentSuggestionServe m_suggestions;
};
