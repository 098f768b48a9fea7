#include "services/getInfo/getOrderInfoServe.h"

#include "models/common/jsonReader.h"
#include "models/order/orderReplyModels.h"
#include "services/backend/backendClient.h"
#include "services/getInfo/orderCallSupport.h"
#include "services/secure/decryptServe.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

const QString kSimpleOrderInfo = u"mobileapp/order/orderlifecycle/get_simple_order_info"_s;
const QString kSellerDiskAccess = u"mobileapp/order/order_info/get_seller_baidu_disk_access"_s;
const QString kOrderAttr = u"/mobileapp/order/order_info/get_order_attr"_s;
const QString kServiceLimit = u"/mobileapp/order/order_info/get_service_limit"_s;
const QString kOnlyOrderPhase = u"mobileapp/order/orderlifecycle/get_only_order_phase"_s;
const QString kRefinedPicList = u"/mobileapp/order/order_info/get_refined_pic_list"_s;

// Reads that count whenever a reply envelope came (the code is not checked): the token is
// stored, then the body must decode as `Model`.
template <typename Model>
QCoro::Task<std::optional<Model>> acceptAnyReply(QString path, QVariantMap query, QString what) {
    auto reading = BackendClient::shared().read<Model>(path, query, BackendAccept::anyReply);
    BackendRead<Model> read = co_await reading;
    if (!read.accepted) {
        if (read.outcome.kind == BackendOutcome::Kind::Undecodable)
            OrderCallSupport::logFailure(what, read.outcome.detail);
        co_return std::nullopt;
    }
    if (!read.model)
        OrderCallSupport::logFailure(what, read.outcome.succeeded() ? u"数据缺少必需字段或字段类型错误"_s
                                                                    : read.outcome.envelope->message);
    co_return std::move(read.model);
}

// Refined pictures count only with code 0 and a payload; only those renew the session.
QCoro::Task<std::optional<QList<RefinedPicListData>>> refinedPics(QVariantMap query) {
    auto reading = BackendClient::shared().read<RefinedPicListModel>(kRefinedPicList, query,
                                                                     BackendAccept::succeededWithData);
    BackendRead<RefinedPicListModel> read = co_await reading;
    if (!read.accepted)
        co_return std::nullopt;
    if (!read.model) {
        OrderCallSupport::logFailure(u"精修图列表解析失败"_s, u"数据缺少必需字段或字段类型错误"_s);
        co_return std::nullopt;
    }
    QList<RefinedPicListData> pictures = std::move(read.model->data);
    co_return pictures;
}

} // namespace

QCoro::Task<std::optional<SimpleOrderInfoData>> GetOrderInfoServe::simple(qint64 orderId) {
    // The query and the label are named locals, in line with the rule that temporaries stay out of
    // a co_await expression.
    const QVariantMap query{{u"order_id"_s, orderId}};
    const QString what = u"获取订单信息失败"_s;
    std::optional<SimpleOrderInfoModel> model =
        co_await acceptAnyReply<SimpleOrderInfoModel>(kSimpleOrderInfo, query, what);
    if (!model)
        co_return std::nullopt;
    SimpleOrderInfoData order = std::move(model->data);
    co_return order;
}

QCoro::Task<std::optional<QString>> GetOrderInfoServe::getSellerBaiduDiskAccess(qint64 orderId) {
    const QVariantMap query{{u"order_id"_s, orderId}};
    auto reading = BackendClient::shared().read<ReplyEnvelope>(
        kSellerDiskAccess, query,
        [](const BackendOutcome &reply) { return reply.succeeded() && reply.data().isString(); });
    const BackendRead<ReplyEnvelope> read = co_await reading;
    const BackendOutcome &outcome = read.outcome;
    if (!outcome.body)
        co_return std::nullopt;
    if (!read.accepted) {
        OrderCallSupport::logFailure(u"获取网盘授权失败"_s,
                                     outcome.answered() ? outcome.envelope->message : outcome.detail);
        co_return std::nullopt;
    }
    QString error;
    const std::optional<QString> plain = DecryptServe::decryptAES(outcome.data().toString(), &error);
    if (!plain) {
        OrderCallSupport::logFailure(u"网盘授权解密失败"_s, error);
        co_return std::nullopt;
    }
    // The decrypted text holds the token itself: it never goes into a log line.
    const QJsonValue token = QJsonDocument::fromJson(plain->toUtf8()).object().value(u"access_token"_s);
    if (!token.isString() || token.toString().isEmpty()) {
        OrderCallSupport::logFailure(u"网盘授权解析失败"_s, u"缺少 access_token"_s);
        co_return std::nullopt;
    }
    co_return token.toString();
}

