/*
 * Connects the suggestion interface to the content services. No method awaits anything itself:
 * each returns the called service's task, so a failure or an empty page reaches the caller
 * unchanged.
 */
#include "services/content/backendPostSuggestionSource.h"

#include "services/content/updateContentServe.h"

// m_suggestions is default-constructed here and so uses BackendClient::shared(); the other
// constructor passes its own client.
BackendPostSuggestionSource::BackendPostSuggestionSource(AppEvents &events)
    : m_events(events) {}

BackendPostSuggestionSource::BackendPostSuggestionSource(AppEvents &events, BackendClient &client)
    : m_events(events)
    , m_suggestions(client) {}

QCoro::Task<std::optional<QList<ContentTopicListData>>>
BackendPostSuggestionSource::fetchTopics(int page, int pageSize, QString keyword) {
    return m_suggestions.getContentTopicList(page, pageSize, std::move(keyword));
}

QCoro::Task<std::optional<QList<SearchUserListData>>>
BackendPostSuggestionSource::fetchUsers(int page, int pageSize, QString keyword) {
    return m_suggestions.getSearchUserList(page, pageSize, std::move(keyword));
}

QCoro::Task<bool> BackendPostSuggestionSource::createTopic(QString topic) {
    return UpdateContentServe::createTopic(m_events, std::move(topic));
}
