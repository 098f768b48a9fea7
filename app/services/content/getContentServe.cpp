/*
 * Reads the user's posts in two ways: a page of the list through the shared fetchContentPage, and
 * a single post's content for editing through a plain GET decoded here. Both answer nothing on
 * failure and leave only a log entry.
 */
#include "services/content/getContentServe.h"

#include "models/content/contentReplyModels.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/content/contentPagedList.h"
#include "services/logger/loggerManager.h"

using namespace Qt::StringLiterals;

GetContentServe::GetContentServe(BackendClient &client)
    : m_client(client) {}

GetContentServe::GetContentServe()
    : GetContentServe(BackendClient::shared()) {}

QCoro::Task<std::optional<QList<ContentWaterfallData>>>
GetContentServe::getDisplayList(ContentListQuery query) {
    // The user id is read when the query is built, so a later change of user does not alter a
    // request under way.
    auto fetch = fetchContentPage<ContentWaterfallModel>(m_client, QString::fromUtf16(listPath),
                                                         query.toQuery(ConstantUserId::currentUserId()),
                                                         u"获取内容列表失败"_s);
    co_return co_await fetch;
}

QCoro::Task<std::optional<InitEditContentInfoData>> GetContentServe::getContentInfoForPost(qint64 contentId) {
    const QVariantMap query{{u"content_id"_s, contentId}};
    auto request = m_client.get(QString::fromUtf16(forPostPath), query);
    const BackendOutcome outcome = co_await request;
    QString error;
    std::optional<InitEditContentInfoModel> model;
    // The body is dereferenced only after succeeded(). Otherwise the log text is the backend's
    // message if it answered, or the transport detail if it did not.
    if (outcome.succeeded())
        model = InitEditContentInfoModel::fromJson(*outcome.body, &error);
    else
        error = outcome.answered() ? outcome.envelope->message : outcome.detail;
    // A failed call and a body that does not decode both leave the model empty, so this one check
    // covers them.
    if (!model) {
        LoggerManager::instance().warning(u"获取内容详情失败: "_s + error);
        co_return std::nullopt;
    }
    InitEditContentInfoData data = std::move(model->data);
    co_return data;
}
