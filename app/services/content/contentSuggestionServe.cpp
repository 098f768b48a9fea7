/*
 * Fetches one page of topic or user suggestions. Both methods clean the keywords, build a query
 * and leave the request, the reply check and the logging to fetchContentPage, whose result they
 * pass on as it is. They differ in the model, the path and the log text, and in the user id that
 * only the user search sends.
 */
#include "services/content/contentSuggestionServe.h"

#include "models/content/contentReplyModels.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/content/contentPagedList.h"
#include "services/secure/sqlSecureServe.h"

using namespace Qt::StringLiterals;

// The client is kept by reference, so it must outlive this object and every fetch still running.
ContentSuggestionServe::ContentSuggestionServe(BackendClient &client)
    : m_client(client) {}

ContentSuggestionServe::ContentSuggestionServe()
    : ContentSuggestionServe(BackendClient::shared()) {}

QCoro::Task<std::optional<QList<ContentTopicListData>>>
ContentSuggestionServe::getContentTopicList(int page, int pageSize, QString keywords) {
    const QVariantMap query{{u"page"_s, page},
                            {u"pageSize"_s, pageSize},
                            {u"keywords"_s, SqlSecureServe::preprocessKeywords(keywords)}};
    auto fetch = fetchContentPage<ContentTopicListModel>(m_client, QString::fromUtf16(topicListPath), query,
                                                         u"获取话题列表失败"_s);
    co_return co_await fetch;
}

QCoro::Task<std::optional<QList<SearchUserListData>>>
ContentSuggestionServe::getSearchUserList(int page, int pageSize, QString keywords) {
    const QVariantMap query{{u"page"_s, page},
                            {u"pageSize"_s, pageSize},
                            {u"my_uid"_s, ConstantUserId::currentUserId()},
                            {u"keywords"_s, SqlSecureServe::preprocessKeywords(keywords)}};
    // The model argument selects how rows are decoded and so the list type answered. The id sent
    // above is 0 when nobody is signed in.
    auto fetch = fetchContentPage<SearchUserListModel>(m_client, QString::fromUtf16(userListPath), query,
                                                       u"获取用户列表失败"_s);
    co_return co_await fetch;
}