int GetOrderInfoServe::parseReworkLimit(const QString &text) {
    bool ok = false;
    // The whole trimmed text must be a number within int range: " 3 " gives 3, while "3.5", "0x10"
    // and "" give 0.
    const int limit = text.trimmed().toInt(&ok, 10);
    return ok ? limit : 0;
}

QCoro::Task<std::optional<int>> GetOrderInfoServe::getReworkLimit(qint64 orderId) {
    const QVariantMap query{{u"order_id"_s, orderId}, {u"attr_id"_s, reworkLimitAttribute}};
    auto reading =
        BackendClient::shared().read<ReplyEnvelope>(kOrderAttr, query, BackendAccept::succeededWithData);
    const BackendRead<ReplyEnvelope> read = co_await reading;
    if (!read.accepted)
        co_return std::nullopt;
    const QJsonValue data = read.outcome.data();
    if (data.isString())
        co_return parseReworkLimit(data.toString());
    co_return int(JsonReader::as<qint64>(data).value_or(0));
}

QCoro::Task<std::optional<ServiceLimitData>> GetOrderInfoServe::getServiceLimit(qint64 orderId) {
    const QVariantMap query{{u"order_id"_s, orderId}};
    const QString what = u"获取精修名额失败"_s;
    std::optional<ServiceLimitModel> model =
        co_await acceptAnyReply<ServiceLimitModel>(kServiceLimit, query, what);
    // No log line is needed here: acceptAnyReply has already decided whether to log the failure
    // under `what`.
    if (!model)
        co_return std::nullopt;
    ServiceLimitData limit = model->data;
    co_return limit;
}

QCoro::Task<std::optional<OnlyOrderPhaseData>> GetOrderInfoServe::getOnlyOrderPhase(qint64 orderId) {
    const QVariantMap query{{u"order_id"_s, orderId}};
    const QString what = u"获取订单阶段失败"_s;
    std::optional<OnlyOrderPhaseModel> model =
        co_await acceptAnyReply<OnlyOrderPhaseModel>(kOnlyOrderPhase, query, what);
    if (!model)
        co_return std::nullopt;
    OnlyOrderPhaseData phase = model->data;
    co_return phase;
}

QCoro::Task<std::optional<QList<RefinedPicListData>>>
GetOrderInfoServe::getDisplayedRefinedPics(qint64 orderId) {
    // Hands on the helper's task without awaiting it. This works because refinedPics takes its
    // query by value; a reference would dangle once this function returns.
    return refinedPics({{u"order_id"_s, orderId}, {u"enable_display"_s, 1}});
}

QCoro::Task<std::optional<RefinedPicListData>> GetOrderInfoServe::getLifePhoto(qint64 orderId) {
    // Asks for a single page of one row, since only the first picture is used.
    const QVariantMap query{{u"order_id"_s, orderId},
                            {u"page"_s, 1},
                            {u"pageSize"_s, 1},
                            {u"enable_display"_s, -1},
                            {u"is_life_photo"_s, 1}};
    std::optional<QList<RefinedPicListData>> pictures = co_await refinedPics(query);
    // The emptiness check guards first(), which must not be called on an empty list.
    if (!pictures || pictures->isEmpty())
        co_return std::nullopt;
    RefinedPicListData first = pictures->first();
    co_return first;
}
