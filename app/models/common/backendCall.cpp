/*
 * Sends a request and boils its outcome down to one BackendResult. Both get and post end in
 * accept, which checks in turn for a reply, a decodable envelope and a success code, and returns
 * at the first that fails.
 */
#include "models/common/backendCall.h"

#include "services/constantData/tokenService.h"
#include "services/httpsClient.h"

using namespace Qt::StringLiterals;

QString BackendCall::networkFailureMessage() {
    return u"网络异常，请稍后重试"_s;
}

QCoro::Task<BackendResult> BackendCall::get(QString path, QVariantMap query, Renewal renewal) {
    // The client is a local of the coroutine, so it stays alive while the request is awaited.
    HttpsClient client;
    std::optional<HttpReply> reply = co_await client.get(path, query);
    co_return co_await accept(std::move(reply), renewal);
}

QCoro::Task<BackendResult> BackendCall::post(QString path, QJsonObject body, Renewal renewal) {
    HttpsClient client;
    std::optional<HttpReply> reply = co_await client.post(path, body);
    co_return co_await accept(std::move(reply), renewal);
}

QCoro::Task<BackendResult> BackendCall::accept(std::optional<HttpReply> reply, Renewal renewal) {
    BackendResult result;
    if (!reply) {
        result.message = networkFailureMessage();
        co_return result;
    }
    result.envelope = ReplyEnvelope::fromJson(reply->body);
    if (!result.envelope) {
        result.message = u"服务器返回的数据格式错误"_s;
        co_return result;
    }
    if (!result.envelope->succeeded()) {
        // The envelope stays in the result on this path, so data() still works for a refused call.
        result.message = result.envelope->message.isEmpty() ? u"操作失败"_s : result.envelope->message;
        co_return result;
    }
    // An empty token would sign the session out of memory; only a real one renews it.
    if (renewal == Renewal::StoreToken && !result.envelope->token.isEmpty())
        co_await TokenService::setData(result.envelope->token);
    co_return result;
}
