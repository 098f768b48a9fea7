#pragma once

#include "models/content/contentWaterfallData.h"
#include "models/content/initEditContentInfoData.h"
#include "services/content/contentListQuery.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class BackendClient;

// Reads the signed-in seller's posts: one page of the list, and one post for the editor.
class GetContentServe {
public:
    static constexpr const char16_t listPath[] = u"/mobileapp/content/content_info/get_display_list";
    static constexpr const char16_t forPostPath[] =
        u"mobileapp/content/content_info/get_content_info_for_post";

    explicit GetContentServe(BackendClient &client);
    GetContentServe();

    // One page of the list: nothing on failure, an empty list when there are no more pages.
    QCoro::Task<std::optional<QList<ContentWaterfallData>>> getDisplayList(ContentListQuery query);
    // The post with its pictures; nothing when the call failed or the reply did not decode (logged).
    QCoro::Task<std::optional<InitEditContentInfoData>> getContentInfoForPost(qint64 contentId);

private:
    BackendClient &m_client;
};
