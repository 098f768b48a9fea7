#pragma once

#include "models/content/contentWaterfallData.h"
#include "services/content/contentListQuery.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class BackendClient;

// What the content management page needs of the outside world: one page of the seller's posts.
// The running client hands ManageContentPageState the backend's list (BackendContentListBackend);
// tests may hand it a fake.
class ContentListBackend {
public:
    virtual ~ContentListBackend() = default;

    // The posts `query` asks for; an empty list past the last page, nothing on a failure.
    virtual QCoro::Task<std::optional<QList<ContentWaterfallData>>>
    fetchContentPage(ContentListQuery query) = 0;
};

// The posts from the backend (GetContentServe) for the signed-in user.
class BackendContentListBackend final : public ContentListBackend {
public:
    // `client` must outlive this object.
    explicit BackendContentListBackend(BackendClient &client);

    QCoro::Task<std::optional<QList<ContentWaterfallData>>> fetchContentPage(ContentListQuery query) override;

private:
    BackendClient &m_client;
};
