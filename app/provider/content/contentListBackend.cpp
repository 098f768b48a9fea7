/*
 * Fetches a page of posts through a GetContentServe that stays alive in the coroutine until the
 * answer is in.
 */
#include "provider/content/contentListBackend.h"

#include "services/content/getContentServe.h"

BackendContentListBackend::BackendContentListBackend(BackendClient &client)
    : m_client(client) {}

QCoro::Task<std::optional<QList<ContentWaterfallData>>>
BackendContentListBackend::fetchContentPage(ContentListQuery query) {
    GetContentServe serve(m_client);
    auto fetching = serve.getDisplayList(std::move(query));
    co_return co_await fetching;
}
