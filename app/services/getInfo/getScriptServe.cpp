/*
 * Reads shooting scripts through the backend client, either for one order or as a page of the
 * user's history. The order read returns shots or a failure text, while the history read hands
 * fetching and its failure label to the shared paging helper and keeps no text for the caller.
 */
#include "services/getInfo/getScriptServe.h"

#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/content/contentPagedList.h"
#include "services/logger/loggerManager.h"

using namespace Qt::StringLiterals;

GetScriptServe::GetScriptServe(BackendClient &client)
    : m_client(client) {}

GetScriptServe::GetScriptServe()
    : GetScriptServe(BackendClient::shared()) {}

QCoro::Task<OrderScriptRead> GetScriptServe::orderScriptList(qint64 orderId) {
    const QVariantMap query{{u"order_id"_s, orderId}};
    auto reading = m_client.get(QString::fromUtf16(orderScriptPath), query);
    const BackendOutcome outcome = co_await reading;
    OrderScriptRead read;
    if (!outcome.succeeded()) {
        read.failure = outcome.message();
        LoggerManager::instance().warning(u"获取拍摄脚本失败: "_s + read.failure);
        co_return read;
    }
    QString error;
    std::optional<MovieScriptModel> model = MovieScriptModel::fromJson(*outcome.body, &error);
    if (!model) {
        // The caller gets the general malformed-reply text, while the decoder's own detail goes
        // only to the log.
        read.failure = BackendOutcome::malformedReplyMessage();
        LoggerManager::instance().warning(u"获取拍摄脚本失败: "_s + error);
        co_return read;
    }
    // Sorted in place before the move, because `model->data` must not be read afterwards.
    sortScripts(model->data);
    read.shots = std::move(model->data);
    co_return read;
}

QCoro::Task<std::optional<QList<MovieScriptData>>> GetScriptServe::historyScriptPage(int page, int pageSize) {
    const QVariantMap query{
        {u"page"_s, page}, {u"pageSize"_s, pageSize}, {u"user_id"_s, ConstantUserId::currentUserId()}};
    auto fetch = fetchContentPage<MovieScriptModel>(m_client, QString::fromUtf16(historyPath), query,
                                                    u"获取历史分镜失败"_s);
    co_return co_await fetch;
}
