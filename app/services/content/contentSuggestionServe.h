#pragma once

#include "models/content/contentSuggestionData.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class BackendClient;

// What the body text offers while a topic (#) or a mention (@) is typed. Each call answers one
// page: nothing on failure, an empty list when there are no more pages. `keywords` is the text as
// typed; it is cleaned before it is sent.
class ContentSuggestionServe {
public:
    static constexpr const char16_t topicListPath[] =
        u"/mobileapp/content/content_info/get_content_topic_list";
    static constexpr const char16_t userListPath[] = u"/mobileapp/content/content_info/get_search_user_list";

    explicit ContentSuggestionServe(BackendClient &client);
    ContentSuggestionServe();

    QCoro::Task<std::optional<QList<ContentTopicListData>>> getContentTopicList(int page, int pageSize,
                                                                                QString keywords);
    // The users the backend offers the signed-in user ("my_uid") to mention.
    QCoro::Task<std::optional<QList<SearchUserListData>>> getSearchUserList(int page, int pageSize,
                                                                            QString keywords);

private:
    BackendClient &m_client;
};
